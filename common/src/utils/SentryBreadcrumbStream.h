#pragma once
// The ordinary form of a log record: a log line paired with a breadcrumb for
// the error-reporting client. Made by SENTRY_LOG (utils/SentryLog.h) as a
// temporary of one statement; when it ends, the client (if one is installed)
// gets the record's text as a scrubbed breadcrumb in its trail, and then the
// log line is written.
//
// A Debug record makes neither a log line nor a breadcrumb. Without a client
// the text is dropped and only the log line is written.
//
// Errors: none reach the caller. The end never throws: when handing the
// breadcrumb over fails (a mutex, memory) the breadcrumb is dropped and the
// log line is still written. A record whose formatting failed makes no
// breadcrumb (and, as a log line, is dropped too).
//
// Thread-safety: a stream belongs to the thread that made it.

#include <sstream>
#include <string>
#include <string_view>

#include "logging/LogLevel.h"
#include "logging/LogLine.h"
#include "utils/SentryRecords.h"

namespace sentry {

class SentryBreadcrumbStream {
 public:
  SentryBreadcrumbStream(LogLevel level, std::string_view sourceFile, unsigned line,
                         LogCategory category, const std::string& type);
  ~SentryBreadcrumbStream();
  SentryBreadcrumbStream(const SentryBreadcrumbStream&) = delete;
  SentryBreadcrumbStream& operator=(const SentryBreadcrumbStream&) = delete;

  // Attaches the record's log line; from now on the text goes into it, and
  // the stream's own prefix is dropped (the line carries its own, with time).
  SentryBreadcrumbStream& operator=(LogLine&& attached);

  template <typename T>
  SentryBreadcrumbStream& operator<<(const T& value) {
    activeOutput() << value;
    return *this;
  }
  // Manipulators such as std::hex and std::endl.
  SentryBreadcrumbStream& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    activeOutput() << manipulator;
    return *this;
  }
  SentryBreadcrumbStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    activeOutput() << manipulator;
    return *this;
  }

 private:
  void open(LogLevel level, std::string_view sourceFile, unsigned line, LogCategory category,
            const std::string& type);
  std::ostream& activeOutput() { return hasLogLine ? logLine.stream : stream; }
  void handOver() noexcept;

  bool hasLogLine = false;
  LogLine logLine;
  details::SentryBreadCrumb crumb;
  std::ostringstream stream;
};

// The file name part of a source path as log lines show it: the last name
// of the path, or its root when it has no names.
std::string sourceFileName(std::string_view sourceFile);

}  // namespace sentry

using sentry::SentryBreadcrumbStream;
