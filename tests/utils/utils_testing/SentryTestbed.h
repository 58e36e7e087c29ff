#pragma once
// A whole error-reporting set-up for tests: a recording log sink, a clock the
// test sets, a predictable random source, a running request manager with the
// scripted worker, and an installed client posting through it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/NetRequestManager.h"
#include "net_testing/ScriptedWorker.h"
#include "utils/SentryAPI.h"

namespace tidewell::test {

// One log record split into its parts: "[level: time: file(line)] message".
struct LoggedLine {
  std::string level;
  std::string file;
  std::string message;
  std::string whole;
};
LoggedLine splitLogLine(const std::string& line);

// Collects every line the log system writes from install() on.
class LogRecorder {
 public:
  void install();
  std::vector<std::string> lines() const;
  // Lines written from the given source file name ("SentryAPI.cpp").
  std::vector<LoggedLine> linesFrom(const std::string& file) const;
  void clear();

 private:
  static void record(std::string_view line);
};

// The fake clock: every client and handler reading of the time returns this.
extern std::atomic<std::int64_t> fakeNowMs;
constexpr std::int64_t fakeStartMs = 1766311200123;  // 2025-12-21 10:00:00.123 UTC

class SentryTestbed : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sends one event and waits until the worker has answered it.
  void sendAndWait(const std::string& text);

  LogRecorder log;
  quarvel::net::NetRequestManager manager;
  sentry::SentryClient client;
  std::unique_ptr<ScriptedWorker> worker;
};

// The event id the predictable random source gives the first event: the
// draws count up from 0, modulo 16.
extern const char* const firstPredictableEventId;

}  // namespace tidewell::test
