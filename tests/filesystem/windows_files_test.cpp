// Open files, changes to the volume, the writability probe and the copy, over
// real Win32 and run-time calls.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "windows_fixture.h"

namespace quarvel::filesystem::test {
namespace {

using WindowsFilesTest = WindowsFilesystemTest;

// Wine maps Z: to the Unix root, so this is /dev/full: every write that
// reaches it fails with ENOSPC.
const path full_disk = path::from_native_string("Z:\\dev\\full");

// Opening the device succeeds even though writes to it fail, so a successful open is enough to
// show that it is there. Nothing is written, which lets the close pass quietly. Elsewhere the open
// fails and the tests that need a full disk are skipped.
bool fullDiskAvailable() {
  std::FILE* probe = _wfopen(L"Z:\\dev\\full", L"wb");
  if (probe == nullptr) return false;
  std::fclose(probe);
  return true;
}

TEST_F(WindowsFilesTest, OpenFileReportsRunTimeErrors) {
  std::error_code ec;
  // Opening goes through the C run-time, so errors are errno values in the generic category,
  // unlike the Win32 codes that the folder operations report.
  file_handle missing = filesystem.open_file(at(L"missing"), "rb", ec);
  EXPECT_EQ(missing.stream, nullptr);
  EXPECT_EQ(ec, generic_error_of(ENOENT));

  // The name alone fills up 260 characters and the separator comes on top: a folder of 40 gives a
  // name of 220 and a path of 261. MAX_PATH is 260 including the terminator, so this is too long.
  // The subtraction is unsigned and needs a folder path of at most 260 characters.
  const std::wstring longName(260 - folder().size(), L'n');
  ASSERT_GE(inFolder(longName).size(), 260u);
  file_handle tooLong = filesystem.open_file(at(longName), "rb", ec);
  EXPECT_EQ(tooLong.stream, nullptr);
  EXPECT_EQ(ec, generic_error_of(ENAMETOOLONG));

  file_handle noMode = filesystem.open_file(at(L"x"), nullptr, ec);
  EXPECT_EQ(noMode.stream, nullptr);
  EXPECT_EQ(ec, generic_error_of(EINVAL));
}

TEST_F(WindowsFilesTest, CloseNullsTheHandleAndASecondCloseDoesNothing) {
  std::error_code ec = untouched_marker();
  file_handle file = filesystem.open_file(at(L"new"), "wb", ec);
  ASSERT_NE(file.stream, nullptr);
  EXPECT_FALSE(ec);
  EXPECT_TRUE(filesystem.close_file(file, ec));
  EXPECT_EQ(file.stream, nullptr);
  // With the handle already null, close_file reports success and leaves the code alone, so a
  // caller may close again on a cleanup path without losing an earlier error.
  ec = untouched_marker();
  EXPECT_TRUE(filesystem.close_file(file, ec));
  EXPECT_EQ(ec, untouched_marker());
}

TEST_F(WindowsFilesTest, ReadFileGivesWhatIsThere) {
  writeBytes(inFolder(L"ten"), "0123456789");
  struct row {
    std::size_t count;
    std::string expected;
  };
  // Reading past the end is no error: asking for 100 of the 10 bytes succeeds and the buffer
  // shrinks to 10. The old content is replaced in every row, even when 0 bytes are asked for.
  for (const row& r : std::vector<row>{{100, "0123456789"}, {4, "0123"}, {0, ""}, {10, "0123456789"}}) {
    SCOPED_TRACE(r.count);
    std::error_code ec;
    file_handle file = filesystem.open_file(at(L"ten"), "rb", ec);
    ASSERT_NE(file.stream, nullptr);
    // A successful read does not clear the code, it leaves it as it was. Callers have to go by the
    // return value, not by the code.
    ec = untouched_marker();
    std::string buffer = "old";
    EXPECT_TRUE(filesystem.read_file(file, buffer, r.count, ec));
    EXPECT_EQ(buffer, r.expected);
    EXPECT_EQ(ec, untouched_marker());
    filesystem.close_file(file, ec);
  }
}

TEST_F(WindowsFilesTest, StreamOperationsOnANullHandle) {
  file_handle closed;
  std::error_code ec = untouched_marker();
  std::string buffer;
  EXPECT_FALSE(filesystem.read_file(closed, buffer, 7, ec));
  EXPECT_EQ(ec, generic_error_of(EINVAL));
  // The buffer has been resized to the requested count although nothing was read, so its size says
  // nothing after a failed read.
  EXPECT_EQ(buffer.size(), 7u);

  ec = untouched_marker();
  // Writing nothing succeeds before the handle is looked at. One byte is enough to make the null
  // handle an error.
  EXPECT_TRUE(filesystem.write_file(closed, "x", 0, ec));
  EXPECT_EQ(ec, untouched_marker());
  EXPECT_FALSE(filesystem.write_file(closed, "x", 1, ec));
  EXPECT_EQ(ec, generic_error_of(EINVAL));

  ec.clear();
  EXPECT_FALSE(filesystem.seek_file(closed, 0, ec));
  EXPECT_EQ(ec, generic_error_of(EINVAL));
}

TEST_F(WindowsFilesTest, WriteSeekAndReadBack) {
  std::error_code ec;
  file_handle file = filesystem.open_file(at(L"data"), "w+b", ec);
  ASSERT_NE(file.stream, nullptr);
  ec = untouched_marker();
  EXPECT_TRUE(filesystem.write_file(file, "hello world", 11, ec));
  // A stream open for update needs a seek or flush between writing and reading. Offset 6 skips
  // "hello " and leaves the five bytes of "world".
  EXPECT_TRUE(filesystem.seek_file(file, 6, ec));
  std::string buffer;
  EXPECT_TRUE(filesystem.read_file(file, buffer, 5, ec));
  EXPECT_EQ(buffer, "world");
  EXPECT_EQ(ec, untouched_marker());
  EXPECT_TRUE(filesystem.close_file(file, ec));
  EXPECT_EQ(readBytes(inFolder(L"data")), "hello world");
}

TEST_F(WindowsFilesTest, AFullDiskIsReportedByWriteAndByClose) {
  if (!fullDiskAvailable()) GTEST_SKIP() << "no Z:\\dev\\full on this system";
  std::error_code ec;

  // A write smaller than the stream's buffer succeeds; the loss shows at close.
  file_handle small = filesystem.open_file(full_disk, "wb", ec);
  ASSERT_NE(small.stream, nullptr) << ec.message();
  EXPECT_TRUE(filesystem.write_file(small, "x", 1, ec));
  EXPECT_FALSE(filesystem.close_file(small, ec));
  // The handle is nulled even when closing fails, because the run-time's stream is gone either way
  // and must not be closed twice.
  EXPECT_EQ(small.stream, nullptr);
  EXPECT_EQ(ec, generic_error_of(ENOSPC));

  file_handle large = filesystem.open_file(full_disk, "wb", ec);
  ASSERT_NE(large.stream, nullptr);
  // 65536 bytes do not fit in the stream's buffer, so here the write itself reaches the device and
  // fails.
  const std::string block(1 << 16, 'b');
  // Drops the ENOSPC left by the first half, which would otherwise satisfy the check below without
  // the write reporting anything.
  ec.clear();
  EXPECT_FALSE(filesystem.write_file(large, block.data(), block.size(), ec));
  EXPECT_EQ(ec, generic_error_of(ENOSPC));
  // The code of this close does not matter. It gets a variable of its own and serves only to
  // release the stream.
  std::error_code ignored;
  filesystem.close_file(large, ignored);
}

TEST_F(WindowsFilesTest, CreateSizedFileHasExactlyTheSize) {
  writeBytes(inFolder(L"old"), "old content that is longer");
  struct row {
    const wchar_t* name;
    std::size_t size;
  };
  // "old" starts with 26 bytes and must end as 3 zero bytes, so earlier content is neither kept
  // nor left behind the new end. Size 0 still has to create the file, and 70000 is more than 65536
  // bytes.
  for (const row& r : std::vector<row>{{L"five", 5}, {L"empty", 0}, {L"old", 3}, {L"larger", 70000}}) {
    SCOPED_TRACE(testing::Message() << r.size);
    std::error_code ec = untouched_marker();
    EXPECT_TRUE(filesystem.create_sized_file(at(r.name), r.size, ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(readBytes(inFolder(r.name)), std::string(r.size, '\0'));
  }
}

TEST_F(WindowsFilesTest, CreateSizedFileOnAFullDiskFails) {
  if (!fullDiskAvailable()) GTEST_SKIP() << "no Z:\\dev\\full on this system";
  std::error_code ec;
  EXPECT_FALSE(filesystem.create_sized_file(full_disk, 1, ec));
  EXPECT_EQ(ec, generic_error_of(ENOSPC));
}

// Success means only that the name is taken: a plain file there is accepted as well. A caller that
// needs a folder has to check the type itself.
TEST_F(WindowsFilesTest, CreateDirectoryAcceptsAnyExistingEntry) {
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"folder").c_str(), nullptr));
  writeBytes(inFolder(L"file"), "x");
  for (const wchar_t* name : {L"new", L"folder", L"file"}) {
    SCOPED_TRACE(testing::Message() << name);
    std::error_code ec = untouched_marker();
    EXPECT_TRUE(filesystem.create_directory(at(name), ec));
    EXPECT_FALSE(ec);
    // The check above looks at the value alone. This one shows that the code was really assigned,
    // as a zero in the system category.
    EXPECT_EQ(ec.category(), std::system_category());
  }
  std::error_code ec;
  // Only the last part is created. A missing parent is an error and is not made on the way.
  EXPECT_FALSE(filesystem.create_directory(at(L"missing\\x"), ec));
  EXPECT_EQ(ec, system_error_of(ERROR_PATH_NOT_FOUND));
}

TEST_F(WindowsFilesTest, RemoveDirectory) {
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"empty").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"full").c_str(), nullptr));
  writeBytes(inFolder(L"full\\x"), "x");
  writeBytes(inFolder(L"file"), "x");
  std::error_code ec = untouched_marker();

  // A folder that is already gone counts as removed, and the code is cleared. A folder with
  // content or a plain file is refused and stays.
  EXPECT_TRUE(filesystem.remove_directory(at(L"missing"), ec));
  EXPECT_FALSE(ec);
  EXPECT_TRUE(filesystem.remove_directory(at(L"empty"), ec));
  EXPECT_FALSE(ec);
  EXPECT_FALSE(fileExists(inFolder(L"empty")));

  EXPECT_FALSE(filesystem.remove_directory(at(L"full"), ec));
  EXPECT_EQ(ec, system_error_of(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(filesystem.remove_directory(at(L"file"), ec));
  // For a plain file the test fixes only that some Win32 error is reported, not which one.
  EXPECT_EQ(ec.category(), std::system_category());
  EXPECT_TRUE(ec);
  EXPECT_TRUE(fileExists(inFolder(L"file")));
}

TEST_F(WindowsFilesTest, RenameReplacesTheTarget) {
  writeBytes(inFolder(L"from"), "new");
  writeBytes(inFolder(L"to"), "old");
  std::error_code ec = untouched_marker();
  EXPECT_TRUE(filesystem.rename(at(L"from"), at(L"to"), ec));
  EXPECT_FALSE(ec);
  EXPECT_EQ(readBytes(inFolder(L"to")), "new");
  EXPECT_FALSE(fileExists(inFolder(L"from")));

  // The first rename took the source away, so the same call now fails, and the target it replaced
  // is not touched.
  EXPECT_FALSE(filesystem.rename(at(L"from"), at(L"to"), ec));
  EXPECT_EQ(ec, system_error_of(ERROR_FILE_NOT_FOUND));
}

TEST_F(WindowsFilesTest, RenameNeverCopiesToAnotherVolume) {
  // Under Wine Z:\dev\shm is a memory filesystem, another device than the
  // prefix's drive C.
  if (GetFileAttributesW(L"Z:\\dev\\shm") == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no Z:\\dev\\shm on this system";
  writeBytes(inFolder(L"from"), "data");
  // Takes the last part of the test folder's path as the file name, so C:\tmp\abc gives
  // Z:\dev\shm\abc.
  const std::wstring elsewhere = L"Z:\\dev\\shm\\" + folder().substr(folder().rfind(L'\\') + 1);
  std::error_code ec;
  const bool moved = filesystem.rename(at(L"from"), path::from_native_wstring(elsewhere), ec);
  // Cleans up before the checks, since a file that did get moved lies outside the test folder.
  if (moved) DeleteFileW(elsewhere.c_str());
  EXPECT_FALSE(moved);
  EXPECT_EQ(ec, system_error_of(ERROR_NOT_SAME_DEVICE));
  EXPECT_EQ(readBytes(inFolder(L"from")), "data");
}

TEST_F(WindowsFilesTest, RemoveFile) {
  writeBytes(inFolder(L"file"), "x");
  std::error_code ec = untouched_marker();
  EXPECT_TRUE(filesystem.remove_file(at(L"file"), ec));
  EXPECT_FALSE(ec);
  EXPECT_FALSE(fileExists(inFolder(L"file")));
  EXPECT_FALSE(filesystem.remove_file(at(L"file"), ec));
  EXPECT_EQ(ec, system_error_of(ERROR_FILE_NOT_FOUND));
}

TEST_F(WindowsFilesTest, RemoveIfExistsOnTheRealVolume) {
  writeBytes(inFolder(L"file"), "x");
  std::error_code ec = untouched_marker();
  // The one difference from remove_file: a missing file is a success here, with the code cleared,
  // and not ERROR_FILE_NOT_FOUND.
  EXPECT_TRUE(filesystem.remove_if_exists(at(L"missing"), ec));
  EXPECT_FALSE(ec);
  EXPECT_TRUE(filesystem.remove_if_exists(at(L"file"), ec));
  EXPECT_FALSE(fileExists(inFolder(L"file")));
}

TEST_F(WindowsFilesTest, IsWritable) {
  writeBytes(inFolder(L"writable"), "x");
  writeBytes(inFolder(L"read-only"), "x");
  ASSERT_TRUE(SetFileAttributesW(inFolder(L"read-only").c_str(), FILE_ATTRIBUTE_READONLY));
  struct row {
    const wchar_t* name;
    bool writable;
    std::error_code error;
  };
  // The empty name stands for the test folder itself. A missing entry is reported as EIO, not as
  // ENOENT, and success compares equal to a default code, so the marker must have been cleared.
  const std::vector<row> rows = {
      {L"", true, {}},
      {L"writable", true, {}},
      {L"read-only", false, generic_error_of(EACCES)},
      {L"missing", false, generic_error_of(EIO)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.name);
    const path entry = *r.name ? at(r.name) : folderPath();
    std::error_code ec = untouched_marker();
    EXPECT_EQ(filesystem.is_writable(entry, ec), r.writable);
    EXPECT_EQ(ec, r.error);
    // A folder is probed by making a file of this name in it, which must be gone again whatever
    // the answer was.
    EXPECT_FALSE(fileExists(inFolder(L".is_writable_check")));
  }
  // DeleteFileW refuses a file with the read-only attribute, so it has to be taken off before the
  // folder can be emptied.
  SetFileAttributesW(inFolder(L"read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The real implementation with one of its steps made to fail.
class failing_filesystem : public windows_filesystem {
 public:
  // Each hook is asked before the real step and returns true to make that step fail, setting the
  // code itself if it wants one. An empty hook leaves the step as it is.
  std::function<bool(file_handle&, std::error_code&)> fail_write;
  std::function<bool(file_handle&, std::error_code&)> fail_read;
  std::function<bool(file_handle&, std::error_code&)> fail_close;
  // Unlike the others this hook supplies a stream. Returning a null one means "not this file", and
  // the real open follows.
  std::function<file_handle(const path&, const char*, std::error_code&)> open_instead;

  file_handle open_file(const path& p, const char* mode, std::error_code& ec) override {
    if (open_instead) {
      file_handle replaced = open_instead(p, mode, ec);
      if (replaced.stream != nullptr) return replaced;
    }
    return windows_filesystem::open_file(p, mode, ec);
  }
  // An injected failure returns before the real read, so neither the buffer nor the position in
  // the file changes.
  bool read_file(file_handle& file, std::string& buffer, std::size_t count, std::error_code& ec) override {
    if (fail_read && fail_read(file, ec)) return false;
    return windows_filesystem::read_file(file, buffer, count, ec);
  }
  bool write_file(file_handle& file, const void* data, std::size_t size, std::error_code& ec) override {
    if (fail_write && fail_write(file, ec)) return false;
    return windows_filesystem::write_file(file, data, size, ec);
  }
  bool close_file(file_handle& file, std::error_code& ec) override {
    // The stream is really closed even when failure is injected. Otherwise it would leak, and
    // Windows would not let the still open file be deleted. The separate code keeps the injected
    // error from being overwritten.
    if (fail_close && fail_close(file, ec)) {
      std::error_code ignored;
      windows_filesystem::close_file(file, ignored);
      return false;
    }
    return windows_filesystem::close_file(file, ec);
  }
};

// Fails the nth call, setting error (or leaving the code alone when error is
// empty, as a careless implementation might).
std::function<bool(file_handle&, std::error_code&)> failOnCall(int nth, std::error_code error) {
  // Copying a std::function copies the lambda in it, so a plain counter would be counted
  // separately in each copy. The shared one counts across all of them.
  auto calls = std::make_shared<int>(0);
  return [calls, nth, error](file_handle&, std::error_code& ec) {
    // Only the nth call fails: with nth 2 the calls see 1, 2 and 3, and just the second returns
    // true. Later calls run normally, so cleanup after the failure is not disturbed.
    if (++*calls != nth) return false;
    if (error) ec = error;
    return true;
  };
}

TEST_F(WindowsFilesTest, IsWritableReportsAProbeThatCannotBeClosed) {
  failing_filesystem failing;
  // The probe is written and closed through the virtual functions, so the override is reached from
  // inside is_writable. A failed close has to turn the answer to false, as buffered data may be
  // lost only then.
  failing.fail_close = failOnCall(1, generic_error_of(ENOSPC));
  std::error_code ec;
  EXPECT_FALSE(failing.is_writable(folderPath(), ec));
  EXPECT_EQ(ec, generic_error_of(ENOSPC));
  EXPECT_FALSE(fileExists(inFolder(L".is_writable_check")));
}

class CopyFileTest : public WindowsFilesystemTest {
 protected:
  // 251 is prime, so the pattern runs through all 251 values before it repeats: 0, 7, 14 and so
  // on, with index 36 giving 252 % 251 = 1. Block sizes that are powers of two never line up with
  // that period, so a chunk that is lost, doubled or swapped changes the bytes.
  std::string sourceBytes() const {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7 % 251);
    return bytes;
  }
};

TEST_F(CopyFileTest, CopiesThroughATemporaryFile) {
  struct row {
    const char* name;
    std::string source;
    bool targetExists;
  };
  const std::vector<row> rows = {
      {"empty source", "", false},
      {"several chunks", sourceBytes(), false},
      {"replaces the target", "new", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    writeBytes(inFolder(L"source"), r.source);
    if (r.targetExists) writeBytes(inFolder(L"target"), "old and longer");
    std::error_code ec = untouched_marker();
    EXPECT_TRUE(filesystem.copy_file(at(L"source"), at(L"target"), 0, ec));
    EXPECT_FALSE(ec);
    EXPECT_EQ(readBytes(inFolder(L"target")), r.source);
    EXPECT_EQ(readBytes(inFolder(L"source")), r.source);
    EXPECT_FALSE(fileExists(inFolder(L"target.tmp")));
    // Removes the target so that the next row starts without one unless it asks for it.
    DeleteFileW(inFolder(L"target").c_str());
  }
}

// The source has to be opened before the temporary file is created. The other order would leave an
// empty target.tmp behind.
TEST_F(CopyFileTest, AMissingSourceMakesNoTemporaryFile) {
  std::error_code ec;
  EXPECT_FALSE(filesystem.copy_file(at(L"missing"), at(L"target"), 0, ec));
  EXPECT_EQ(ec, generic_error_of(ENOENT));
  EXPECT_FALSE(fileExists(inFolder(L"target.tmp")));
  EXPECT_FALSE(fileExists(inFolder(L"target")));
}

TEST_F(CopyFileTest, AFailurePartWayLeavesTheTargetAsItWas) {
  struct row {
    const char* name;
    std::function<void(failing_filesystem&)> inject;
    std::error_code expected;
  };
  const std::error_code ioError = generic_error_of(EIO);
  // Failing on the second call lets one chunk through first, so a partly written temporary file
  // exists and has to be removed. Rows with an empty code check that copy_file reports EIO itself
  // when a step fails without saying why.
  const std::vector<row> rows = {
      {"second read fails", [](failing_filesystem& f) { f.fail_read = failOnCall(2, generic_error_of(EIO)); },
       ioError},
      {"second write fails", [](failing_filesystem& f) { f.fail_write = failOnCall(2, generic_error_of(ENOSPC)); },
       generic_error_of(ENOSPC)},
      {"write fails and leaves the code alone", [](failing_filesystem& f) { f.fail_write = failOnCall(1, {}); },
       ioError},
      {"read fails and leaves the code alone", [](failing_filesystem& f) { f.fail_read = failOnCall(1, {}); },
       ioError},
      {"closing the temporary file fails",
       // The source is closed first, the temporary file second.
       [](failing_filesystem& f) { f.fail_close = failOnCall(2, generic_error_of(ENOSPC)); },
       generic_error_of(ENOSPC)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // All three files are written anew for each row. The target must keep "old", and the stale
    // temporary must be gone too, since the copy takes over that name.
    writeBytes(inFolder(L"source"), sourceBytes());
    writeBytes(inFolder(L"target"), "old");
    writeBytes(inFolder(L"target.tmp"), "stale temporary");
    failing_filesystem failing;
    r.inject(failing);
    std::error_code ec;
    EXPECT_FALSE(failing.copy_file(at(L"source"), at(L"target"), 0, ec));
    EXPECT_EQ(ec, r.expected);
    EXPECT_EQ(readBytes(inFolder(L"target")), "old");
    EXPECT_FALSE(fileExists(inFolder(L"target.tmp")));
  }
}

TEST_F(CopyFileTest, AFullDiskUnderTheTemporaryFileIsReported) {
  if (!fullDiskAvailable()) GTEST_SKIP() << "no Z:\\dev\\full on this system";
  // These few bytes stay in the stream's buffer, so the writes succeed and the full disk shows
  // only when the temporary file is closed. The copy must check that close before it replaces the
  // target.
  writeBytes(inFolder(L"source"), "small enough to sit in the stream's buffer");
  writeBytes(inFolder(L"target"), "old");
  failing_filesystem failing;
  // Only the temporary file is sent to the full device. For the source the lambda returns a null
  // stream, which makes the override open the real file.
  failing.open_instead = [this, &failing](const path& p, const char* mode, std::error_code& ec) {
    if (p.native_string() != at(L"target.tmp").native_string()) return file_handle();
    // The qualified name calls the real open directly instead of going back through the override
    // that runs this lambda.
    return failing.windows_filesystem::open_file(full_disk, mode, ec);
  };
  std::error_code ec;
  EXPECT_FALSE(failing.copy_file(at(L"source"), at(L"target"), 0, ec));
  EXPECT_EQ(ec, generic_error_of(ENOSPC));
  EXPECT_EQ(readBytes(inFolder(L"target")), "old");
}

TEST_F(CopyFileTest, ASourceNamedLikeTheTemporaryFileIsNotLost) {
  const std::string bytes = sourceBytes();
  // Copying to "x" would use "x.tmp" as its temporary name, which is the source itself. The second
  // spelling names the same file because Win32 ignores case.
  for (const wchar_t* sourceName : {L"x.tmp", L"X.TMP"}) {
    SCOPED_TRACE(testing::Message() << sourceName);
    writeBytes(inFolder(sourceName), bytes);
    std::error_code ec;
    EXPECT_TRUE(filesystem.copy_file(at(sourceName), at(L"x"), 0, ec)) << ec.message();
    EXPECT_EQ(readBytes(inFolder(L"x")), bytes);
    EXPECT_EQ(readBytes(inFolder(sourceName)), bytes);
    DeleteFileW(inFolder(L"x").c_str());
    // The source has to go as well: creating X.TMP over an existing x.tmp would keep the old
    // spelling and test the first row twice.
    DeleteFileW(inFolder(sourceName).c_str());
  }
}

TEST_F(CopyFileTest, ARelativeSourceNamedLikeTheTemporaryFileIsNotLost) {
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  // The bare name "x.tmp" matches the absolute temporary path only after it is resolved against
  // the current folder. That folder is shared by the whole process, so it is put back before any
  // of the checks below.
  ASSERT_TRUE(SetCurrentDirectoryW(folder().c_str()));
  writeBytes(inFolder(L"x.tmp"), "payload");
  std::error_code ec;
  EXPECT_TRUE(filesystem.copy_file(path::from_native_string("x.tmp"), at(L"x"), 0, ec)) << ec.message();
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(readBytes(inFolder(L"x")), "payload");
  EXPECT_EQ(readBytes(inFolder(L"x.tmp")), "payload");
}

// The target's temporary name spelled so that no comparison of names sees
// the source in it: the copy must not open the source for writing. It may
// copy or fail, but the source keeps all its bytes.
class CopyFromTheTemporaryNameTest : public CopyFileTest {
 protected:
  // Copies from a second spelling of source to targetName, whose temporary name is source itself.
  // The two assertions first make sure that the spelling differs and reaches the same bytes, or
  // the test would prove nothing. A failed assertion leaves only this helper.
  void copySpelledSource(const std::wstring& source, const std::wstring& spelled, const std::wstring& targetName) {
    ASSERT_NE(spelled, source);
    ASSERT_EQ(readBytes(spelled), bytes) << "the spelling must reach the source";
    std::error_code ec;
    const bool copied = filesystem.copy_file(path::from_native_wstring(spelled), at(targetName), 0, ec);
    // Compares sizes first, so a truncated source is reported in a short message that also says
    // what copy_file returned.
    EXPECT_EQ(readBytes(source).size(), bytes.size()) << "the source lost data; copy_file returned " << copied;
    EXPECT_EQ(readBytes(source), bytes);
    if (copied) {
      EXPECT_FALSE(ec);
      EXPECT_EQ(readBytes(inFolder(targetName)), bytes);
    } else {
      // A refusal must be a complete one: an error code is set and no target has appeared.
      EXPECT_TRUE(ec);
      EXPECT_FALSE(fileExists(inFolder(targetName)));
    }
  }

  // Base classes are built before members, so sourceBytes can be called here. 70000 bytes are more
  // than 65536.
  const std::string bytes = sourceBytes().substr(0, 70000);
};

TEST_F(CopyFromTheTemporaryNameTest, NonAsciiNameInOtherCapitals) {
  const std::wstring source = inFolder(L"\u00C4\u00D6\u00DC.tmp");
  writeBytes(source, bytes);
  // Ä, Ö and Ü against ä, ö and ü, U+00C4 against U+00E4 for example. The volume treats them as
  // one name, but a comparison that folds only A to Z does not.
  copySpelledSource(source, inFolder(L"\u00E4\u00F6\u00FC.tmp"), L"\u00C4\u00D6\u00DC");
}

TEST_F(CopyFromTheTemporaryNameTest, ShortName) {
  const std::wstring source = inFolder(L"a rather long name.tmp");
  writeBytes(source, bytes);
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetShortPathNameW(source.c_str(), buffer, MAX_PATH);
  // Success returns the length without the terminator, while a buffer that is too small gives the
  // size needed, hence the upper bound. Getting the same path back means that there is no short
  // name to test with.
  if (length == 0 || length >= MAX_PATH || std::wstring(buffer, length) == source)
    GTEST_SKIP() << "this volume gives the file no 8.3 short name";
  copySpelledSource(source, std::wstring(buffer, length), L"a rather long name");
}

TEST_F(CopyFromTheTemporaryNameTest, AnotherDriveLetter) {
  // Wine's Z: maps the Unix root, so the folder is also Z: and its Unix path.
  using UnixNameFunction = char*(__cdecl*)(const wchar_t*);
  // Wine's kernel32 exports this function and Windows' does not, so a null pointer also tells that
  // the test is not running under Wine.
  const auto unixName = reinterpret_cast<UnixNameFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) GTEST_SKIP() << "not under Wine: no drive known to map the same folder";
  const std::wstring source = inFolder(L"x.tmp");
  writeBytes(source, bytes);
  char* name = unixName(source.c_str());
  ASSERT_NE(name, nullptr);
  std::wstring throughZ = L"Z:";
  for (const char* c = name; *c != '\0'; ++c) throughZ += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  // The name was allocated on the process heap by Wine and belongs to the caller.
  HeapFree(GetProcessHeap(), 0, name);
  copySpelledSource(source, throughZ, L"x");
}

TEST_F(CopyFileTest, AnEarlierTemporaryFileIsReplaced) {
  writeBytes(inFolder(L"source"), "fresh");
  // The leftover is longer than the 5 bytes of "fresh", so its tail would show up in the target if
  // the temporary file were not emptied on opening.
  writeBytes(inFolder(L"target.tmp"), "stale temporary, longer than the source");
  std::error_code ec;
  EXPECT_TRUE(filesystem.copy_file(at(L"source"), at(L"target"), 0, ec)) << ec.message();
  EXPECT_EQ(readBytes(inFolder(L"target")), "fresh");
  EXPECT_FALSE(fileExists(inFolder(L"target.tmp")));
}

}  // namespace
}  // namespace quarvel::filesystem::test
