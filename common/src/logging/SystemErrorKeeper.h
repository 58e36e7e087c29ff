#pragma once
// Keeps errno and, on Windows, the thread's last-error value across a scope,
// so that logging between a failed system call and reading its error does not
// change the error the caller reads.

namespace logging::detail {

class SystemErrorKeeper {
 public:
  SystemErrorKeeper() noexcept;
  ~SystemErrorKeeper();
  SystemErrorKeeper(const SystemErrorKeeper&) = delete;
  SystemErrorKeeper& operator=(const SystemErrorKeeper&) = delete;

 private:
  int savedErrno;
#ifdef _WIN32
  unsigned long savedLastError;
#endif
};

}  // namespace logging::detail
