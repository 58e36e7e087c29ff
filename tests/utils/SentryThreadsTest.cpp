// Many threads logging and reporting at once through one client and the
// scripted worker. Also run under ThreadSanitizer (scripts/test).

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "utils/SentryClock.h"
#include "utils/SentryLog.h"
#include "utils_testing/SentryTestbed.h"

namespace {

using tidewell::test::splitLogLine;
using ThreadsTest = tidewell::test::SentryTestbed;

constexpr int threadCount = 8;
constexpr int recordsPerThread = 250;
constexpr int eventEvery = 25;

// Aborts the whole process when the work has not finished in time: a
// deadlock would otherwise hang the run instead of failing it.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread([this, limit] {
          std::unique_lock<std::mutex> lock(mutex);
          if (!changed.wait_for(lock, limit, [this] { return done; })) {
            std::fputs("watchdog: no progress, probably a deadlock\n", stderr);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    changed.notify_all();
    thread.join();
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::thread thread;
};

bool parsesAsJson(const std::string& text, Json::Value& value) {
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  return Json::parseFromStream(builder, in, &value, &errors);
}

TEST_F(ThreadsTest, ManyThreadsLogAndReportWithoutLosingOrTearingAnything) {
  sentry::setRandomIntSource(nullptr);  // real ids: the testbed's draws repeat every 16 events
  const int eventCount = threadCount * (recordsPerThread / eventEvery);
  {
    Watchdog watchdog(std::chrono::seconds(120));
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < recordsPerThread; ++i) {
          if ((i + 1) % eventEvery == 0) {
            SENTRY_EVENT(LogLevel::Error) << "event " << t << " " << i;
          } else {
            SENTRY_LOG(LogLevel::Info, 14, "default") << "crumb " << t << " " << i;
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(worker->waitUntilCompleted(eventCount));
  }

  // Every record written once and whole.
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(threadCount * recordsPerThread));
  std::set<std::string> messages;
  std::set<std::string> wholeLines(lines.begin(), lines.end());
  for (const std::string& line : lines) {
    const auto parts = splitLogLine(line);
    ASSERT_EQ(parts.file, "SentryThreadsTest.cpp") << line;
    messages.insert(parts.message);
  }
  EXPECT_EQ(messages.size(), lines.size());

  // The trail: 300 breadcrumbs, each exactly one of the written records, and
  // each thread's in the order it wrote them.
  {
    std::lock_guard<std::mutex> lock(client.eventMutex);
    const auto& trail = client.eventTemplate.breadcrumbs.at("values");
    ASSERT_EQ(trail.size(), 300u);
    std::vector<int> lastIndex(threadCount, -1);
    for (const auto& crumb : trail) {
      ASSERT_EQ(wholeLines.count(crumb.message), 1u) << crumb.message;
      int t = 0, i = 0;
      ASSERT_EQ(std::sscanf(splitLogLine(crumb.message).message.c_str(), "crumb %d %d", &t, &i), 2);
      EXPECT_GT(i, lastIndex[t]);
      lastIndex[t] = i;
    }
  }

  // One request per event, each answered once, each body a whole event.
  const auto received = worker->received();
  EXPECT_EQ(received.size(), static_cast<std::size_t>(eventCount));
  EXPECT_EQ(worker->completed().size(), static_cast<std::size_t>(eventCount));
  std::set<std::string> eventIds;
  for (const auto& request : received) {
    Json::Value event;
    ASSERT_TRUE(parsesAsJson(request.body, event)) << request.body;
    EXPECT_EQ(event["message"].asString().rfind("SentryThreadsTest.cpp(", 0), 0u);
    EXPECT_LE(event["breadcrumbs"]["values"].size(), 300u);
    eventIds.insert(event["event_id"].asString());
  }
  EXPECT_EQ(eventIds.size(), received.size());
  EXPECT_TRUE(log.linesFrom("SentryAPI.cpp").empty());
}

}  // namespace
