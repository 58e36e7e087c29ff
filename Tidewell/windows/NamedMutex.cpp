#include "filesystem/windows_prelude.h"

#include "NamedMutex.h"

NamedMutex::NamedMutex(const std::string& name)
    : name(name), handle(std::make_unique<NativeHandle>(nullptr)), locked(false) {
  tryLock();
}

NamedMutex::~NamedMutex() {
  if (*handle != nullptr) CloseHandle(*handle);
}

bool NamedMutex::tryLock() {
  if (locked) return true;
  *handle = CreateMutexA(nullptr, FALSE, name.c_str());
  const DWORD lastError = GetLastError();
  if (lastError == ERROR_ALREADY_EXISTS) {
    // Keeping this handle would keep the launcher's mutex alive after the
    // launcher has gone, and every later attempt would see it as running.
    if (*handle != nullptr) CloseHandle(*handle);
    *handle = nullptr;
    return false;
  }
  locked = true;
  return true;
}

bool NamedMutex::unlock() {
  if (*handle != nullptr) {
    CloseHandle(*handle);
    *handle = nullptr;
  }
  locked = false;
  return true;
}
