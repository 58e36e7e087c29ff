#pragma once
// Sealing of data records: the message part of a log line marked as a data
// record (LogLine::dataRecord) is replaced, as the line ends, by a text that
// only the holder of the recipient's key can read.
//
// Called only by a LogLine (LogLine::recordText), on the thread that commits
// it: by its commit, before the log system's lock is taken, or earlier, when
// a log stream hands the record to the error-reporting client. It must never
// return the message in the clear: when it cannot seal, it returns the
// failure text.
//
// A record is "[DATA]", the hex of the 32-byte key-exchange packet, then the
// hex of the libhydrogen secretbox of the message (message id 0, context
// dataRecordContext): 142 + 2n lower-case characters for n message bytes. The
// exchange with dataRecordPublicKey runs once per process; a failed exchange
// gives the failure text and is tried again by the next record. The key and
// the context are build settings (CMake cache variables of the same names).
//
// Thread-safety: none; the exchange state is process-wide and unguarded, so
// data records must be committed on one thread.

#include <ostream>
#include <string>

namespace logging {

// The failure text that stands in place of a record that could not be sealed.
inline constexpr const char* dataRecordSaveFailedText = "[DATA SAVE FAILED]";

// Takes the message part of a line (the text after its prefix) and returns
// the text to write in its place. May throw std::bad_alloc; the commit then
// drops the line.
std::string sealDataRecord(const std::string& message);

class LogLine;

// Marks a line as a data record and returns its stream for the message:
//   logging::dataRecordStream(LogLine(LogLevel::Info, __FILE__, __LINE__)) << secret;
// A disabled line (LogLevel::Debug) stays disabled.
std::ostream& dataRecordStream(LogLine& line);
std::ostream& dataRecordStream(LogLine&& line);

}  // namespace logging
