#pragma once
// Turning a failed call's error into a std::error_code, in one place. Call
// these right after the failing call, before anything else can overwrite
// GetLastError() or errno.

#include <cerrno>
#include <system_error>

namespace quarvel::filesystem::detail {

// GetLastError() in the system category. Defined in the Win32 build only.
std::error_code last_system_error();

inline std::error_code system_error(unsigned long value) {
  return std::error_code(static_cast<int>(value), std::system_category());
}

// errno in the generic category, for a run-time call whose result says it
// failed. A failure that left errno at 0 is still a failure: EIO.
inline std::error_code errno_error(int value) {
  return std::error_code(value != 0 ? value : EIO, std::generic_category());
}

inline std::error_code generic_error(int value) { return std::error_code(value, std::generic_category()); }

}  // namespace quarvel::filesystem::detail
