#pragma once
// The form of a log record that reports a failure: a log line paired with an
// event for the error-reporting client. Made by SENTRY_EVENT
// (utils/SentryLog.h) as a temporary of one statement; when it ends, the
// installed client (if any) gets the record's whole text and sends it as an
// event at once, and then the log line is written.
//
// A Debug record makes neither a log line nor an event; the event's level is
// then Error, but nothing is sent. Without a client only the log line is
// written.
//
// Errors: none reach the caller. The end never throws: when sending fails (a
// mutex, memory, a handler on a stopped manager) the event is dropped and the
// log line is still written. A record whose formatting failed sends nothing.
//
// Thread-safety: a stream belongs to the thread that made it.

#include <sstream>
#include <string>
#include <string_view>

#include "logging/LogLevel.h"
#include "logging/LogLine.h"

namespace sentry {

class SentryEventStream {
 public:
  SentryEventStream(LogLevel level, std::string_view sourceFile, unsigned line);
  ~SentryEventStream();
  SentryEventStream(const SentryEventStream&) = delete;
  SentryEventStream& operator=(const SentryEventStream&) = delete;

  SentryEventStream& operator=(LogLine&& attached);

  template <typename T>
  SentryEventStream& operator<<(const T& value) {
    activeOutput() << value;
    return *this;
  }
  // Manipulators such as std::hex and std::endl.
  SentryEventStream& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    activeOutput() << manipulator;
    return *this;
  }
  SentryEventStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    activeOutput() << manipulator;
    return *this;
  }

 private:
  void open(LogLevel level, std::string_view sourceFile, unsigned line);
  std::ostream& activeOutput() { return hasLogLine ? logLine.stream : stream; }
  void handOver() noexcept;

  bool hasLogLine = false;
  LogLine logLine;
  std::ostringstream stream;
  LogLevel level = LogLevel::Error;
};

}  // namespace sentry

using sentry::SentryEventStream;
