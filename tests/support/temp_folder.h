#pragma once
// A fresh, empty folder for each test, removed with everything in it when the
// test ends, so file tests never see each other's leftovers.

#include <gtest/gtest.h>

#include <string>

namespace tidewell::test {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The folder, absolute, without a trailing separator. UTF-16 on Windows.
  const std::wstring& folder() const { return folder_; }
  // folder() + separator + name.
  std::wstring inFolder(const std::wstring& name) const;
  // The same as UTF-8 (names here are ASCII unless a test says otherwise).
  std::string folderUtf8() const;
  std::string inFolderUtf8(const std::string& name) const;

  // Writes bytes to a file, replacing it; fails the test when it cannot.
  void writeBytes(const std::wstring& file, const std::string& bytes) const;
  // Reads a whole file; fails the test when it cannot.
  std::string readBytes(const std::wstring& file) const;
  bool fileExists(const std::wstring& file) const;

 private:
  std::wstring folder_;
};

// Removes a folder and everything below it. Links (reparse points) are
// removed themselves, never followed: under Wine, following a Unix symlink
// would delete its target.
void removeTree(const std::wstring& folder);

}  // namespace tidewell::test
