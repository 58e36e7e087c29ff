/*
 * Checks how the process-wide log system passes written text to its sink. In the start-up state
 * lines collect in earlyLines; installing a sink replays them to it and later writes go straight
 * there. The tests follow that path through a second sink, the enabled flag, a sink that throws
 * and writers racing with an install. The last two tests stand apart and check the name tables and
 * the printing of levels without the log system.
 */
#include "logging/LogSystem.h"

#include "recording_sink.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tidewell::test {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to the fixture; it gives these tests their own suite name and the reset around each
// one.
class LogSystemBehaviour : public LogSystemTest {};

TEST_F(LogSystemBehaviour, HeldLinesReachTheInstalledSinkOnceInOrderBeforeLaterLines) {
  logging::logSystem->write("first");
  logging::logSystem->write("second");
  logging::logSystem->write("third");
  EXPECT_EQ(logging::earlyLines, (Lines{"first", "second", "third"}));

  RecordingSink recorder;
  logging::logSystem->setSink(recorder.sink());
  logging::logSystem->write("later");

  EXPECT_EQ(recorder.lines(), (Lines{"first", "second", "third", "later"}));
  EXPECT_TRUE(logging::earlyLines.empty());
}

// The first replay empties earlyLines, so the second sink starts with nothing held.
TEST_F(LogSystemBehaviour, SecondSinkReplaysNothingAndFirstKeepsItsLines) {
  logging::logSystem->write("held");
  RecordingSink first;
  logging::logSystem->setSink(first.sink());
  logging::logSystem->write("to first");

  RecordingSink second;
  logging::logSystem->setSink(second.sink());
  logging::logSystem->write("to second");

  EXPECT_EQ(first.lines(), (Lines{"held", "to first"}));
  EXPECT_EQ(second.lines(), (Lines{"to second"}));
}

// The flag is tested when a line is written, not when it is replayed: a line held earlier still
// reaches a sink installed while logging is off.
TEST_F(LogSystemBehaviour, NothingPassesOnceLoggingIsDisabled) {
  logging::logSystem->write("held while buffering");
  logging::loggingEnabled = false;
  logging::logSystem->write("dropped while buffering");
  RecordingSink recorder;
  logging::logSystem->setSink(recorder.sink());
  logging::logSystem->write("dropped after install");

  EXPECT_EQ(recorder.lines(), (Lines{"held while buffering"}));
}

TEST_F(LogSystemBehaviour, EmptyTextIsPassedAsAnEmptyLine) {
  logging::logSystem->write("");
  RecordingSink recorder;
  logging::logSystem->setSink(recorder.sink());
  logging::logSystem->write("");

  EXPECT_EQ(recorder.lines(), (Lines{"", ""}));
}

// The first call takes "a" and the second throws on "b". The held lines are dropped only after a
// full replay, so both remain, and the next sink gets "a" again although the failing one had
// already seen it.
TEST_F(LogSystemBehaviour, ReplayThatThrowsKeepsTheHeldLinesAndLeavesTheMutexFree) {
  logging::logSystem->write("a");
  logging::logSystem->write("b");
  int calls = 0;
  auto failing = [&calls](std::string_view) {
    if (++calls == 2) throw std::runtime_error("sink failed");
  };
  EXPECT_THROW(logging::logSystem->setSink(failing), std::runtime_error);
  EXPECT_EQ(logging::earlyLines, (Lines{"a", "b"}));

  // The throwing sink stays installed and the mutex was released: the next
  // write reaches it, and the held lines still reach the next sink.
  logging::logSystem->write("c");
  // The third call is "c", which went to the failing sink and was not held. That is why the
  // recorder below sees only "a" and "b".
  EXPECT_EQ(calls, 3);
  RecordingSink recorder;
  logging::logSystem->setSink(recorder.sink());
  EXPECT_EQ(recorder.lines(), (Lines{"a", "b"}));
}

// The buffer sink is what fills earlyLines, so a replay into it would append to the very list
// being replayed.
TEST_F(LogSystemBehaviour, InstallingTheBufferAgainKeepsTheHeldLinesOnce) {
  logging::logSystem->write("a");
  logging::logSystem->write("b");
  logging::logSystem->setSink(&logging::bufferSink);
  EXPECT_EQ(logging::earlyLines, (Lines{"a", "b"}));
}

// The install happens while four threads write, so some lines are held and replayed and others go
// directly to the recorder. The total must be 100 + 4 * 300 = 1300 in either case.
TEST_F(LogSystemBehaviour, ConcurrentWritersNeitherLoseNorDuplicateLinesAcrossAnInstall) {
  constexpr int heldCount = 100;
  constexpr int threadCount = 4;
  constexpr int linesPerThread = 300;
  for (int i = 0; i < heldCount; ++i) logging::logSystem->write("held " + std::to_string(i));

  RecordingSink recorder;
  std::atomic<bool> go{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < threadCount; ++t) {
    // t is captured by value because the loop changes it while the threads run; go outlives them,
    // as they are joined below.
    writers.emplace_back([t, &go] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < linesPerThread; ++i)
        logging::logSystem->write("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  // Set just before the install, so that the writers and setSink overlap.
  go = true;
  logging::logSystem->setSink(recorder.sink());
  // The recorder has no lock of its own, so its lines may be read only after every writer has
  // ended.
  for (auto& writer : writers) writer.join();

  const Lines& got = recorder.lines();
  ASSERT_EQ(got.size(), static_cast<size_t>(heldCount + threadCount * linesPerThread));
  for (int i = 0; i < heldCount; ++i) EXPECT_EQ(got[i], "held " + std::to_string(i)) << "at " << i;
  for (int t = 0; t < threadCount; ++t) {
    const std::string tag = "thread " + std::to_string(t) + " line ";
    int expected = 0;
    for (const std::string& line : got) {
      if (line.compare(0, tag.size(), tag) != 0) continue;
      EXPECT_EQ(line, tag + std::to_string(expected)) << "thread " << t;
      ++expected;
    }
    EXPECT_EQ(expected, linesPerThread) << "thread " << t;
  }
}

// Whole maps are compared, so an extra key fails as well as a missing or renamed one.
TEST(LogNameMaps, HoldExactlyTheNamedKeys) {
  const std::map<int, std::string> levels = {
      {0, "debug"}, {1, "info"}, {2, "warning"}, {3, "error"}, {4, "fatal"}};
  const std::map<int, std::string> categories = {
      {0, "startup"}, {1, "shutdown"},  {2, "auth"},      {3, "messaging"}, {4, "game"},
      {5, "network"}, {6, "analytics"}, {7, "product"},   {8, "skins"},     {9, "thread"},
      {10, "modeldata"}, {11, "config"}, {12, "zenthra"}, {13, "test"},     {14, "update"},
      {15, "file"},   {16, "parsing"},  {17, "pelrithservices"}};
  EXPECT_EQ(logLevelNames, levels);
  EXPECT_EQ(logCategoryNames, categories);
}

TEST(LogLevelPrinting, NamesEveryLevelAndInvalidOutsideTheTable) {
  const struct {
    int value;
    const char* printed;
  } cases[] = {{0, "Debug"}, {1, "Info"},     {2, "Warning"},  {3, "Error"},
               {4, "Fatal"}, {5, "INVALID"}, {-1, "INVALID"}, {1000, "INVALID"}};
  for (const auto& row : cases) {
    std::ostringstream out;
    // The bar shows that nothing follows the name and that the stream still accepts output
    // afterwards.
    out << static_cast<LogLevel>(row.value) << '|';
    EXPECT_EQ(out.str(), std::string(row.printed) + "|") << "level " << row.value;
  }
}

}  // namespace
}  // namespace tidewell::test
