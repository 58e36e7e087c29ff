/*
 * Checks what reaches the disk through the file log: lines held before initFileLogging come first,
 * then later ones, with CRLF endings. The tests write through the global logSystem, point it at a
 * file in a temporary folder and look at the raw bytes. Because the log system is shared by the
 * process, the fixture resets it before and after each test.
 */
#include "logging/FileLog.h"

#include "filesystem/path.h"
#include "filesystem/windows_filesystem.h"
#include "logging/LogLine.h"
#include "logging/LogSystem.h"
#include "recording_sink.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <string>

namespace tidewell::test {
namespace {

using quarvel::filesystem::path;

class FileLogTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    resetLogSystem();
  }
  // The log file is closed before the folder goes.
  void TearDown() override {
    resetLogSystem();
    TempFolderTest::TearDown();
  }

  static path pathOf(const std::wstring& native) { return path::from_native_wstring(native); }

  quarvel::filesystem::windows_filesystem fs;
};

// Replaces the seven-decimal UTC time after "[Info: " with "<time>", after
// checking its shape, so the rest of the bytes can be compared whole.
std::string maskTime(const std::string& bytes, std::size_t at) {
  static const char shape[] = "dddd-dd-dd dd:dd:dd.ddddddd";
  // 27 characters; sizeof also counts the terminator, which is not part of the time.
  const std::size_t length = sizeof(shape) - 1;
  // A text that is too short or has another shape comes back unchanged, so the caller's comparison
  // fails and shows the real bytes.
  if (bytes.size() < at + length) return bytes;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = bytes[at + i];
    // A 'd' in the shape stands for any digit; other characters must match as they are.
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return bytes;
  }
  return bytes.substr(0, at) + "<time>" + bytes.substr(at + length);
}

TEST_F(FileLogTest, TruncatesThenWritesHeldLinesFirstEachEndingInCrLf) {
  const std::wstring file = inFolder(L"updateLog.txt");
  writeBytes(file, "an earlier run\r\n");
  logging::logSystem->write("held one");
  logging::logSystem->write("held two");

  // With append off the earlier run's text goes, and both held lines are in the file when the call
  // returns.
  initFileLogging(fs, pathOf(file), false);
  EXPECT_EQ(readBytes(file), "held one\r\nheld two\r\n");

  logging::logSystem->write("");
  // The inner line feed becomes CRLF too, so this one record fills two lines; the empty record
  // before it is a bare CRLF.
  logging::logSystem->write("two\nlines");
  { LogLine(LogLevel::Info, "C:\\src\\updater.cpp", 12).stream << "caf\xC3\xA9 \xE2\x82\xAC"; }
  // Every record is in the file as soon as it is written: read while open.
  const std::string bytes = readBytes(file);
  const std::string expectedStart = "held one\r\nheld two\r\n\r\ntwo\r\nlines\r\n";
  ASSERT_EQ(bytes.compare(0, expectedStart.size(), expectedStart), 0) << bytes;
  // The time starts at index 7, after "[Info: ". The source path is cut down to updater.cpp in the
  // expected line.
  EXPECT_EQ(maskTime(bytes.substr(expectedStart.size()), 7),
            "[Info: <time>: updater.cpp(12)] caf\xC3\xA9 \xE2\x82\xAC\r\n");
}

TEST_F(FileLogTest, AppendKeepsTheEarlierContentAndAddsTheHeldLines) {
  const std::wstring file = inFolder(L"updateLog.txt");
  writeBytes(file, "an earlier run\r\n");
  logging::logSystem->write("held");

  initFileLogging(fs, pathOf(file), true);
  logging::logSystem->write("later");

  EXPECT_EQ(readBytes(file), "an earlier run\r\nheld\r\nlater\r\n");
}

TEST_F(FileLogTest, CreatesMissingFoldersIncludingNamesOutsideAscii) {
  const struct {
    const wchar_t* folder;
  } cases[] = {{L"one\\two\\three"}, {L"caf\u00e9-\u65e5\u672c-\u0416"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&row - cases));
    // Both cases share one test body, so the log must be reset by hand to hold lines again for the
    // second.
    resetLogSystem();
    const std::wstring file = inFolder(row.folder) + L"\\updateLog.txt";
    logging::logSystem->write("held");
    initFileLogging(fs, pathOf(file), false);
    logging::logSystem->write("later");
    ASSERT_TRUE(fileExists(file));
    EXPECT_EQ(readBytes(file), "held\r\nlater\r\n");
  }
}

TEST_F(FileLogTest, FolderThatCannotBeCreatedLeavesTheRunGoingWithoutALog) {
  // An existing file stands where a folder of the path would have to be.
  const std::wstring blocker = inFolder(L"blocker");
  writeBytes(blocker, "not a folder");
  const std::wstring file = blocker + L"\\logs\\updateLog.txt";
  logging::logSystem->write("held");

  initFileLogging(fs, pathOf(file), false);
  { LogLine(LogLevel::Error, "f.cpp", 1).stream << "lost"; }
  logging::logSystem->write("lost too");

  EXPECT_FALSE(fileExists(file));
  EXPECT_EQ(readBytes(blocker), "not a folder");
  // The held lines are let go even though no file took them.
  EXPECT_TRUE(logging::earlyLines.empty());
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder() + L"\\*").c_str(), &entry);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  int entries = 0;
  do {
    const std::wstring name = entry.cFileName;
    // Skips the two entries that a folder listing has for itself and its parent.
    if (name != L"." && name != L"..") ++entries;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  EXPECT_EQ(entries, 1) << "only the blocking file";
}

TEST_F(FileLogTest, OtherProcessesMayReadAndWriteTheOpenLog) {
  const std::wstring file = inFolder(L"updateLog.txt");
  initFileLogging(fs, pathOf(file), false);
  logging::logSystem->write("line");

  // Asks for write access while the log is open, which works only if the log was opened with both
  // read and write sharing; this handle must share writing in turn, since the log already has it.
  HANDLE other = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  char buffer[16] = {};
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(other, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "line\r\n");
  CloseHandle(other);
}

TEST_F(FileLogTest, SecondCallSwitchesToTheNewFileAndReplaysNothing) {
  const std::wstring first = inFolder(L"first.txt");
  const std::wstring second = inFolder(L"second.txt");
  logging::logSystem->write("held");
  initFileLogging(fs, pathOf(first), false);
  logging::logSystem->write("to first");
  initFileLogging(fs, pathOf(second), false);
  logging::logSystem->write("to second");

  // The held line belongs to the first file alone; the second starts with what was written after
  // its own call.
  EXPECT_EQ(readBytes(first), "held\r\nto first\r\n");
  EXPECT_EQ(readBytes(second), "to second\r\n");
  // Both copies of the first sink are gone, so the first file is closed.
  EXPECT_TRUE(DeleteFileW(first.c_str())) << "error " << GetLastError();
}

}  // namespace
}  // namespace tidewell::test
