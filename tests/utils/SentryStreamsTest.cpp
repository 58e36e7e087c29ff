/*
 * Follows one streamed statement to its three possible ends: a log record, a breadcrumb in the
 * client's trail and a posted event. The recorder shows what the log received, the trail is copied
 * out under the client's mutex, and the worker shows what was sent. Comparing them shows where the
 * texts must agree and where scrubbing or sealing must make a difference. Tests of events wait for
 * the worker first, since posting happens on another thread.
 */
#include "utils/SentryLog.h"

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "logging/DataRecord.h"
#include "utils/SentryClock.h"
#include "utils_testing/SentryTestbed.h"

namespace {

using tidewell::test::fakeStartMs;
using tidewell::test::LogRecorder;
using tidewell::test::splitLogLine;
using StreamTest = tidewell::test::SentryTestbed;

// Returns a copy, so callers can examine the trail after the mutex is released. It uses find
// because the "values" entry does not exist until the first breadcrumb is added.
std::vector<sentry::details::SentryBreadCrumb> trailOf(SentryClient& client) {
  std::lock_guard<std::mutex> lock(client.eventMutex);
  const auto found = client.eventTemplate.breadcrumbs.find("values");
  if (found == client.eventTemplate.breadcrumbs.end()) return {};
  return found->second;
}

// Uses no fixture, so there is no client: the streams must then do their logging and skip the
// rest.
TEST(StreamsWithoutClient, StillWriteTheirLogRecords) {
  LogRecorder log;
  log.install();
  SENTRY_LOG(LogLevel::Warning, 14, "default") << "disk " << 93 << "% full";
  SENTRY_EVENT(LogLevel::Error) << "Update failed!";
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  const auto first = splitLogLine(lines[0]);
  EXPECT_EQ(first.level, "Warning");
  EXPECT_EQ(first.file, "SentryStreamsTest.cpp");
  EXPECT_EQ(first.message, "disk 93% full");
  EXPECT_EQ(splitLogLine(lines[1]).message, "Update failed!");
}

TEST(StreamsWithoutClient, TakeStreamManipulators) {
  LogRecorder log;
  log.install();
  // Manipulators have to reach the underlying stream and keep their effect until changed, so 255
  // is printed as "ff" and, after std::dec, as "255". In the next statement 48879 is BEEF in
  // hexadecimal.
  SENTRY_LOG(LogLevel::Info, 14, "default") << std::hex << 255 << std::dec << " " << 255;
  SENTRY_EVENT(LogLevel::Error) << "code 0x" << std::hex << std::uppercase << 48879;
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(splitLogLine(lines[0]).message, "ff 255");
  EXPECT_EQ(splitLogLine(lines[1]).message, "code 0xBEEF");
}

TEST_F(StreamTest, BreadcrumbCarriesTheWholeScrubbedLogRecord) {
  client.scrubList = {"hunter2"};
  SENTRY_LOG(LogLevel::Info, 14, "navigation") << "password hunter2 typed";
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(splitLogLine(lines[0]).message, "password hunter2 typed");  // the log keeps it

  const auto trail = trailOf(client);
  ASSERT_EQ(trail.size(), 1u);
  std::string expected = lines[0];
  // The expected text is made from the actual log line, because its time and line number are not
  // fixed. Seven is the length of "hunter2". The local log keeps the word; only the breadcrumb
  // loses it.
  expected.replace(expected.find("hunter2"), 7, "...");
  EXPECT_EQ(trail[0].message, expected);
  EXPECT_EQ(trail[0].level, "info");
  EXPECT_EQ(trail[0].category, "update");
  EXPECT_EQ(trail[0].type, "navigation");
  EXPECT_EQ(trail[0].timestamp, fakeStartMs / 1000);
}

// With nothing streamed, the record is just its prefix, and the blank that ends the prefix is
// kept.
TEST_F(StreamTest, EmptyMessageStillMakesABreadcrumbOfThePrefix) {
  SENTRY_LOG(LogLevel::Info, 14, "default");
  const auto trail = trailOf(client);
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].message, log.lines().at(0));
  EXPECT_EQ(trail[0].message.substr(trail[0].message.size() - 3), ")] ");
}

TEST_F(StreamTest, DebugRecordsMakeNothing) {
  SENTRY_LOG(LogLevel::Debug, 14, "default") << "quiet";
  SENTRY_EVENT(LogLevel::Debug) << "quiet";
  SentryBreadcrumbStream(LogLevel::Debug, "a.cpp", 1, 14, "default") << "quiet";
  SentryEventStream(LogLevel::Debug, "a.cpp", 1) << "quiet";
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(trailOf(client).empty());
  // Both places are checked because a request leaves the queue once the worker takes it.
  EXPECT_TRUE(manager.queuedCount() == 0 && worker->received().empty());
}

TEST_F(StreamTest, UnknownCategoryAndLevelAreNamedUnknown) {
  // Neither number has a name here. The log and the breadcrumb use different words for such a
  // level, "INVALID" and "unknown", and an unnamed level is not filtered out as Debug is.
  SENTRY_LOG(static_cast<LogLevel>(5), 18, "default") << "odd";
  const auto trail = trailOf(client);
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].category, "unknown");
  EXPECT_EQ(trail[0].level, "unknown");
  EXPECT_EQ(splitLogLine(log.lines().at(0)).level, "INVALID");

  SENTRY_EVENT(static_cast<LogLevel>(5)) << "odd event";
  ASSERT_TRUE(worker->waitUntilCompleted(1));
  const std::string body = worker->received().at(0).body;
  EXPECT_NE(body.find("\"level\" : \"unknown\""), std::string::npos) << body;
}

TEST_F(StreamTest, StreamWithoutLineGivesItsOwnPrefixAndLogsNothing) {
  SentryBreadcrumbStream(LogLevel::Warning, "D:/src/utils/Thing.cpp", 42, 5, "http") << "text";
  EXPECT_TRUE(log.lines().empty());
  const auto trail = trailOf(client);
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].message, "[Warning: Thing.cpp(42)] text");
  EXPECT_EQ(trail[0].category, "network");
}

// The log record keeps the secret while the posted body has dots in its place. The body is
// searched in parts because the line number between them changes whenever this file is edited.
TEST_F(StreamTest, EventGetsTheUnscrubbedRecordAndItsLevel) {
  client.scrubList = {"secret"};
  SENTRY_EVENT(LogLevel::Fatal) << "secret gone";
  ASSERT_TRUE(worker->waitUntilCompleted(1));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  const auto record = splitLogLine(lines[0]);
  EXPECT_EQ(record.message, "secret gone");
  const std::string body = worker->received().at(0).body;
  EXPECT_NE(body.find("\"message\" : \"SentryStreamsTest.cpp("), std::string::npos) << body;
  EXPECT_NE(body.find(") ... gone\""), std::string::npos) << body;
  EXPECT_NE(body.find("\"level\" : \"fatal\""), std::string::npos) << body;
}

// A line marked as a data record holds a secret that only the key's holder
// may read: it leaves the process sealed, exactly as the log file has it.
TEST_F(StreamTest, ADataRecordLeavesOnlySealed) {
  const std::string secret = "licence-key-8F3A-11C2";
  {
    LogLine line(LogLevel::Info, __FILE__, __LINE__);
    logging::dataRecordStream(line) << secret;
    // The operator is called by name to attach a line prepared by hand. The temporary stream then
    // ends with the statement and finishes the record, so the secret was streamed before the line
    // was attached.
    SentryBreadcrumbStream(LogLevel::Info, __FILE__, __LINE__, 14, "default").operator=(std::move(line));
  }
  {
    LogLine line(LogLevel::Error, __FILE__, __LINE__);
    logging::dataRecordStream(line);
    // Here the line is marked first and the secret is streamed after attaching, so the mark has to
    // survive the move into the event stream.
    SentryEventStream(LogLevel::Error, __FILE__, __LINE__).operator=(std::move(line)) << "for " << secret;
  }
  ASSERT_TRUE(worker->waitUntilCompleted(1));

  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(splitLogLine(line).message.rfind("[DATA]", 0), 0u) << line;
    EXPECT_EQ(line.find("8F3A"), std::string::npos) << line;
  }
  const auto trail = trailOf(client);
  ASSERT_EQ(trail.size(), 1u);
  // The breadcrumb repeats the sealed log line exactly; sealing the text a second time could give
  // something else than the log file holds.
  EXPECT_EQ(trail[0].message, lines[0]);

  const std::string body = worker->received().at(0).body;
  EXPECT_EQ(body.find("licence"), std::string::npos) << body;
  EXPECT_EQ(body.find("8F3A"), std::string::npos) << body;
  Json::Value event;
  std::istringstream in(body);
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &event, nullptr)) << body;
  const std::string culprit = event["culprit"].asString();
  EXPECT_EQ(culprit.rfind("SentryStreamsTest.cpp(", 0), 0u) << culprit;
  // The sealed text is handled like any other message: the culprit is put in front and the rest
  // follows unchanged.
  EXPECT_EQ(event["message"].asString(), culprit + " " + splitLogLine(lines[1]).message);
  EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"].asString(), lines[0]);
}

// A failing line gives no breadcrumb: the record itself is dropped too.
struct Unprintable {};
std::ostream& operator<<(std::ostream& out, const Unprintable&) {
  // Sets the state a real formatting error would leave, which lets the test fail a line after
  // "half " has already been written.
  out.setstate(std::ios::failbit);
  return out;
}

TEST_F(StreamTest, FailedFormattingMakesNoBreadcrumbAndNoEvent) {
  SENTRY_LOG(LogLevel::Info, 14, "default") << "half " << Unprintable{};
  SENTRY_EVENT(LogLevel::Error) << "half " << Unprintable{};
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(trailOf(client).empty());
  EXPECT_EQ(manager.queuedCount(), 0u);
  EXPECT_TRUE(worker->received().empty());
}

int failingRandom(int, int) { throw std::runtime_error("no randomness"); }

TEST_F(StreamTest, FailureWhileSendingDropsTheEventButKeepsTheRecord) {
  // The event id needs random numbers, so this makes the failure happen in the middle of building
  // the event.
  sentry::setRandomIntSource(&failingRandom);
  // The text is complete only when the temporary stream is destroyed, so sending happens in its
  // destructor. An exception leaving a destructor normally ends the process, which is why it has
  // to be caught inside.
  EXPECT_NO_THROW(SENTRY_EVENT(LogLevel::Error) << "Update failed!");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(splitLogLine(lines[0]).message, "Update failed!");
  EXPECT_EQ(manager.queuedCount(), 0u);
  EXPECT_TRUE(worker->received().empty());
  // The event mutex was released on the way out.
  EXPECT_TRUE(client.eventMutex.try_lock());
  // The successful try_lock above took the mutex; destroying it with the fixture while locked
  // would be undefined behaviour.
  client.eventMutex.unlock();
}

TEST(SourceFileName, IsTheLastPartOrTheRoot) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Both kinds of slash separate parts, and repeated ones leave no empty part. A bare drive gives
  // its letter without the colon, and an empty path stays empty.
  const Case cases[] = {
      {"C:\\src\\utils\\SentryAPI.cpp", "SentryAPI.cpp"},
      {"/work/src/utils/SentryAPI.cpp", "SentryAPI.cpp"},
      {"src/./utils//Log.cpp", "Log.cpp"},
      {"C:", "C"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(sentry::sourceFileName(c.path), c.name);
  }
}

}  // namespace
