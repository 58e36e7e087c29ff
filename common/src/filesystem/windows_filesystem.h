#pragma once
// The Win32 implementation of base_filesystem. No state: every call goes to
// the system, and every handle an operation opens is closed before it
// returns. Paths go to the wide Win32 calls in their native form, without a
// long-path prefix, so the usual Win32 length limits apply.
//
// Beyond the interface's error contract:
//  - "missing" for status, symlink_status and space is any of ERROR_FILE_NOT_FOUND,
//    ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE, ERROR_NOT_READY,
//    ERROR_BAD_NETPATH, ERROR_INVALID_PARAMETER, ERROR_INVALID_NAME and
//    ERROR_BAD_PATHNAME; for exists only the first two, which leave the code
//    as it came in;
//  - stream operations report errno in the generic category, EINVAL for a null
//    handle, and EIO for a failure that left errno at 0;
//  - a size of 4 GiB or more does not fit std::size_t on the 32-bit target and
//    gives EOVERFLOW (generic) with the failure value.

#include "filesystem/base_filesystem.h"

namespace quarvel::filesystem {

class windows_filesystem : public base_filesystem {
 public:
  bool exists(const path& p, std::error_code& ec) override;
  file_status status(const path& p, std::error_code& ec) override;
  file_status symlink_status(const path& p, std::error_code& ec) override;
  std::size_t stream_size(file_handle& file, std::error_code& ec) override;
  std::size_t file_size(const path& p, std::error_code& ec) override;
  // Also writes "Symlink?: " or "Mount point?: " and the raw target to
  // std::wcerr. 129 (generic) for another kind of reparse point or a target
  // that cannot be rewritten into a Win32 path.
  path read_symlink(const path& link, std::error_code& ec) override;
  // A folder is tested by writing and removing the probe file
  // ".is_writable_check" in it; anything else by the run-time's access test,
  // which gives EACCES, EINVAL, or EIO for every other failure (a missing
  // entry included). After a successful access test the code is untouched.
  bool is_writable(const path& p, std::error_code& ec) override;
  std::unique_ptr<base_directory> open_directory(const path& folder, std::error_code& ec) override;
  space_info space(const path& p, std::error_code& ec) override;
  bool create_sized_file(const path& p, std::size_t size, std::error_code& ec) override;
  // Never fails: "C:\TEMP" with the code cleared when the system has no answer.
  path temp_directory_path(std::error_code& ec) override;
  path current_path(std::error_code& ec) override;
  bool set_current_path(const path& p, std::error_code& ec) override;
  path absolute(const path& p, std::error_code& ec) override;
  bool create_directory(const path& p, std::error_code& ec) override;
  bool remove_directory(const path& p, std::error_code& ec) override;
  // Waits until the move is on disk; never copies, so another volume fails
  // with ERROR_NOT_SAME_DEVICE.
  bool rename(const path& from, const path& to, std::error_code& ec) override;
  std::chrono::system_clock::time_point last_write_time(const path& p, std::error_code& ec) override;
  // ENAMETOOLONG for a missing file whose native name has 260 characters or more.
  file_handle open_file(const path& p, const char* mode, std::error_code& ec) override;
  // Flushes first: a write that only fails when the buffer reaches the disk
  // is reported here.
  bool close_file(file_handle& file, std::error_code& ec) override;
  bool read_file(file_handle& file, std::string& buffer, std::size_t count, std::error_code& ec) override;
  bool write_file(file_handle& file, const void* data, std::size_t size, std::error_code& ec) override;
  bool seek_file(file_handle& file, std::size_t offset, std::error_code& ec) override;
  bool remove_file(const path& p, std::error_code& ec) override;
};

// Turns the current GetLastError() value into a status type: one of the
// "missing" values gives not_found with the code cleared, anything else
// status_error with the system error. Writes only status.type.
void status_from_last_error(file_status& status, std::error_code& ec);

// True when the entry is a reparse point of the symbolic-link or mount-point
// kind whose data can be read. Reports no error.
bool is_symlink_reparse_point(const wchar_t* native_path);

}  // namespace quarvel::filesystem
