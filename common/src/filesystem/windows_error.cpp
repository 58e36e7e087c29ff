/*
 * Wraps the calling thread's last Win32 error as a system-category std::error_code.
 */
#include "filesystem/windows_prelude.h"

#include "filesystem/windows_error.h"

namespace quarvel::filesystem::detail {

std::error_code last_system_error() { return system_error(GetLastError()); }

}  // namespace quarvel::filesystem::detail
