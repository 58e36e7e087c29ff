/*
 * Carries out file-system operations through Win32 calls and the C run-time's streams, reporting
 * failures through ec. Paths are turned into native wide strings first; failed Win32 calls give
 * system-category codes, and failed stream calls give generic ones taken from errno. The status
 * queries share one mapping that turns several Win32 errors into "not found" without an error.
 * Stream work runs from open_file through reads, writes and seeks to close_file, which empties the
 * handle; create_sized_file and is_writable are built from those same steps.
 */
#include "filesystem/windows_prelude.h"

#include "filesystem/windows_filesystem.h"

#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "filesystem/file_time.h"
#include "filesystem/text_conversion.h"
#include "filesystem/windows_error.h"

namespace quarvel::filesystem {

namespace {

// Lets the open succeed beside other users of the entry, even ones that hold it open for writing
// or deletion.
constexpr DWORD share_everything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The largest size_t value, returned by the size queries together with a set ec, since 0 is a
// valid size.
constexpr std::size_t size_failure = static_cast<std::size_t>(-1);
constexpr std::size_t initial_path_buffer = MAX_PATH;
// EINTR, EAGAIN and EWOULDBLOCK are repeated at most this many times in a row.
constexpr int retry_limit = 8;

// EAGAIN and EWOULDBLOCK are different numbers in this run-time, so both have to be tested.
bool is_retryable(int error) { return error == EINTR || error == EAGAIN || error == EWOULDBLOCK; }

std::error_code value_too_large() { return std::make_error_code(std::errc::value_too_large); }

// Owns one handle and closes it at the end of the scope. It is not copyable, because two owners
// would close the same handle twice.
class scoped_handle {
 public:
  explicit scoped_handle(HANDLE handle) : handle_(handle) {}
  ~scoped_handle() {
    if (valid()) CloseHandle(handle_);
  }
  scoped_handle(const scoped_handle&) = delete;
  scoped_handle& operator=(const scoped_handle&) = delete;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null. A handle from a call that
  // fails with null would need another test.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// status of the entry's target: the attributes of the entry itself, and for a
// reparse point an open that proves the target is there.
file_status followed_status(const std::wstring& native, std::error_code& ec) {
  file_status result{file_type::none, no_permission_information};
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    status_from_last_error(result, ec);
    return result;
  }
  // Attributes describe the link and not its target, so a dangling link would look present without
  // this open. Ordinary entries are spared the extra call.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // Access 0 asks for no read or write rights. The backup flag is required for opening a folder,
    // and leaving out the open-reparse-point flag makes the system follow the link.
    const scoped_handle target(CreateFileW(native.c_str(), 0, share_everything, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.valid()) {
      status_from_last_error(result, ec);
      return result;
    }
  }
  ec.clear();
  result.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? file_type::directory : file_type::regular;
  return result;
}

}  // namespace

// Must run directly after the failed call, because it reads the thread's last error. Codes saying
// that the path leads nowhere, malformed names included, become not_found with a clear ec. Others,
// such as access denied, become status_error and are passed on in ec.
void status_from_last_error(file_status& status, std::error_code& ec) {
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      status.type = file_type::not_found;
      ec.clear();
      return;
    default:
      status.type = file_type::status_error;
      ec = detail::system_error(error);
  }
}

bool windows_filesystem::exists(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  // The attributes are those of the entry itself, so a link whose target is gone still counts as
  // existing.
  if (GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES) {
    ec.clear();
    return true;
  }
  const DWORD error = GetLastError();
  // Only these two codes count as plain absence here. A malformed name, which the status queries
  // call not found, is reported as an error.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  ec = detail::system_error(error);
  return false;
}

file_status windows_filesystem::status(const path& p, std::error_code& ec) {
  return followed_status(p.native_wstring(), ec);
}

// Unlike status(), this never opens a link's target, so a dangling link is still reported as a
// link.
file_status windows_filesystem::symlink_status(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  file_status result{file_type::none, no_permission_information};
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    status_from_last_error(result, ec);
    return result;
  }
  ec.clear();
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A reparse point that is not recognised as a symbolic link is reported as unknown, even if it
    // has the directory attribute.
    result.type = is_symlink_reparse_point(native.c_str()) ? file_type::symlink : file_type::unknown;
  } else {
    result.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? file_type::directory : file_type::regular;
  }
  return result;
}

// Measures by seeking to the end and then back, so after success the stream stands where the
// caller left it.
std::size_t windows_filesystem::stream_size(file_handle& file, std::error_code& ec) {
  if (file.stream == nullptr) {
    ec = detail::generic_error(EINVAL);
    return size_failure;
  }
  // A successful call need not reset errno, so it is zeroed before each step; otherwise an old
  // value could be reported as the cause.
  errno = 0;
  const std::int64_t position = _ftelli64(file.stream);
  if (position < 0) {
    ec = detail::errno_error(errno);
    return size_failure;
  }
  errno = 0;
  if (_fseeki64(file.stream, 0, SEEK_END) != 0) {
    ec = detail::errno_error(errno);
    return size_failure;
  }
  errno = 0;
  const std::int64_t end = _ftelli64(file.stream);
  // Taken before errno is zeroed again. The result is judged only after the seek back, so the
  // position is restored even when telling the end fails.
  const std::error_code endError = detail::errno_error(errno);
  errno = 0;
  if (_fseeki64(file.stream, position, SEEK_SET) != 0) {
    ec = detail::errno_error(errno);
    return size_failure;
  }
  if (end < 0) {
    ec = endError;
    return size_failure;
  }
  // Matters where size_t has 32 bits: a file of 5,368,709,120 bytes exceeds the limit of
  // 4,294,967,295 and would be cut to a wrong size.
  if (static_cast<std::uint64_t>(end) > std::numeric_limits<std::size_t>::max()) {
    ec = value_too_large();
    return size_failure;
  }
  return static_cast<std::size_t>(end);
}

std::size_t windows_filesystem::file_size(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  // No backup flag is given, so a folder cannot be opened this way and ends as an error. Other
  // users may read and write the file meanwhile, but not delete it.
  const scoped_handle file(CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    ec = detail::last_system_error();
    return size_failure;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) {
    ec = detail::last_system_error();
    return size_failure;
  }
  if (static_cast<std::uint64_t>(size.QuadPart) > std::numeric_limits<std::size_t>::max()) {
    ec = value_too_large();
    return size_failure;
  }
  ec.clear();
  return static_cast<std::size_t>(size.QuadPart);
}

std::chrono::system_clock::time_point windows_filesystem::last_write_time(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data)) {
    ec = detail::last_system_error();
    return std::chrono::system_clock::time_point();
  }
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4,294,967,301.
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  std::chrono::system_clock::time_point result;
  // A file time that the clock's range cannot hold gives an error and the default time point, not
  // a wrapped value.
  if (!file_time_to_time_point(ticks, result)) {
    ec = value_too_large();
    return std::chrono::system_clock::time_point();
  }
  return result;
}

space_info windows_filesystem::space(const path& p, std::error_code& ec) {
  path volume_path = p;
  // The disk query needs an existing folder, so the path is shortened until one is found. If only
  // C:\data exists, C:\data\new\file.bin loses two parts. A missing entry leaves ec clear and the
  // climb goes on, while a real error such as access denied ends it.
  while (!volume_path.parts.empty()) {
    const file_status entry = status(volume_path, ec);
    if (ec) return space_info();
    if (entry.type == file_type::directory) break;
    if (!entry_exists(entry.type)) ec.clear();
    volume_path.drop_last_parts(1);
  }
  const std::wstring native = volume_path.native_wstring();
  ULARGE_INTEGER available;
  ULARGE_INTEGER capacity;
  ULARGE_INTEGER free;
  if (!GetDiskFreeSpaceExW(native.c_str(), &available, &capacity, &free)) {
    ec = detail::last_system_error();
    return space_info();
  }
  ec.clear();
  // The query fills in available, capacity and free, but space_info takes capacity, free and
  // available. Available can be below free when the user has a quota.
  return space_info{true, capacity.QuadPart, free.QuadPart, available.QuadPart};
}

path windows_filesystem::temp_directory_path(std::error_code& ec) {
  std::wstring buffer(initial_path_buffer, L'\0');
  DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  // On success the length excludes the terminator; when the buffer is too small it is the size
  // needed with the terminator. An answer of 300 for 260 units enlarges the buffer, and the next
  // call then returns 299.
  while (length > buffer.size()) {
    buffer.resize(length);
    length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  ec.clear();
  // A failed query gives this fixed folder with a clear ec, so callers do not see an error.
  if (length == 0) return path::from_native_wstring(L"C:\\TEMP");
  buffer.resize(length);
  return path::from_native_wstring(buffer);
}

path windows_filesystem::current_path(std::error_code& ec) {
  // Without a buffer the call returns the size needed, terminator included: 8 for C:\data.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) {
    ec = detail::last_system_error();
    return path();
  }
  std::wstring buffer(needed + 1, L'\0');
  DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  // The folder can change between the calls; then the answer is the size needed.
  while (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  // Checked after the loop, so it covers a failure of the first filling call as well as of a
  // repeated one.
  if (length == 0) {
    ec = detail::last_system_error();
    return path();
  }
  buffer.resize(length);
  ec.clear();
  return path::from_native_wstring(buffer);
}

bool windows_filesystem::set_current_path(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  // The current folder belongs to the whole process, so this changes how relative paths resolve in
  // every thread.
  if (!SetCurrentDirectoryW(native.c_str())) {
    ec = detail::last_system_error();
    return false;
  }
  ec.clear();
  return true;
}

// Works on the text of the path and the current folder, so the entry need not exist.
path windows_filesystem::absolute(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  std::wstring buffer(initial_path_buffer, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(native.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) {
      ec = detail::last_system_error();
      return path();
    }
    // A length below the buffer size means the path was written; otherwise it is the size needed,
    // and the call is repeated with that much room.
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length);
  }
  ec.clear();
  return path::from_native_wstring(buffer);
}

bool windows_filesystem::create_directory(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  if (!CreateDirectoryW(native.c_str(), nullptr)) {
    const DWORD error = GetLastError();
    // An entry that is already there counts as success, so the call can be repeated, but the
    // result does not tell a new folder from an old one.
    if (error != ERROR_ALREADY_EXISTS) {
      ec = detail::system_error(error);
      return false;
    }
  }
  ec.clear();
  return true;
}

bool windows_filesystem::remove_directory(const path& p, std::error_code& ec) {
  // Looks at the entry itself, so a dangling directory link is not mistaken for a missing folder.
  // An absent folder counts as removed. Other status errors are not final, as the removal below
  // overwrites ec with its own outcome.
  const file_status entry = symlink_status(p, ec);
  if (ec && ec == std::errc::no_such_file_or_directory) return true;
  if (entry.type == file_type::not_found) {
    ec.clear();
    return true;
  }
  const std::wstring native = p.native_wstring();
  // Removes only an empty folder; one with entries in it fails and stays as it is.
  if (!RemoveDirectoryW(native.c_str())) {
    ec = detail::last_system_error();
    return false;
  }
  ec.clear();
  return true;
}

bool windows_filesystem::rename(const path& from, const path& to, std::error_code& ec) {
  const std::wstring nativeFrom = from.native_wstring();
  const std::wstring nativeTo = to.native_wstring();
  // An existing target file is replaced, and the call returns only after the move has reached the
  // disk. Copying is not allowed by the flags, so moving a file to another volume fails.
  if (!MoveFileExW(nativeFrom.c_str(), nativeTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ec = detail::last_system_error();
    return false;
  }
  ec.clear();
  return true;
}

file_handle windows_filesystem::open_file(const path& p, const char* mode, std::error_code& ec) {
  // Must precede to_wide, whose std::string parameter cannot be built from a null pointer.
  if (mode == nullptr) {
    ec = detail::generic_error(EINVAL);
    return file_handle();
  }
  const std::wstring native = p.native_wstring();
  const std::wstring wideMode = to_wide(mode);
  for (int retries = 0;; ++retries) {
    errno = 0;
    std::FILE* stream = _wfopen(native.c_str(), wideMode.c_str());
    if (stream != nullptr) {
      ec.clear();
      // The stream now belongs to the caller, who has to release it through close_file.
      return file_handle{stream};
    }
    const int error = errno;
    // The first attempt is not counted as a repeat, so a lasting temporary error allows 9 attempts
    // in all.
    if (is_retryable(error) && retries < retry_limit) continue;
    // The run-time reports an overlong path as a missing file; the length tells the two apart and
    // gives the caller the more useful code.
    if (error == ENOENT && native.size() >= MAX_PATH) {
      ec = detail::generic_error(ENAMETOOLONG);
    } else {
      ec = detail::errno_error(error);
    }
    return file_handle();
  }
}

bool windows_filesystem::close_file(file_handle& file, std::error_code& ec) {
  // A handle that is already empty counts as closed, so calling this twice does no harm.
  if (file.stream == nullptr) return true;
  std::FILE* stream = file.stream;
  // The run-time releases the stream even when closing fails: never close it twice.
  file.stream = nullptr;
  // fclose can return 0 although the flush it made failed (Wine's does), so
  // the flush is made and judged first.
  errno = 0;
  const bool flushed = std::fflush(stream) == 0;
  // Holds a code even after a good flush, because errno_error turns 0 into EIO; it is used only
  // when flushed is false. A flush failure takes precedence, since it came first.
  const std::error_code flushError = detail::errno_error(errno);
  errno = 0;
  const bool closed = std::fclose(stream) == 0;
  const std::error_code closeError = detail::errno_error(errno);
  if (!flushed) {
    ec = flushError;
    return false;
  }
  if (!closed) {
    ec = closeError;
    return false;
  }
  ec.clear();
  return true;
}

bool windows_filesystem::read_file(file_handle& file, std::string& buffer, std::size_t count, std::error_code& ec) {
  buffer.resize(count);
  if (file.stream == nullptr) {
    ec = detail::generic_error(EINVAL);
    return false;
  }
  std::size_t total = 0;
  bool at_end_of_stream = false;
  // Repeats because one read may bring less than was asked for. A count of 0 skips the loop and
  // succeeds with an empty buffer.
  while (!at_end_of_stream && total < count) {
    const std::size_t wanted = count - total;
    const std::size_t got = std::fread(&buffer[total], 1, wanted, file.stream);
    if (got < wanted) {
      if (std::feof(file.stream)) at_end_of_stream = true;
      // A short read with neither end nor error would otherwise repeat forever.
      if (std::ferror(file.stream) || (got == 0 && !at_end_of_stream)) {
        ec = detail::generic_error(EIO);
        return false;
      }
    }
    total += got;
  }
  // Reaching the end early is no failure. Asking for 100 bytes with 40 left returns true and a
  // buffer of 40, so callers notice the end by the shorter length.
  buffer.resize(total);
  return true;
}

bool windows_filesystem::write_file(file_handle& file, const void* data, std::size_t size, std::error_code& ec) {
  // Comes before the pointer tests, so writing nothing succeeds even with null data or an empty
  // handle.
  if (size == 0) return true;
  if (file.stream == nullptr || data == nullptr) {
    ec = detail::generic_error(EINVAL);
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  std::size_t written = 0;
  int retries = 0;
  while (written < size) {
    errno = 0;
    const std::size_t put = std::fwrite(bytes + written, 1, size - written, file.stream);
    const int error = errno;
    written += put;
    if (written == size) break;
    // Progress resets the count, so the limit applies to repeats in a row and not to the whole
    // write. A long write may thus be interrupted more than 8 times.
    if (put > 0) retries = 0;
    if (is_retryable(error) && retries < retry_limit) {
      ++retries;
      // The stream's error mark stays set until it is cleared, and would otherwise outlive a
      // repeat that succeeds.
      std::clearerr(file.stream);
      continue;
    }
    // Part of the data may already have been written at this point; the result does not say how
    // much.
    ec = detail::errno_error(error);
    return false;
  }
  return true;
}

bool windows_filesystem::seek_file(file_handle& file, std::size_t offset, std::error_code& ec) {
  if (file.stream == nullptr) {
    ec = detail::generic_error(EINVAL);
    return false;
  }
  errno = 0;
  // A position beyond the end of the file is accepted; the file grows only when something is
  // written there.
  if (_fseeki64(file.stream, static_cast<std::int64_t>(offset), SEEK_SET) != 0) {
    ec = detail::errno_error(errno);
    return false;
  }
  return true;
}

bool windows_filesystem::create_sized_file(const path& p, std::size_t size, std::error_code& ec) {
  // Mode "w" empties a file that already exists, so size 0 leaves an empty file. The class name in
  // front of these calls picks this class's versions even if a derived class overrides them.
  file_handle file = windows_filesystem::open_file(p, "w", ec);
  if (file.stream == nullptr) return false;
  std::error_code ignored;
  if (size > 0) {
    errno = 0;
    // One byte at the last position gives the file its length without writing the rest. For size
    // 1000 the seek goes to 999 and the single byte written makes it 1000.
    if (_fseeki64(file.stream, static_cast<std::int64_t>(size - 1), SEEK_SET) != 0) {
      ec = detail::errno_error(errno);
      // The clean-up reports into a separate code, so ec keeps the failure that caused it.
      windows_filesystem::close_file(file, ignored);
      return false;
    }
    const char zero = '\0';
    if (!windows_filesystem::write_file(file, &zero, 1, ec)) {
      windows_filesystem::close_file(file, ignored);
      return false;
    }
  }
  // The last byte may reach the disk only now: a failed close is a failure.
  return windows_filesystem::close_file(file, ec);
}

bool windows_filesystem::remove_file(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  // A missing file is an error here, unlike in remove_directory. A folder is refused as well.
  if (!DeleteFileW(native.c_str())) {
    ec = detail::last_system_error();
    return false;
  }
  ec.clear();
  return true;
}

bool windows_filesystem::is_writable(const path& p, std::error_code& ec) {
  const std::wstring native = p.native_wstring();
  const file_status entry = followed_status(native, ec);
  if (ec) return false;

  if (entry.type == file_type::directory) {
    // The run-time's access check tells only whether a folder exists, so the folder is tested by
    // really creating and writing a small file in it.
    const path probe = p / path::from_portable_string(".is_writable_check");
    file_handle file = windows_filesystem::open_file(probe, "w", ec);
    if (file.stream == nullptr) return false;
    std::error_code ignored;
    if (!write_file(file, "_", 1, ec)) {
      close_file(file, ignored);
      remove_if_exists(probe, ignored);
      return false;
    }
    // The byte is buffered: a folder that cannot take it shows only here.
    std::error_code closeError;
    const bool closed = close_file(file, closeError);
    // Done after closing, because the open stream would block the deletion, and before the result
    // is judged, so the probe is removed on both outcomes. A failed removal does not change the
    // answer.
    remove_if_exists(probe, ignored);
    if (!closed) {
      ec = closeError ? closeError : detail::generic_error(EIO);
      return false;
    }
    return true;
  }

  // This call returns its error code directly, so errno is not consulted. Codes other than the two
  // passed on below are reported as EIO.
  const errno_t result = _waccess_s(native.c_str(), 2);
  if (result == 0) return true;
  if (result == EACCES || result == EINVAL) {
    ec = detail::generic_error(result);
  } else {
    ec = detail::generic_error(EIO);
  }
  return false;
}

}  // namespace quarvel::filesystem
