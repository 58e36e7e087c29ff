#pragma once
// Internal to the breadcrumb and event streams: the text a record hands to the
// error-reporting client when it ends.

#include <sstream>
#include <string>

#include "logging/LogLine.h"

namespace sentry::detail {

// The stream's own prefix followed by the attached log line's message, or
// empty when there is nothing to hand over: a line whose formatting failed
// (the log never shows its text, so no report may carry it) or a stream that
// failed itself.
inline std::string recordText(std::ostringstream& stream, bool hasLogLine, const LogLine& logLine) {
  if (hasLogLine) {
    if (logLine.stream.fail()) return {};
    stream << logLine.stream.str();
  }
  if (stream.fail()) return {};
  return stream.str();
}

}  // namespace sentry::detail
