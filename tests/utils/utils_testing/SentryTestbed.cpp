/*
 * Keeps the recorded lines, the clock and the draw counter at file level, because the hooks handed
 * to the logger and client are plain functions with no fixture to point to. SetUp resets all three
 * and installs the client last, once its worker exists; TearDown removes the client first.
 */
#include "utils_testing/SentryTestbed.h"

#include "logging/LogSystem.h"
#include "utils/SentryClock.h"

namespace tidewell::test {

std::atomic<std::int64_t> fakeNowMs{fakeStartMs};
const char* const firstPredictableEventId = "0123456789ab4cdef0123456789abcde";

namespace {

std::mutex recordedMutex;
std::vector<std::string> recordedLines;

std::int64_t readFakeClock() { return fakeNowMs.load(); }

std::atomic<int> nextDraw{0};
// Both bounds are included: for 0 to 15, draw number 17 gives 1.
int countingRandom(int lo, int hi) { return lo + nextDraw.fetch_add(1) % (hi - lo + 1); }

}  // namespace

LoggedLine splitLogLine(const std::string& line) {
  LoggedLine parts;
  parts.whole = line;
  // The first ")] " ends the header, so a message may contain the same characters. A line that
  // doesn't fit comes back with only whole filled.
  const std::size_t end = line.find(")] ");
  if (line.empty() || line[0] != '[' || end == std::string::npos) return parts;
  const std::size_t levelEnd = line.find(": ");
  parts.level = line.substr(1, levelEnd - 1);
  // Searching backwards from the header's end skips the level and time, whatever colons they hold.
  const std::size_t fileStart = line.rfind(": ", end) + 2;
  const std::size_t open = line.rfind('(', end);
  parts.file = line.substr(fileStart, open - fileStart);
  parts.message = line.substr(end + 3);
  return parts;
}

void LogRecorder::install() {
  clear();
  logging::logSystem->setSink(&LogRecorder::record);
  clear();  // the lines held since start-up are not this test's
}

void LogRecorder::record(std::string_view line) {
  std::lock_guard<std::mutex> lock(recordedMutex);
  recordedLines.emplace_back(line);
}

std::vector<std::string> LogRecorder::lines() const {
  std::lock_guard<std::mutex> lock(recordedMutex);
  return recordedLines;
}

std::vector<LoggedLine> LogRecorder::linesFrom(const std::string& file) const {
  std::vector<LoggedLine> found;
  // Works on a copy, so the lock is not held while splitting.
  for (const std::string& line : lines()) {
    LoggedLine parts = splitLogLine(line);
    if (parts.file == file) found.push_back(std::move(parts));
  }
  return found;
}

void LogRecorder::clear() {
  std::lock_guard<std::mutex> lock(recordedMutex);
  recordedLines.clear();
}

void SentryTestbed::SetUp() {
  log.install();
  fakeNowMs = fakeStartMs;
  nextDraw = 0;
  sentry::setMillisecondClock(&readFakeClock);
  sentry::setRandomIntSource(&countingRandom);
  client.url = "https://o42.ingest.example.com/api/7/store/";
  client.publicKey = "0123456789abcdef0123456789abcdef";
  client.enabled = true;
  client.requestManager = &manager;
  worker = std::make_unique<ScriptedWorker>(manager);
  SentryClient::install(&client);
}

void SentryTestbed::TearDown() {
  SentryClient::remove();
  worker.reset();
  sentry::setMillisecondClock(nullptr);
  sentry::setRandomIntSource(nullptr);
}

void SentryTestbed::sendAndWait(const std::string& text) {
  // Counted before sending, since the worker may answer before sendEvent returns. With 2
  // completed, it waits for 3.
  const std::size_t before = worker->completed().size();
  client.sendEvent(LogLevel::Error, text);
  ASSERT_TRUE(worker->waitUntilCompleted(before + 1)) << "no reply for: " << text;
}

}  // namespace tidewell::test
