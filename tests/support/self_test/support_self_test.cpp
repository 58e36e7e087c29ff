// Checks the harness itself: the Windows build really runs under Wine, and
// the folder fixture gives each test an empty folder of its own.
#include "support/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tidewell::test {
namespace {

#ifdef _WIN32
TEST(Platform, WindowsTestsRunUnderWine) {
  ASSERT_TRUE(isRunningUnderWine()) << "the Windows tests are meant to run under Wine";
  EXPECT_FALSE(wineVersion().empty());
}
#endif

class FolderFixture : public TempFolderTest {};

TEST_F(FolderFixture, StartsEmptyAndHoldsFiles) {
  EXPECT_FALSE(fileExists(inFolder(L"a.txt")));
  writeBytes(inFolder(L"a.txt"), std::string("x\0y", 3));
  EXPECT_EQ(readBytes(inFolder(L"a.txt")), std::string("x\0y", 3));
}

TEST_F(FolderFixture, RemoveTreeRemovesNestedFolders) {
  std::wstring tree = inFolder(L"tree");
#ifdef _WIN32
  ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub").c_str(), nullptr));
  writeBytes(tree + L"\\sub\\f", "data");
#else
  writeBytes(tree, "data");
#endif
  removeTree(tree);
  EXPECT_FALSE(fileExists(tree));
}

}  // namespace
}  // namespace tidewell::test
