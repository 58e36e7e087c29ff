// Folder listings, link targets and the default work folder, over real Win32
// calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include <utf8.h>

#include "filesystem/game_data_directory.h"
#include "windows_fixture.h"

namespace quarvel::filesystem::test {
namespace {

using WindowsDirectoryTest = WindowsFilesystemTest;

// Drains the reader by calling next until it returns false, leaving in ec whatever the last call
// set, so the caller can tell a clean end from a failure. The set makes the comparison independent
// of listing order. The final next must also have emptied name.
std::set<std::string> listAll(base_directory& reader, std::error_code& ec) {
  std::set<std::string> names;
  std::string name;
  while (reader.next(ec, name)) names.insert(name);
  EXPECT_TRUE(name.empty());
  return names;
}

TEST_F(WindowsDirectoryTest, AnEmptyFolderEndsAtOnceAndStaysAtItsEnd) {
  std::error_code ec;
  std::unique_ptr<base_directory> reader = filesystem.open_directory(folderPath(), ec);
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(ec);
  // The end is found only by calling next: a folder that opened well is not at its end yet, even
  // when it is empty.
  EXPECT_FALSE(reader->at_end());
  for (int call = 0; call < 3; ++call) {
    // Both outputs hold stale values before every call, so the checks prove that next itself
    // resets the name and the code, on repeated calls past the end too.
    std::string name = "left over";
    ec = untouched_marker();
    EXPECT_FALSE(reader->next(ec, name));
    EXPECT_EQ(ec, std::error_code());
    EXPECT_EQ(name, "");
    EXPECT_TRUE(reader->at_end());
  }
}

// Only "." and ".." may be left out. The name "..." and the name ".hidden" start with a dot as
// well, so a filter that looks at the first character or two would lose them.
TEST_F(WindowsDirectoryTest, ListsEveryKindOfEntryButTheDotEntries) {
  writeBytes(inFolder(L"file"), "x");
  // Win32 drops trailing dots from a name; the long-path prefix keeps them.
  writeBytes(L"\\\\?\\" + inFolder(L"..."), "three dots");
  writeBytes(inFolder(L".hidden"), "x");
  writeBytes(inFolder(L"B\u00FCcher"), "x");
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"folder").c_str(), nullptr));
  std::error_code ec;
  std::unique_ptr<base_directory> reader = filesystem.open_directory(folderPath(), ec);
  // Names come back as UTF-8: U+00FC turns into the bytes C3 BC. The literal is split because the
  // "c" of "cher" is a hex digit and would otherwise be read as part of the escape.
  const std::set<std::string> expected = {"file", "...", ".hidden", "B\xC3\xBC" "cher", "folder"};
  EXPECT_EQ(listAll(*reader, ec), expected);
  EXPECT_FALSE(ec);
  EXPECT_TRUE(reader->at_end());
}

TEST_F(WindowsDirectoryTest, AFolderThatCannotBeOpenedGivesAReaderAtItsEnd) {
  writeBytes(inFolder(L"file"), "x");
  // Two ways to fail: nothing has that name, or the name belongs to a file and cannot be listed.
  for (const wchar_t* name : {L"missing", L"file"}) {
    SCOPED_TRACE(testing::Message() << name);
    std::error_code ec;
    std::unique_ptr<base_directory> reader = filesystem.open_directory(at(name), ec);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->at_end());
    EXPECT_TRUE(ec);
    // The failed open carries a Win32 code. Calling next on such a reader afterwards replaces it
    // with EINVAL from the generic category, so the cause must be read before next is called.
    EXPECT_EQ(ec.category(), std::system_category());
    std::string name_out = "left over";
    EXPECT_FALSE(reader->next(ec, name_out));
    EXPECT_EQ(ec, generic_error_of(EINVAL));
    EXPECT_EQ(name_out, "");
  }
}

TEST_F(WindowsDirectoryTest, ListsADriveRoot) {
  std::error_code ec;
  std::unique_ptr<base_directory> reader = filesystem.open_directory(path::from_native_string("C:\\"), ec);
  ASSERT_FALSE(ec) << ec.message();
  std::set<std::string> lowered;
  for (std::string name : listAll(*reader, ec)) {
    // Only A to Z are lowered, 'W' (87) to 'w' (119) for example, which makes the lookup
    // independent of how the volume spells the folder. Bytes of multi-byte UTF-8 characters are
    // outside that range and stay as they are.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    lowered.insert(name);
  }
  EXPECT_FALSE(ec);
  EXPECT_EQ(lowered.count("windows"), 1u);
  EXPECT_EQ(lowered.count("."), 0u);
  EXPECT_EQ(lowered.count(".."), 0u);
}

TEST_F(WindowsDirectoryTest, ReadSymlinkOfAnEntryThatIsNoLink) {
  writeBytes(inFolder(L"file"), "x");
  std::error_code ec;
  EXPECT_TRUE(filesystem.read_symlink(at(L"file"), ec).parts.empty());
  EXPECT_EQ(ec, system_error_of(ERROR_NOT_A_REPARSE_POINT));
  // The code still holds the previous error here, so this call has to overwrite it. Both failures
  // return an empty path, and only the code tells a plain file from a missing one.
  EXPECT_TRUE(filesystem.read_symlink(at(L"missing"), ec).parts.empty());
  EXPECT_EQ(ec, system_error_of(ERROR_FILE_NOT_FOUND));
}

// Real links need a Windows that makes them: Wine 8 reports success from
// CreateSymbolicLinkW and makes nothing, and hands out no reparse data.
constexpr const char* no_links_under_wine =
    "cannot make symbolic links or junctions, and hands out no reparse data";
constexpr DWORD allow_unprivileged_create = 0x2;

// The folder flag has to be passed by the caller because Win32 records the kind in the link and
// does not derive it from the target. GetFileAttributesW looks at the link itself, so a dangling
// link still counts as made.
bool makeSymbolicLink(const std::wstring& link, const std::wstring& target, bool folder) {
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | allow_unprivileged_create;
  return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != 0 &&
         GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST_F(WindowsDirectoryTest, StatusFollowsALinkAndSymlinkStatusDoesNot) {
  TIDEWELL_SKIP_UNDER_WINE(no_links_under_wine);
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"target").c_str(), nullptr));
  // Only the first link may skip the test. Once it has been made the account is known to have the
  // right, so a later failure is a real one.
  if (!makeSymbolicLink(inFolder(L"link"), inFolder(L"target"), true))
    GTEST_SKIP() << "this account may not make symbolic links";
  std::error_code ec;
  EXPECT_EQ(filesystem.status(at(L"link"), ec).type, file_type::directory);
  EXPECT_EQ(filesystem.symlink_status(at(L"link"), ec).type, file_type::symlink);
  EXPECT_TRUE(is_symlink_reparse_point(inFolder(L"link").c_str()));

  ASSERT_TRUE(makeSymbolicLink(inFolder(L"dangling"), inFolder(L"gone"), false));
  // A link to nothing is not an error for status: it answers not_found and clears the marker,
  // while symlink_status still sees the link.
  ec = untouched_marker();
  EXPECT_EQ(filesystem.status(at(L"dangling"), ec).type, file_type::not_found);
  EXPECT_FALSE(ec);
  EXPECT_EQ(filesystem.symlink_status(at(L"dangling"), ec).type, file_type::symlink);
}

TEST_F(WindowsDirectoryTest, ReadSymlinkGivesTheTargetInItsWin32Form) {
  TIDEWELL_SKIP_UNDER_WINE(no_links_under_wine);
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"target").c_str(), nullptr));
  if (!makeSymbolicLink(inFolder(L"absolute"), inFolder(L"target"), true))
    GTEST_SKIP() << "this account may not make symbolic links";
  // The target is stored as given, without a root, and must come back that way rather than
  // resolved against the link's folder.
  ASSERT_TRUE(makeSymbolicLink(inFolder(L"relative"), L"target", true));
  std::error_code ec;
  EXPECT_EQ(filesystem.read_symlink(at(L"absolute"), ec).native_string(), at(L"target").native_string());
  EXPECT_FALSE(ec);
  const path relative = filesystem.read_symlink(at(L"relative"), ec);
  EXPECT_FALSE(ec);
  EXPECT_TRUE(relative.root.empty());
  EXPECT_EQ(relative.native_string(), "target");
}

TEST_F(WindowsDirectoryTest, AJunctionReadsAsALinkToItsFolder) {
  TIDEWELL_SKIP_UNDER_WINE(no_links_under_wine);
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"target").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"junction").c_str(), nullptr));
  // A mount-point reparse buffer: substitute name, then an empty print name.
  const std::wstring substitute = L"\\??\\" + inFolder(L"target");
  // A 16-byte header, then the substitute name and two terminators, at two bytes a character. A
  // name of 20 characters gives 16 + 22 * 2 = 60 bytes. Zero filling supplies the terminators and
  // the fields not written below.
  std::vector<unsigned char> buffer(16 + (substitute.size() + 2) * 2, 0);
  auto put16 = [&](std::size_t at, std::size_t value) {
    buffer[at] = static_cast<unsigned char>(value & 0xFF);
    buffer[at + 1] = static_cast<unsigned char>(value >> 8);
  };
  // Low half first, these two make the 32-bit tag 0xA0000003, IO_REPARSE_TAG_MOUNT_POINT.
  put16(0, 0x0003);
  put16(2, 0xA000);
  // The data length leaves out the first 8 bytes, which hold the tag, this length and a reserved
  // field: 52 for a buffer of 60.
  put16(4, buffer.size() - 8);
  // Lengths and offsets count bytes, without terminators. For 20 characters the substitute name is
  // 40 long, and the empty print name starts at 42, just behind the terminator.
  put16(10, substitute.size() * 2);
  put16(12, substitute.size() * 2 + 2);
  for (std::size_t i = 0; i < substitute.size(); ++i) put16(16 + i * 2, substitute[i]);
  // Backup semantics are needed to open a folder at all, and the reparse flag makes the handle
  // refer to the folder itself rather than to what it may lead to.
  HANDLE folder = CreateFileW(inFolder(L"junction").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  DWORD returned = 0;
  const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    nullptr, 0, &returned, nullptr);
  CloseHandle(folder);
  ASSERT_TRUE(made) << GetLastError();

  std::error_code ec;
  EXPECT_EQ(filesystem.symlink_status(at(L"junction"), ec).type, file_type::symlink);
  EXPECT_EQ(filesystem.read_symlink(at(L"junction"), ec).native_string(), at(L"target").native_string());
  EXPECT_FALSE(ec);
}

TEST(GameDataDirectory, IsTheProductFolderInsideTheRoamingFolder) {
  const path folder = gameDataDirectory("pelrith");
  ASSERT_FALSE(folder.parts.empty());
  EXPECT_EQ(folder.parts.back(), ".pelrith");
  EXPECT_EQ(folder.root.size(), 1u);
  wchar_t roaming[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, roaming), S_OK);
  EXPECT_EQ(folder.parent_path().native_wstring(), path::from_native_wstring(roaming).native_wstring());
}

TEST(GameDataDirectory, AnswersFromTheFolderQuery) {
  auto answer = [](std::wstring text) {
    return [text](wchar_t* buffer) -> long {
      std::copy(text.begin(), text.end(), buffer);
      if (text.size() < application_data_buffer_size) buffer[text.size()] = L'\0';
      return S_OK;
    };
  };
  const std::wstring roaming = L"C:\\Users\\player\\AppData\\Roaming";
  EXPECT_EQ(gameDataDirectory("pelrith", answer(roaming)).native_string(),
            "C:\\Users\\player\\AppData\\Roaming\\.pelrith");
  // An empty product name adds no part, not even a lone dot.
  EXPECT_EQ(gameDataDirectory("", answer(roaming)).native_string(), "C:\\Users\\player\\AppData\\Roaming");
  // A folder that fills the whole buffer without its terminator is read no further.
  const std::wstring filling = L"C:\\" + std::wstring(application_data_buffer_size - 3, L'f');
  EXPECT_EQ(gameDataDirectory("p", answer(filling)).native_wstring(), filling + L"\\.p");

  // D800 is the first half of a surrogate pair and "x" cannot be the second, so the text has no
  // UTF-8 form and the conversion throws.
  const std::wstring lone_surrogate = L"C:\\\xD800x";
  EXPECT_THROW(gameDataDirectory("pelrith", answer(lone_surrogate)), utf8::invalid_utf16);
}

TEST(GameDataDirectory, AFailedQueryGivesTheCurrentFolder) {
  // The query fails without writing to the buffer, so the result must depend on the return value
  // alone. The empty path it gives is written as ".".
  const path folder = gameDataDirectory("pelrith", [](wchar_t*) -> long { return E_FAIL; });
  EXPECT_TRUE(folder.root.empty());
  EXPECT_TRUE(folder.parts.empty());
  EXPECT_EQ(folder.native_string(), ".");
}

}  // namespace
}  // namespace quarvel::filesystem::test
