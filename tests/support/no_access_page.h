#pragma once
// One page of memory that can be made to fault on any access, for showing
// that code leaves an object alone entirely (does not even read it): build
// the object in the page, forbid access, run the code, allow access again.
// A touch in between crashes the test exe, which fails the test.

#include <cstddef>

namespace tidewell::test {

class NoAccessPage {
 public:
  // The page starts readable and writable; the test fails when none can be had.
  NoAccessPage();
  ~NoAccessPage();
  NoAccessPage(const NoAccessPage&) = delete;
  NoAccessPage& operator=(const NoAccessPage&) = delete;

  void* address() const { return address_; }
  std::size_t size() const { return size_; }

  void forbidAccess();
  void allowAccess();

 private:
  void* address_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tidewell::test
