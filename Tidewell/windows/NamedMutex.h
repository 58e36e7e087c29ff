#pragma once
// Tells whether the launcher still runs. The launcher keeps a named mutex open
// for as long as it runs; this guard only ever tries to create that mutex. When
// the system answers that it already existed, somebody else (the launcher)
// still holds it. Otherwise the guard has just created it, counts the launcher
// as closed, and keeps its handle until unlock() or destruction.
//
// The guard never waits on the mutex and never owns it. A creation that fails
// for any reason other than "already exists" also counts as closed (with no
// handle to keep). No call reports an error; one thread uses a guard.

#include <memory>
#include <string>

class NamedMutex {
 public:
  // Makes one attempt, exactly as tryLock() does.
  explicit NamedMutex(const std::string& name);
  ~NamedMutex();

  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // True when the launcher counts as closed. Once true, it stays true without
  // asking the system again, until unlock().
  bool tryLock();

  // Closes a held handle, so that the mutex object can go away; a later
  // tryLock() makes a fresh attempt. Always true.
  bool unlock();

 private:
  // A Win32 HANDLE, spelled without <windows.h> in this header.
  using NativeHandle = void*;

  // Narrow text, handed to the ANSI creation call.
  std::string name;
  // The cell lives as long as the guard; it holds a null handle when none is
  // held (also after a failed creation that counts as closed).
  std::unique_ptr<NativeHandle> handle;
  bool locked;
};
