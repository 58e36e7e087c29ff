// Queries that read facts about entries, over real Win32 calls.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <vector>

#include "windows_fixture.h"

namespace quarvel::filesystem::test {
namespace {

using WindowsMetadataTest = WindowsFilesystemTest;

// Checks filesystem queries against real Win32 entries: existence and status, sizes, write times,
// volume space, the temporary folder and the current folder. A test prepares its entries in the
// fixture's folder with raw Win32 calls or writeBytes, runs the query and compares both the result
// and the error code. Many seed the code with untouched_marker() first, because a query may leave
// it alone, clear it or set it, and those outcomes differ from method to method. State that
// belongs to the whole process is put back afterwards: the current folder by CurrentFolderTest,
// variables by EnvironmentVariable.
TEST_F(WindowsMetadataTest, ExistsAndStatusTellMissingFromRefusedNames) {
  writeBytes(inFolder(L"file"), "x");
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"folder").c_str(), nullptr));
  struct row {
    const wchar_t* name;
    path entry;
    bool exists;
    std::error_code exists_error;  // untouched_marker(): left as it came in
    file_type status;
  };
  // Plain absence is no error to exists, so it leaves the code alone; a found entry clears it and
  // a name Win32 refuses sets it. The status calls answer not_found for all four absent rows. The
  // last row needs a machine without a Q: drive.
  const std::vector<row> rows = {
      {L"file", at(L"file"), true, {}, file_type::regular},
      {L"folder", at(L"folder"), true, {}, file_type::directory},
      {L"missing file", at(L"missing"), false, untouched_marker(), file_type::not_found},
      {L"missing folder on the way", at(L"missing\\x"), false, untouched_marker(), file_type::not_found},
      {L"refused name", at(L"a<b"), false, system_error_of(ERROR_INVALID_NAME), file_type::not_found},
      {L"missing drive", path::from_native_string("Q:\\x"), false, untouched_marker(), file_type::not_found},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.entry.native_string());
    std::error_code ec = untouched_marker();
    EXPECT_EQ(filesystem.exists(r.entry, ec), r.exists);
    // An expected empty code is checked only for being false, because comparing error_codes also
    // compares their categories and would pin one here.
    if (r.exists_error == untouched_marker() || r.exists_error) {
      EXPECT_EQ(ec, r.exists_error);
    } else {
      EXPECT_FALSE(ec);
    }
    // No row is a link, so following links or not must give the same answer.
    for (bool follow : {true, false}) {
      ec = untouched_marker();
      const file_status status = follow ? filesystem.status(r.entry, ec) : filesystem.symlink_status(r.entry, ec);
      EXPECT_EQ(status.type, r.status) << "follow " << follow;
      EXPECT_EQ(status.permissions, 0xFFFFu);
      EXPECT_FALSE(ec) << ec.message();
      // A code of value 0 still carries a category. The marker came in as generic, so this shows
      // that the code was replaced by a system one.
      EXPECT_EQ(ec.category(), std::system_category());
    }
  }
}

// Sets the last error by hand, so that codes hard to provoke on a real volume, such as
// ERROR_NOT_READY, are covered too. Codes in the first group mean that nothing is there and end as
// an answer with a cleared error; those in the second leave the question open and are passed on.
TEST_F(WindowsMetadataTest, StatusFromLastErrorTurnsMissingIntoAnAnswer) {
  const std::vector<DWORD> missing = {ERROR_FILE_NOT_FOUND,    ERROR_PATH_NOT_FOUND, ERROR_INVALID_DRIVE,
                                      ERROR_NOT_READY,         ERROR_BAD_NETPATH,    ERROR_INVALID_PARAMETER,
                                      ERROR_INVALID_NAME,      ERROR_BAD_PATHNAME};
  for (DWORD error : missing) {
    SCOPED_TRACE(error);
    // The 7 is an arbitrary start value: finding it again afterwards shows that only the type is
    // written for a missing entry.
    file_status status{file_type::none, 7};
    std::error_code ec = untouched_marker();
    // Must come directly before the call under test: other Win32 calls on this thread, even those
    // behind an allocation, may overwrite the last error.
    SetLastError(error);
    status_from_last_error(status, ec);
    EXPECT_EQ(status.type, file_type::not_found);
    EXPECT_EQ(status.permissions, 7u);
    EXPECT_EQ(ec, std::error_code());
  }
  for (DWORD error : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DIRECTORY}) {
    SCOPED_TRACE(error);
    file_status status;
    std::error_code ec;
    SetLastError(error);
    status_from_last_error(status, ec);
    EXPECT_EQ(status.type, file_type::status_error);
    EXPECT_EQ(ec, system_error_of(error));
  }
}

// A size that cannot be given is reported as the largest size_t together with an error, so a
// folder is not mistaken for an empty file.
TEST_F(WindowsMetadataTest, FileSizeOfFilesFoldersAndMissingEntries) {
  writeBytes(inFolder(L"ten"), "0123456789");
  std::error_code ec = untouched_marker();
  EXPECT_EQ(filesystem.file_size(at(L"ten"), ec), 10u);
  EXPECT_FALSE(ec);

  ASSERT_TRUE(CreateDirectoryW(inFolder(L"folder").c_str(), nullptr));
  EXPECT_EQ(filesystem.file_size(at(L"folder"), ec), static_cast<std::size_t>(-1));
  EXPECT_EQ(ec.category(), std::system_category());
  EXPECT_TRUE(ec);

  // The code still holds the folder's error here, so the next check also shows that an old error
  // is replaced.
  EXPECT_EQ(filesystem.file_size(at(L"missing"), ec), static_cast<std::size_t>(-1));
  EXPECT_EQ(ec, system_error_of(ERROR_FILE_NOT_FOUND));
}

TEST_F(WindowsMetadataTest, AFileHeldWithoutSharingGivesASharingViolation) {
  writeBytes(inFolder(L"held"), "x");
  // Share mode 0 refuses other opens for reading, writing or deleting while this handle lives,
  // even from the same process.
  HANDLE held = CreateFileW(inFolder(L"held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::error_code ec;
  EXPECT_EQ(filesystem.file_size(at(L"held"), ec), static_cast<std::size_t>(-1));
  EXPECT_EQ(ec, system_error_of(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(filesystem.remove_file(at(L"held"), ec));
  EXPECT_EQ(ec, system_error_of(ERROR_SHARING_VIOLATION));
  // The file cannot be deleted while the handle is open, so it is closed before the fixture tears
  // down.
  CloseHandle(held);
}

// A sparse file: the volume needs no room for it.
void makeSparseFile(const std::wstring& name, long long size) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // In a helper, ASSERT leaves only the helper; the calling test goes on and then fails at its own
  // checks.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // DeviceIoControl requires this pointer when no OVERLAPPED is passed, though the count is not
  // used.
  DWORD returned = 0;
  // Has to precede the extension, or the volume would reserve the full size. The result is not
  // checked: where sparse files are unsupported, SetEndOfFile needs real room and its own check
  // reports a lack of it.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = size;
  // SetEndOfFile puts the end at the current file position, so the position moves first.
  EXPECT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
  EXPECT_TRUE(SetEndOfFile(file)) << GetLastError();
  CloseHandle(file);
}

TEST_F(WindowsMetadataTest, SizesOfFourGibibytesOrMoreAreReportedAsOverflow) {
  // This is 4294967301, whose low 32 bits are 5: a size cut to 32 bits would come back as a
  // believable 5 instead of an error.
  const long long beyond = (1LL << 32) + 5;
  makeSparseFile(inFolder(L"big"), beyond);

  std::error_code ec;
  EXPECT_EQ(filesystem.file_size(at(L"big"), ec), static_cast<std::size_t>(-1));
  EXPECT_EQ(ec, generic_error_of(EOVERFLOW));

  file_handle file = filesystem.open_file(at(L"big"), "rb", ec);
  ASSERT_NE(file.stream, nullptr) << ec.message();
  // Moves off the start, so that the position check below shows stream_size restoring the position
  // on its failing path as well.
  ASSERT_TRUE(filesystem.seek_file(file, 3, ec));
  ec.clear();
  EXPECT_EQ(filesystem.stream_size(file, ec), static_cast<std::size_t>(-1));
  EXPECT_EQ(ec, generic_error_of(EOVERFLOW));
  EXPECT_EQ(_ftelli64(file.stream), 3);
  filesystem.close_file(file, ec);
}

TEST_F(WindowsMetadataTest, StreamSizeKeepsThePosition) {
  writeBytes(inFolder(L"empty"), "");
  writeBytes(inFolder(L"ten"), "0123456789");
  std::error_code ec;

  file_handle empty = filesystem.open_file(at(L"empty"), "rb", ec);
  ASSERT_NE(empty.stream, nullptr);
  // Unlike file_size, which clears the code on success, stream_size leaves it as it came in.
  ec = untouched_marker();
  EXPECT_EQ(filesystem.stream_size(empty, ec), 0u);
  EXPECT_EQ(ec, untouched_marker());
  EXPECT_EQ(_ftelli64(empty.stream), 0);
  filesystem.close_file(empty, ec);

  file_handle ten = filesystem.open_file(at(L"ten"), "rb", ec);
  ASSERT_NE(ten.stream, nullptr);
  // From position 4 of ten bytes, a read of up to 100 must return the last six. Had stream_size
  // left the position at the end, nothing would be read.
  ASSERT_TRUE(filesystem.seek_file(ten, 4, ec));
  EXPECT_EQ(filesystem.stream_size(ten, ec), 10u);
  std::string rest;
  EXPECT_TRUE(filesystem.read_file(ten, rest, 100, ec));
  EXPECT_EQ(rest, "456789");
  filesystem.close_file(ten, ec);

  // A handle that was never opened is answered with EINVAL.
  file_handle closed;
  EXPECT_EQ(filesystem.stream_size(closed, ec), static_cast<std::size_t>(-1));
  EXPECT_EQ(ec, generic_error_of(EINVAL));
}

TEST_F(WindowsMetadataTest, StreamSizeOfAStreamWithoutPositionsIsAnError) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  // The query has to fail because a pipe cannot seek, so no writer is needed.
  CloseHandle(writeEnd);
  // Ownership moves along: the descriptor takes over readEnd and the stream takes over the
  // descriptor. Closing the stream releases all three, so readEnd gets no CloseHandle of its own.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), 0);
  ASSERT_GE(descriptor, 0);
  file_handle pipe{_fdopen(descriptor, "rb")};
  ASSERT_NE(pipe.stream, nullptr);
  std::error_code ec;
  EXPECT_EQ(filesystem.stream_size(pipe, ec), static_cast<std::size_t>(-1));
  EXPECT_TRUE(ec);
  EXPECT_EQ(ec.category(), std::generic_category());
  filesystem.close_file(pipe, ec);
}

// FILETIME holds one 64-bit count of 100-nanosecond ticks as two 32-bit halves.
FILETIME fileTimeOf(unsigned long long ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

void setLastWriteTime(const std::wstring& name, unsigned long long ticks) {
  // The right to write attributes is all that SetFileTime needs.
  HANDLE file = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const FILETIME time = fileTimeOf(ticks);
  // The two null pointers leave the creation and access times as they are.
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}

// FILETIME counts from 1601-01-01 UTC. The 11644473600 seconds from there to 1970 times 10000000
// ticks give this offset.
constexpr unsigned long long ticks_at_1970 = 116444736000000000ULL;

// A stamp set through Win32 must come back moved from the 1601 epoch to the 1970 one. Success
// leaves the code alone; failure returns the epoch itself, with the Win32 error in the code.
TEST_F(WindowsMetadataTest, LastWriteTimeIsOnTheSystemClockToTheMicrosecond) {
  writeBytes(inFolder(L"file"), "x");
  setLastWriteTime(inFolder(L"file"), ticks_at_1970 + 10000015);  // 1970-01-01 00:00:01.0000015
  std::error_code ec = untouched_marker();
  const auto written = filesystem.last_write_time(at(L"file"), ec);
  EXPECT_EQ(ec, untouched_marker());
  const auto microsecondsSince1970 =
      std::chrono::duration_cast<std::chrono::microseconds>(written.time_since_epoch()).count();
  // Some Unix filesystems keep whole microseconds only; the half is dropped anyway.
  EXPECT_EQ(microsecondsSince1970, 1000001);

  ec.clear();
  EXPECT_EQ(filesystem.last_write_time(at(L"missing"), ec).time_since_epoch().count(), 0);
  EXPECT_EQ(ec, system_error_of(ERROR_FILE_NOT_FOUND));
}

// The 10413792000 seconds from 1970 to 2300 are about 1.04e19 nanoseconds, above the 9.22e18 a
// signed 64-bit count can hold. An unchecked conversion would wrap round to a wrong date.
TEST_F(WindowsMetadataTest, LastWriteTimeBeyondTheClockIsAnError) {
  writeBytes(inFolder(L"file"), "x");
  // 2300-01-01: beyond what 64 bits of nanoseconds reach (2262).
  const unsigned long long year2300 = ticks_at_1970 + 10413792000ULL * 10000000ULL;
  setLastWriteTime(inFolder(L"file"), year2300);
  // Reads the stamp back raw, because a volume may store a narrower range of times. Only if the
  // exact ticks survived does the query below say anything about last_write_time.
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(inFolder(L"file").c_str(), GetFileExInfoStandard, &data));
  if ((static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32 |
       data.ftLastWriteTime.dwLowDateTime) != year2300)
    GTEST_SKIP() << "the volume does not keep a time in 2300";
  std::error_code ec;
  EXPECT_EQ(filesystem.last_write_time(at(L"file"), ec).time_since_epoch().count(), 0);
  EXPECT_EQ(ec, generic_error_of(EOVERFLOW));
}

// Records the entries whose status space asks for.
class status_recorder : public windows_filesystem {
 public:
  std::vector<std::string> asked;
  // Relies on space calling status through the virtual function. The call is passed on, so the
  // walk still sees the real state of each entry.
  file_status status(const path& p, std::error_code& ec) override {
    asked.push_back(p.native_string());
    return windows_filesystem::status(p, ec);
  }
};

TEST_F(WindowsMetadataTest, SpaceWalksUpToTheFirstExistingFolder) {
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"a").c_str(), nullptr));
  status_recorder recorder;
  std::error_code ec = untouched_marker();
  const space_info space = recorder.space(at(L"a\\b\\c.txt"), ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_TRUE(space.valid);
  EXPECT_GT(space.capacity, 0u);
  EXPECT_GE(space.capacity, space.free);
  // Only "a" exists, so the walk asks for the file, then "a\b", then "a", and stops there without
  // going on to the parents of "a".
  const std::vector<std::string> expected = {at(L"a\\b\\c.txt").native_string(), at(L"a\\b").native_string(),
                                             at(L"a").native_string()};
  EXPECT_EQ(recorder.asked, expected);
}

// Neither "nothing\here" nor "nothing" exists, so the walk runs out of parents; the answer then
// comes from the current folder instead of an error.
TEST_F(WindowsMetadataTest, SpaceOfARelativePathOfWhichNothingExistsAsksTheCurrentFolder) {
  std::error_code ec;
  const space_info space = filesystem.space(path::from_native_string("nothing\\here"), ec);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_TRUE(space.valid);
}

TEST_F(WindowsMetadataTest, SpaceOfAMissingDriveIsAllZero) {
  std::error_code ec;
  const space_info space = filesystem.space(path::from_native_string("Q:\\x"), ec);
  EXPECT_TRUE(ec);
  EXPECT_EQ(ec.category(), std::system_category());
  EXPECT_FALSE(space.valid);
  EXPECT_EQ(space.capacity + space.free + space.available, 0u);
}

// Sets a variable for the length of a scope and puts the former state back at its end. Only the
// pointer to the name is kept, so the name must outlive the object, as a string literal does.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    // Windows limits a variable to 32767 characters with its terminator, so the value fits and the
    // returned length is that of the text alone.
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(name, old, 32768);
    had_ = length > 0;
    if (had_) old_.assign(old, length);
    SetEnvironmentVariableW(name, value.c_str());
  }
  // Passing null removes the variable, so one that was absent before is absent again.
  ~EnvironmentVariable() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

TEST_F(WindowsMetadataTest, TempDirectoryPathIsAnExistingFolderWithoutAnEmptyPart) {
  std::error_code ec = untouched_marker();
  const path temp = filesystem.temp_directory_path(ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(ec.category(), std::system_category());
  ASSERT_FALSE(temp.parts.empty());
  // GetTempPathW ends its answer with a backslash, which would leave an empty last part if it were
  // split as it stands.
  EXPECT_FALSE(temp.parts.back().empty());
  EXPECT_EQ(filesystem.status(temp, ec).type, file_type::directory);
}

TEST_F(WindowsMetadataTest, TempDirectoryPathLongerThanTheFirstBufferComesBackWhole) {
  TIDEWELL_SKIP_UNDER_WINE("GetTempPathW ignores a TMP or TEMP longer than MAX_PATH");
  // Pads the name so that the whole path comes to about 300 characters, whatever the length of the
  // test folder. The folder is not created, since GetTempPathW does not check that its answer
  // exists.
  const std::wstring longFolder = inFolder(std::wstring(300 - folder().size(), L'l'));
  // MAX_PATH is 260 with the terminating null, so 259 characters are the most a buffer of that
  // size can take.
  ASSERT_GT(longFolder.size(), 259u);
  // GetTempPathW looks at TMP before TEMP; setting both gives the same answer whichever is used.
  EnvironmentVariable tmp(L"TMP", longFolder);
  EnvironmentVariable temp(L"TEMP", longFolder);
  std::error_code ec;
  const path result = filesystem.temp_directory_path(ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(result.native_wstring(), longFolder);
}

// The current folder belongs to the whole process, so it is saved before each test and restored
// after it.
class CurrentFolderTest : public WindowsFilesystemTest {
 protected:
  void SetUp() override {
    WindowsFilesystemTest::SetUp();
    wchar_t buffer[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, buffer);
    saved_ = buffer;
  }
  void TearDown() override {
    // Has to come before the base class tears down: Windows does not delete a folder that is some
    // process's current folder.
    SetCurrentDirectoryW(saved_.c_str());
    WindowsFilesystemTest::TearDown();
  }

 private:
  std::wstring saved_;
};

TEST_F(CurrentFolderTest, SetAndReadTheCurrentFolder) {
  std::error_code ec = untouched_marker();
  EXPECT_TRUE(filesystem.set_current_path(folderPath(), ec));
  EXPECT_FALSE(ec);
  EXPECT_EQ(filesystem.current_path(ec).native_string(), folderPath().native_string());
  EXPECT_FALSE(ec);

  // A failed change must leave the current folder where the successful one put it.
  EXPECT_FALSE(filesystem.set_current_path(at(L"missing"), ec));
  EXPECT_EQ(ec, system_error_of(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(filesystem.current_path(ec).native_string(), folderPath().native_string());
}

TEST_F(CurrentFolderTest, AbsoluteResolvesAgainstTheCurrentFolder) {
  std::error_code ec;
  ASSERT_TRUE(filesystem.set_current_path(folderPath(), ec));
  EXPECT_EQ(filesystem.absolute(path::from_native_string("x\\y"), ec).native_string(),
            at(L"x\\y").native_string());
  EXPECT_FALSE(ec);
  // An empty path resolves to the current folder itself, with no separator added.
  EXPECT_EQ(filesystem.absolute(path(), ec).native_string(), folderPath().native_string());

  // With 300 characters the result is longer than MAX_PATH, so it must not be cut to a buffer of
  // that size. Nothing of this path has to exist.
  const std::string longRelative(300, 'r');
  const path full = filesystem.absolute(path::from_native_string(longRelative + "\\z"), ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(full.native_string(), folderPath().native_string() + "\\" + longRelative + "\\z");
}

TEST_F(CurrentFolderTest, CreateDirectoriesOfARelativePathStartsAtTheCurrentFolder) {
  std::error_code ec;
  ASSERT_TRUE(filesystem.set_current_path(folderPath(), ec));
  EXPECT_TRUE(filesystem.create_directories(path::from_native_string("logs\\x"), ec));
  EXPECT_FALSE(ec);
  EXPECT_EQ(filesystem.status(at(L"logs\\x"), ec).type, file_type::directory);
  // The ".." is resolved before anything is created: "a\..\b" makes only "b", and "a" must not be
  // left behind.
  EXPECT_TRUE(filesystem.create_directories(path::from_native_string("a\\..\\b"), ec));
  EXPECT_EQ(filesystem.status(at(L"b"), ec).type, file_type::directory);
  EXPECT_EQ(filesystem.status(at(L"a"), ec).type, file_type::not_found);
}

TEST_F(WindowsMetadataTest, CreateDirectoriesOnTheRealVolume) {
  std::error_code ec;
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"a").c_str(), nullptr));
  // "a" is already there, so only "b" and "c" have to be made.
  EXPECT_TRUE(filesystem.create_directories(at(L"a\\b\\c"), ec));
  EXPECT_FALSE(ec);
  EXPECT_EQ(filesystem.status(at(L"a\\b\\c"), ec).type, file_type::directory);

  // A folder that already exists counts as success and clears the code.
  ec = untouched_marker();
  EXPECT_TRUE(filesystem.create_directories(at(L"a"), ec));
  EXPECT_FALSE(ec);

  // A file in the way gives ENOTDIR and a missing drive ENOENT, both as generic codes and not as
  // Win32 ones.
  writeBytes(inFolder(L"file"), "x");
  EXPECT_FALSE(filesystem.create_directories(at(L"file\\b"), ec));
  EXPECT_EQ(ec, generic_error_of(ENOTDIR));
  EXPECT_FALSE(fileExists(inFolder(L"file\\b")));

  EXPECT_FALSE(filesystem.create_directories(path::from_native_string("Q:\\x"), ec));
  EXPECT_EQ(ec, generic_error_of(ENOENT));
}

}  // namespace
}  // namespace quarvel::filesystem::test
