#pragma once
// Runs a stretch of a test in another current folder, for paths that the
// updater resolves against it.

#include "filesystem/windows_prelude.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::test {

// The process's current folder for as long as the object lives; the one
// before is put back after.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::wstring& folder) {
    wchar_t before[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, before);
    if (length > 0 && length < MAX_PATH) before_ = before;
    EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str())) << "cannot go into the folder";
  }
  ~CurrentFolder() {
    if (!before_.empty()) SetCurrentDirectoryW(before_.c_str());
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::wstring before_;
};

}  // namespace tidewell::test
