/*
 * Snapshots the calling thread's error state on construction and writes it back on destruction, so
 * a keeper must be declared before the calls it shields.
 */
#include "logging/SystemErrorKeeper.h"

#ifdef _WIN32
#include "filesystem/windows_prelude.h"
#endif

#include <cerrno>

namespace logging::detail {

#ifdef _WIN32
SystemErrorKeeper::SystemErrorKeeper() noexcept : savedErrno(errno), savedLastError(GetLastError()) {}

SystemErrorKeeper::~SystemErrorKeeper() {
  errno = savedErrno;
  // Set last, so nothing later in this destructor can overwrite it.
  SetLastError(savedLastError);
}
#else
SystemErrorKeeper::SystemErrorKeeper() noexcept : savedErrno(errno) {}

SystemErrorKeeper::~SystemErrorKeeper() { errno = savedErrno; }
#endif

}  // namespace logging::detail
