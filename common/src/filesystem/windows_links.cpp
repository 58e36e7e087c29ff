// Reading links: the reparse data of symbolic links and mount points.

#include "filesystem/windows_prelude.h"

#include <winioctl.h>

#include "filesystem/nt_path.h"
#include "filesystem/reparse_point.h"
#include "filesystem/windows_error.h"
#include "filesystem/windows_filesystem.h"

namespace quarvel::filesystem {

namespace {

class scoped_link_handle {
 public:
  explicit scoped_link_handle(const wchar_t* native_path)
      : handle_(CreateFileW(native_path, FILE_READ_EA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr)) {}
  ~scoped_link_handle() {
    if (valid()) CloseHandle(handle_);
  }
  scoped_link_handle(const scoped_link_handle&) = delete;
  scoped_link_handle& operator=(const scoped_link_handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

struct reparse_buffer {
  alignas(8) unsigned char bytes[maximum_reparse_data_size];
};

// Fills buffer from the entry's reparse data; false with the system error.
bool query_reparse_data(const scoped_link_handle& link, reparse_buffer& buffer, DWORD& returned,
                        std::error_code& ec) {
  returned = 0;
  if (!DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.bytes, sizeof buffer.bytes,
                       &returned, nullptr)) {
    ec = detail::last_system_error();
    return false;
  }
  return true;
}

}  // namespace

bool is_symlink_reparse_point(const wchar_t* native_path) {
  const scoped_link_handle link(native_path);
  if (!link.valid()) return false;
  reparse_buffer buffer;
  DWORD returned = 0;
  std::error_code ignored;
  if (!query_reparse_data(link, buffer, returned, ignored)) return false;
  const reparse_target target = parse_reparse_data(buffer.bytes, returned, ignored);
  return !ignored && target.kind != reparse_kind::other;
}

path windows_filesystem::read_symlink(const path& link_path, std::error_code& ec) {
  const std::wstring native = link_path.native_wstring();
  const scoped_link_handle link(native.c_str());
  if (!link.valid()) {
    ec = detail::last_system_error();
    return path();
  }
  reparse_buffer buffer;
  DWORD returned = 0;
  if (!query_reparse_data(link, buffer, returned, ec)) return path();

  reparse_target target = parse_reparse_data(buffer.bytes, returned, ec);
  if (ec) return path();
  if (target.kind == reparse_kind::other) {
    ec = std::make_error_code(std::errc::not_supported);
    return path();
  }
  write_diagnostic_line(target.kind == reparse_kind::symbolic_link ? L"Symlink?: " : L"Mount point?: ",
                        target.substitute_name);
  if (!normalize_nt_path(target.substitute_name)) {
    ec = std::make_error_code(std::errc::not_supported);
    return path();
  }
  ec.clear();
  return path::from_native_wstring(target.substitute_name);
}

}  // namespace quarvel::filesystem
