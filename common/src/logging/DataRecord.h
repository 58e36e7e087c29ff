#pragma once
// Sealing of data records: the message part of a log line marked as a data
// record (LogLine::dataRecord) is replaced, as the line ends, by a text that
// only the holder of the recipient's key can read.
//
// Called only by the commit of a LogLine, on the committing thread, before
// the log system's lock is taken. It must never return the message in the
// clear: when it cannot seal, it returns the failure text.

#include <string>

namespace logging {

// The failure text that stands in place of a record that could not be sealed.
inline constexpr const char* dataRecordSaveFailedText = "[DATA SAVE FAILED]";

// Takes the message part of a line (the text after its prefix) and returns
// the text to write in its place. May throw std::bad_alloc; the commit then
// drops the line.
std::string sealDataRecord(const std::string& message);

}  // namespace logging
