#pragma once
// The one place through which every finished log line of the process passes.
//
// A single LogSystem, made during static initialisation and held by
// logSystem, owns one sink and serialises every call of it. Until a real sink
// is installed the sink is bufferSink, which keeps the lines in earlyLines;
// installing a sink replays those lines into it first, oldest first.
//
// Errors: write and setSink pass on what the sink throws and std::system_error
// when the mutex cannot be locked. Callers that must not throw (the commit of
// a LogLine) catch everything themselves.
//
// Thread-safety: write and setSink may be called from any thread. A sink runs
// with the mutex held and must never log through the log system itself (the
// mutex is not recursive).

#include "logging/LogLevel.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace logging {

// Receives the complete text of one line (prefix and message), without a
// line end.
using LogSink = std::function<void(std::string_view)>;

class LogSystem {
 public:
  // The sink must not be empty. It is installed without a replay: the log
  // system is made before anything could have been held.
  explicit LogSystem(LogSink initialSink);
  LogSystem(const LogSystem&) = delete;
  LogSystem& operator=(const LogSystem&) = delete;

  // Passes the line to the current sink; drops it without touching anything
  // once loggingEnabled has been cleared.
  void write(std::string_view line);

  // Makes the sink current (releasing the former one) and replays the held
  // lines into it, all under the mutex, so that no line written meanwhile can
  // overtake the replay. The held lines are cleared only after the whole
  // replay succeeded. The sink must not be empty.
  void setSink(LogSink newSink);

 private:
  std::mutex mutex;
  LogSink sink;
};

// The only instance, from static initialisation until exit; never reset.
extern std::shared_ptr<LogSystem> logSystem;

// Lines kept by bufferSink, oldest first, without a size limit. Only touched
// under the log system's mutex.
extern std::vector<std::string> earlyLines;

// True from the start of the process (constant-initialised, so it can be read
// at any moment, before and after every other global); cleared at exit just
// before logSystem is released, so lines from late destructors are dropped.
extern bool loggingEnabled;

// The file log's own copy of its current sink (initFileLogging), held from its
// installation until exit besides the copy inside the log system. Defined
// beside logSystem so that it is released before it at exit.
extern LogSink fileSinkHolder;

// The sink of the log system until a real one is installed: appends a copy of
// the line to earlyLines. Captures nothing.
void bufferSink(std::string_view line);

}  // namespace logging

using logging::LogSink;
