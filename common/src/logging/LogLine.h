#pragma once
// One log record under construction. A logging call makes a LogLine from a
// level and its source location; the line writes its prefix at once
//   "[" level ": " UTC time ": " file name "(" line ")] "
// the caller streams the message into `stream`, and when the LogLine ends the
// whole text goes to the log system as one line.
//
// Errors: none reach the caller. A line made at LogLevel::Debug, a line whose
// stream failed while the message was formatted, and a line that ends while
// no log system exists or after logging was disabled at exit are dropped
// whole. The end of a line never throws (an allocation, locking or sink
// failure drops the line) and leaves errno and, on Windows, the thread's
// last-error value as they were, so a caller may log between a failed system
// call and reading its error.
//
// Thread-safety: a LogLine belongs to the thread that made it; only the final
// write goes through the log system's lock.

#include "logging/LogLevel.h"

#include <sstream>
#include <string>
#include <string_view>

namespace logging {

class LogLine {
 public:
  // A disabled line: it never writes. Stream objects hold one of these until
  // a caller's line is moved in.
  LogLine();

  // Disabled for LogLevel::Debug (no clock read, no formatting); any other
  // value, including one outside the table, makes a pending line with its
  // prefix written. The time is that of this moment, not of the write.
  LogLine(LogLevel level, std::string_view sourceFile, unsigned line);

  // The target takes the source's text, state, prefix and data-record flag;
  // any text pending in the target is discarded. The source is left disabled,
  // so exactly one of the two lines writes. Moving a line into itself changes
  // nothing.
  LogLine(LogLine&& other);
  LogLine& operator=(LogLine&& other);

  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  // Commits the line (see the error contract above).
  ~LogLine();

  // The prefix followed by the message. A stream in the bad state marks a
  // disabled line; stream objects read the text back through its buffer.
  std::ostringstream stream;

  // When true as the line ends, the message part (everything after the
  // prefix) is replaced by sealDataRecord of it (logging/DataRecord.h); the
  // prefix stays readable.
  bool dataRecord = false;

  // The text this line writes as its record when it ends: the stream's text,
  // its message part sealed when the line is a data record. This, never the
  // stream's own text, is what may leave the line for anything but the log:
  // a data record's message must not leave the process unsealed. A data
  // record is sealed once; the line then writes that same sealed text
  // (unless more is streamed in first), so a reader of this text and the log
  // see one record. Says nothing of whether the line writes at all (a failed
  // or disabled stream). Throws only std::bad_alloc.
  std::string recordText();

 private:
  void writePrefix(LogLevel level, std::string_view sourceFile, unsigned line);
  void commit() noexcept;

  // A copy of the prefix as written into the stream; empty for a disabled
  // line.
  std::string prefix;

  // The stream's text that was last sealed, and what it was sealed to.
  std::string sealedFrom;
  std::string sealedText;
};

}  // namespace logging

using logging::LogLine;
