#include "logging/LogSystem.h"

#include <cstddef>
#include <utility>

namespace logging {

// Constant initialisation: valid before any dynamic initialiser runs and
// after every destructor.
bool loggingEnabled = true;

LogSystem::LogSystem(LogSink initialSink) : sink(std::move(initialSink)) {}

void LogSystem::write(std::string_view line) {
  if (!loggingEnabled) return;
  std::lock_guard<std::mutex> lock(mutex);
  sink(line);
}

void LogSystem::setSink(LogSink newSink) {
  std::lock_guard<std::mutex> lock(mutex);
  sink = std::move(newSink);
  // Counted and copied before each call: the new sink may itself append to
  // earlyLines (bufferSink installed again), which moves its storage.
  const std::size_t heldCount = earlyLines.size();
  for (std::size_t i = 0; i < heldCount; ++i) {
    const std::string line = earlyLines[i];
    sink(line);
  }
  earlyLines.erase(earlyLines.begin(), earlyLines.begin() + static_cast<std::ptrdiff_t>(heldCount));
}

void bufferSink(std::string_view line) { earlyLines.emplace_back(line); }

// The globals below are defined in this one unit, in this order, because the
// order of their destruction at exit is part of the contract:
//   1. fileSinkHolder goes (the log system keeps its own copy of the sink, so
//      the log file stays open);
//   2. earlyLines goes;
//   3. loggingEnabled is cleared, then logSystem is released, closing the log
//      file with the last copy of its sink.
// Any line committed after that, from a destructor that runs later, sees the
// cleared flag and never reaches the released object.

std::shared_ptr<LogSystem> logSystem = std::make_shared<LogSystem>(LogSink(&bufferSink));

namespace {

struct DisableLoggingAtExit {
  DisableLoggingAtExit() = default;
  DisableLoggingAtExit(const DisableLoggingAtExit&) = delete;
  DisableLoggingAtExit& operator=(const DisableLoggingAtExit&) = delete;
  ~DisableLoggingAtExit() { loggingEnabled = false; }
};

DisableLoggingAtExit disableLoggingAtExit;

}  // namespace

std::vector<std::string> earlyLines;

LogSink fileSinkHolder;

}  // namespace logging
