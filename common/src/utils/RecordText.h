#pragma once
// Internal to the breadcrumb and event streams: the text a record hands to the
// error-reporting client when it ends.

#include <sstream>
#include <string>

#include "logging/LogLine.h"

namespace sentry::detail {

// The stream's own text followed by the attached log line's record, or
// empty when there is nothing to hand over: a line whose formatting failed
// (the log never shows its text, so no report may carry it) or a stream that
// failed itself.
//
// The line's record is taken as the log gets it: a data record's message is
// handed over sealed, the same sealed text that the log file then holds, so
// the trail and the event carry it no more readably than the log does. The
// prefix stays readable, so the culprit and the time still come through.
inline std::string recordText(std::ostringstream& stream, bool hasLogLine, LogLine& logLine) {
  if (hasLogLine) {
    if (logLine.stream.fail()) return {};
    stream << logLine.recordText();
  }
  if (stream.fail()) return {};
  return stream.str();
}

}  // namespace sentry::detail
