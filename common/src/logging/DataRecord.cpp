// The sealing step of data records when this library is built without a
// sealing implementation: the record is never written in the clear, it reads
// as the failure text. A sealing implementation replaces this file.
#include "logging/DataRecord.h"

namespace logging {

std::string sealDataRecord(const std::string&) { return dataRecordSaveFailedText; }

}  // namespace logging
