/*
 * Checks the text and the lifetime of single log lines: a line gathers text in its stream and
 * passes the result to the log system's sink when it is destroyed. That is why the tests make
 * their lines in inner blocks, so the destructor has run before the recorder is examined. The
 * fixture points the process-wide log system at the recorder. The helpers ahead of it either cut
 * the changing time out of a line, so the rest can be compared whole, or turn that time into ticks
 * that can be compared with the clock.
 */
#include "logging/LogLine.h"

#include "logging/LogSystem.h"
#include "recording_sink.h"

#include <date/date.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tidewell::test {
namespace {

using Lines = std::vector<std::string>;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// "YYYY-MM-DD HH:MM:SS.fffffff"
constexpr std::size_t timeLength = 27;

// Compares character by character with a pattern in which 'd' stands for a digit. Ranges are not
// checked, so month 99 passes. The length test comes first because the loop indexes text up to
// timeLength.
bool hasTimeShape(const std::string& text) {
  static const char shape[] = "dddd-dd-dd dd:dd:dd.ddddddd";
  if (text.size() != timeLength) return false;
  for (std::size_t i = 0; i < timeLength; ++i) {
    // isdigit is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i];
    if (!ok) return false;
  }
  return true;
}

// The time of a recorded line, which must start with "[" + levelName + ": ".
std::string timeOf(const std::string& line, const std::string& levelName) {
  // The 3 counts "[", ":" and the space. For "Info" the time starts at 7 and fills positions 7 to
  // 33.
  const std::size_t start = levelName.size() + 3;
  // A line that is too short gives an empty string, which hasTimeShape rejects, instead of an
  // exception from substr.
  return line.size() >= start + timeLength ? line.substr(start, timeLength) : std::string();
}

// The line with its time replaced by "<time>", so that the rest can be
// compared whole.
std::string withoutTime(const std::string& line, const std::string& levelName) {
  const std::size_t start = levelName.size() + 3;
  // A short line comes back unchanged, so the caller's comparison fails and prints what was really
  // recorded.
  if (line.size() < start + timeLength) return line;
  return line.substr(0, start) + "<time>" + line.substr(start + timeLength);
}

// The 100-ns ticks since 1970 of a time of the shape above.
Ticks::rep ticksOf(const std::string& time) {
  if (!hasTimeShape(time)) {
    ADD_FAILURE() << "not a time: " << time;
    return 0;
  }
  // stoi reads base 10, so leading zeros as in "08" do no harm, and the largest field, 9999999,
  // fits an int.
  const auto number = [&time](std::size_t at, std::size_t length) { return std::stoi(time.substr(at, length)); };
  const date::sys_days day = date::year(number(0, 4)) / number(5, 2) / number(8, 2);
  // The seven fraction digits already count 100-ns ticks and need no scaling: ".0500000" is 500000
  // ticks, or 50 ms.
  const auto sinceMidnight = std::chrono::hours(number(11, 2)) + std::chrono::minutes(number(14, 2)) +
                             std::chrono::seconds(number(17, 2)) + Ticks(number(20, 7));
  return (day.time_since_epoch() + sinceMidnight).count();
}

// Rounds down to the resolution of the printed time, so a clock reading and a parsed time compare
// as whole ticks.
Ticks::rep ticksNow() {
  return std::chrono::floor<Ticks>(std::chrono::system_clock::now()).time_since_epoch().count();
}

class LogLineTest : public LogSystemTest {
 protected:
  void SetUp() override {
    // The base reset must come first: it installs the buffer sink, which would otherwise replace
    // the recorder.
    LogSystemTest::SetUp();
    logging::logSystem->setSink(recorder.sink());
  }
  RecordingSink recorder;
};

// The rows also fix how a source path is shortened: both kinds of slash separate, trailing
// separators and a "." part are skipped ("dir\name\.\" gives "name"), a bare "C:" loses its colon,
// and a path of two backslashes stays as it is. Levels outside the named ones print as INVALID but
// are still written.
TEST_F(LogLineTest, WritesPrefixAndMessageInTheExactFormat) {
  const struct {
    int level;
    const char* sourceFile;
    unsigned line;
    const char* message;
    const char* expected;  // with the time as <time>
  } cases[] = {
      {1, "C:\\work\\src\\updater.cpp", 42, "hello", "[Info: <time>: updater.cpp(42)] hello"},
      {2, "src/logging/file.cpp", 7, "forward slashes", "[Warning: <time>: file.cpp(7)] forward slashes"},
      {3, "mixed\\dir/last.h", 1, "x", "[Error: <time>: last.h(1)] x"},
      {3, "dir\\name\\.\\", 1, "trailing dot", "[Error: <time>: name(1)] trailing dot"},
      {4, "", 9, "empty path", "[Fatal: <time>: (9)] empty path"},
      {1, "C:", 3, "bare drive", "[Info: <time>: C(3)] bare drive"},
      {1, "\\\\", 3, "bare share root", "[Info: <time>: \\\\(3)] bare share root"},
      {5, "a.cpp", 5, "level five", "[INVALID: <time>: a.cpp(5)] level five"},
      {-1, "a.cpp", 5, "negative level", "[INVALID: <time>: a.cpp(5)] negative level"},
      {1, "a.cpp", 0, "line zero", "[Info: <time>: a.cpp(0)] line zero"},
      {1, "a.cpp", 4294967295u, "", "[Info: <time>: a.cpp(4294967295)] "},
      {1, "a.cpp", 8, "two\nlines", "[Info: <time>: a.cpp(8)] two\nlines"},
      {1, "a.cpp", 8, "utf-8 \xC3\xA9\xE2\x82\xAC", "[Info: <time>: a.cpp(8)] utf-8 \xC3\xA9\xE2\x82\xAC"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string("source \"") + row.sourceFile + "\", message \"" + row.message + "\"");
    // The rows share one recorder, so each row checks that exactly one line was added to those
    // before it.
    const std::size_t before = recorder.lines().size();
    { LogLine(static_cast<LogLevel>(row.level), row.sourceFile, row.line).stream << row.message; }
    ASSERT_EQ(recorder.lines().size(), before + 1);
    const std::string& got = recorder.lines().back();
    // The name is read from the line itself: in "[Info: " the colon is at 5, so four characters
    // from 1 are taken. A wrong name is still caught below, because withoutTime keeps it in the
    // text.
    const std::string levelName = got.substr(1, got.find(':') - 1);
    EXPECT_TRUE(hasTimeShape(timeOf(got, levelName))) << got;
    EXPECT_EQ(withoutTime(got, levelName), row.expected);
  }
}

// The last value is a LogLevel, which prints by name and not as the number 3.
TEST_F(LogLineTest, StreamsValuesOfEveryKindAfterThePrefix) {
  { LogLine(LogLevel::Info, "f.cpp", 1).stream << "n=" << 12 << ' ' << std::string("s") << ' ' << LogLevel::Error; }
  ASSERT_EQ(recorder.lines().size(), 1u);
  EXPECT_EQ(withoutTime(recorder.lines()[0], "Info"), "[Info: <time>: f.cpp(1)] n=12 s Error");
}

// The two clock readings enclose the construction only. The sleep puts the destruction at least
// 500000 ticks after madeBy, so a time taken at the end of the line would fail the second
// comparison.
TEST_F(LogLineTest, TimeIsTakenWhenTheLineIsMadeNotWhenItEnds) {
  const auto before = ticksNow();
  Ticks::rep madeBy = 0;
  {
    LogLine line(LogLevel::Info, "f.cpp", 1);
    madeBy = ticksNow();
    line.stream << "held";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(recorder.lines().size(), 1u);
  const auto printed = ticksOf(timeOf(recorder.lines()[0], "Info"));
  EXPECT_LE(before, printed);
  EXPECT_LE(printed, madeBy);
}

// Covers a debug-level line, a default-made line and a line whose stream has failed. In the last
// case the text gathered before the failure is dropped too, so no half message is written.
TEST_F(LogLineTest, DisabledLinesWriteNothing) {
  { LogLine(LogLevel::Debug, "f.cpp", 1).stream << "debug text " << 42; }
  { LogLine().stream << "default-made line"; }
  {
    LogLine failed(LogLevel::Info, "f.cpp", 1);
    failed.stream << "half a message";
    failed.stream.setstate(std::ios::failbit);
  }
  EXPECT_TRUE(recorder.lines().empty());
}

TEST_F(LogLineTest, LineEndingAfterLoggingWasDisabledIsDropped) {
  {
    LogLine line(LogLevel::Error, "f.cpp", 1);
    line.stream << "late";
    // The line was made while logging was enabled, so this shows that the flag also counts when
    // the line ends.
    logging::loggingEnabled = false;
  }
  logging::loggingEnabled = true;
  EXPECT_TRUE(recorder.lines().empty());
}

// Each of the four blocks must leave one record, although three of them hold two LogLine objects
// or two names for one.
TEST_F(LogLineTest, MovingWritesExactlyOneRecordWithTheMovedText) {
  {
    LogLine target;
    {
      LogLine source(LogLevel::Warning, "f.cpp", 3);
      source.stream << "moved ";
      target = std::move(source);
      // The source stays usable after the move but no longer stands for a record, so this text
      // must appear nowhere.
      source.stream << "into the source after the move";
    }
    target.stream << "text";
  }
  {
    LogLine pendingTarget(LogLevel::Info, "f.cpp", 4);
    pendingTarget.stream << "replaced";
    LogLine source(LogLevel::Error, "f.cpp", 5);
    source.stream << "replacement";
    pendingTarget = std::move(source);
  }
  {
    LogLine source(LogLevel::Info, "f.cpp", 6);
    source.stream << "move-made";
    LogLine made(std::move(source));
  }
  {
    LogLine self(LogLevel::Info, "f.cpp", 7);
    self.stream << "self";
    // The reference makes the next statement a self-move without the plain self = std::move(self)
    // that compilers can warn about. The text must survive it.
    LogLine& alias = self;
    self = std::move(alias);
  }
  ASSERT_EQ(recorder.lines().size(), 4u);
  EXPECT_EQ(withoutTime(recorder.lines()[0], "Warning"), "[Warning: <time>: f.cpp(3)] moved text");
  EXPECT_EQ(withoutTime(recorder.lines()[1], "Error"), "[Error: <time>: f.cpp(5)] replacement");
  EXPECT_EQ(withoutTime(recorder.lines()[2], "Info"), "[Info: <time>: f.cpp(6)] move-made");
  EXPECT_EQ(withoutTime(recorder.lines()[3], "Info"), "[Info: <time>: f.cpp(7)] self");
}

// Destructors are noexcept by default, so an exception escaping from one would end the whole test
// program. The sink chooses what to throw by looking for a word in the line.
TEST_F(LogLineTest, NoExceptionLeavesTheEndOfALine) {
  logging::logSystem->setSink([this](std::string_view text) {
    if (text.find("runtime") != std::string_view::npos) throw std::runtime_error("sink failed");
    if (text.find("alloc") != std::string_view::npos) throw std::bad_alloc();
    recorder.sink()(text);
  });
  { LogLine(LogLevel::Error, "f.cpp", 1).stream << "runtime"; }
  { LogLine(LogLevel::Error, "f.cpp", 2).stream << "alloc"; }
  // The lock was released each time: later lines still pass.
  { LogLine(LogLevel::Info, "f.cpp", 3).stream << "after"; }
  ASSERT_EQ(recorder.lines().size(), 1u);
  EXPECT_EQ(withoutTime(recorder.lines()[0], "Info"), "[Info: <time>: f.cpp(3)] after");
}

// Code often logs between a failed call and the reading of its error. The sink here overwrites the
// error values on purpose, and the caller's own must be back once the line has ended.
TEST_F(LogLineTest, EndingALineKeepsTheCallersSystemError) {
  logging::logSystem->setSink([this](std::string_view text) {
    errno = EIO;
#ifdef _WIN32
    SetLastError(ERROR_ACCESS_DENIED);
#endif
    recorder.sink()(text);
  });
  errno = ERANGE;
#ifdef _WIN32
  SetLastError(ERROR_FILE_NOT_FOUND);
#endif
  { LogLine(LogLevel::Error, "f.cpp", 1).stream << "between a failed call and its error"; }
#ifdef _WIN32
  // Read before the other checks, since any call in between could change the thread's last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
#endif
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(recorder.lines().size(), 1u);
}

TEST_F(LogLineTest, DataRecordKeepsThePrefixAndNeverWritesTheMessageInTheClear) {
  std::string prefix;
  {
    LogLine line(LogLevel::Info, "f.cpp", 1);
    // Taken before the message is added, when the stream holds the prefix alone. It includes the
    // exact time, so the comparison below covers that as well.
    prefix = line.stream.str();
    line.dataRecord = true;
    line.stream << "secret message";
  }
  ASSERT_EQ(recorder.lines().size(), 1u);
  const std::string& got = recorder.lines()[0];
  EXPECT_EQ(got.compare(0, prefix.size(), prefix), 0) << got;
  EXPECT_EQ(got.find("secret"), std::string::npos) << got;
  EXPECT_EQ(got.compare(prefix.size(), 5, "[DATA"), 0) << got;
}

}  // namespace
}  // namespace tidewell::test
