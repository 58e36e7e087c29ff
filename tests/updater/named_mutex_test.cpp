// The launcher-running check, against real named mutexes. A stand-in launcher
// process holds the mutex where "another process" matters; each test uses its
// own mutex name so that no real launcher or other test interferes.

#include "filesystem/windows_prelude.h"

#include "NamedMutex.h"
#include "harness/test_programs.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

std::string uniqueMutexName() { return toUtf8(uniqueObjectName(L"tidewell-test-mutex")); }

// True when a fresh creation finds the mutex already there, that is when
// somebody still has a handle to it.
bool mutexExists(const std::string& name) {
  HANDLE probe = CreateMutexA(nullptr, FALSE, name.c_str());
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (probe != nullptr) CloseHandle(probe);
  return existed;
}

// A stand-in launcher that holds the mutex for a while; returns once it does.
ChildProcess startHolder(const std::string& mutexName, unsigned milliseconds) {
  const std::wstring ready = uniqueObjectName(L"tidewell-test-ready");
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
  ChildProcess holder(testProgram(L"standin_launcher"),
                      {L"--hold-mutex", std::to_wstring(milliseconds), L"--mutex-name", fromUtf8(mutexName),
                       L"--ready-event", ready});
  EXPECT_EQ(WaitForSingleObject(event, 30000), WAIT_OBJECT_0) << "the holder never held the mutex";
  CloseHandle(event);
  return holder;
}

}  // namespace

TEST(NamedMutex, WithNobodyHoldingItTheFirstAttemptLocksAndHoldsTheMutex) {
  const std::string name = uniqueMutexName();
  NamedMutex guard(name);
  // A second attempt that asked the system would now find the guard's own
  // mutex and answer false; true shows that no call was made.
  EXPECT_TRUE(guard.tryLock());
  EXPECT_TRUE(mutexExists(name)) << "the guard does not keep its handle";
}

TEST(NamedMutex, WhileAnotherProcessHoldsItEveryAttemptFailsAndKeepsNoHandle) {
  const std::string name = uniqueMutexName();
  ChildProcess holder = startHolder(name, 2000);
  NamedMutex guard(name);
  EXPECT_FALSE(guard.tryLock());
  EXPECT_FALSE(guard.tryLock());
  ASSERT_TRUE(holder.waitForExit(30000));
  EXPECT_FALSE(mutexExists(name)) << "the guard kept the launcher's mutex alive";
  EXPECT_TRUE(guard.tryLock()) << "the launcher has gone";
}

TEST(NamedMutex, UnlockClosesTheHandleAndTheNextAttemptAsksAgain) {
  const std::string name = uniqueMutexName();
  NamedMutex guard(name);
  ASSERT_TRUE(guard.tryLock());
  EXPECT_TRUE(guard.unlock());
  EXPECT_FALSE(mutexExists(name));

  HANDLE other = CreateMutexA(nullptr, FALSE, name.c_str());
  EXPECT_FALSE(guard.tryLock()) << "after unlock the guard must ask the system again";
  CloseHandle(other);
}

TEST(NamedMutex, UnlockOfAGuardThatNeverLockedClosesNothing) {
  const std::string name = uniqueMutexName();
  HANDLE other = CreateMutexA(nullptr, FALSE, name.c_str());
  {
    NamedMutex guard(name);
    EXPECT_FALSE(guard.tryLock());
    EXPECT_TRUE(guard.unlock());
  }
  EXPECT_TRUE(mutexExists(name)) << "the other holder's mutex must survive";
  CloseHandle(other);
}

TEST(NamedMutex, DestructionReleasesTheMutex) {
  const std::string name = uniqueMutexName();
  { NamedMutex guard(name); }
  EXPECT_FALSE(mutexExists(name));
}
