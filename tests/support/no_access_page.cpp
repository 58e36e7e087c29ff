#include "support/no_access_page.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tidewell::test {

namespace {

void protect(void* address, std::size_t size, bool accessible) {
#ifdef _WIN32
  DWORD previous = 0;
  EXPECT_TRUE(VirtualProtect(address, size, accessible ? PAGE_READWRITE : PAGE_NOACCESS, &previous))
      << "VirtualProtect failed with " << GetLastError();
#else
  EXPECT_EQ(mprotect(address, size, accessible ? PROT_READ | PROT_WRITE : PROT_NONE), 0) << "mprotect failed";
#endif
}

}  // namespace

NoAccessPage::NoAccessPage() {
#ifdef _WIN32
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  size_ = system.dwPageSize;
  address_ = VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
  size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  address_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (address_ == MAP_FAILED) address_ = nullptr;
#endif
  if (address_ == nullptr) ADD_FAILURE() << "no page of memory to be had";
}

NoAccessPage::~NoAccessPage() {
  if (address_ == nullptr) return;
#ifdef _WIN32
  VirtualFree(address_, 0, MEM_RELEASE);
#else
  munmap(address_, size_);
#endif
}

void NoAccessPage::forbidAccess() { protect(address_, size_, false); }

void NoAccessPage::allowAccess() { protect(address_, size_, true); }

}  // namespace tidewell::test
