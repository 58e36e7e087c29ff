#pragma once
// What a reader of one update run wants at a glance: the result that the log
// shows, said in words, and the log with its runs of identical retries folded
// into one line each. Used by the demo's report; portable, no Win32.

#include "UpdateResult.h"

#include <optional>
#include <string>
#include <vector>

namespace tidewell::test {

// The result that the update procedure's closing record names; none when the
// log holds no such record (no log, or a run that ended before the update).
// Takes the log's lines as they stand, without CR LF.
std::optional<UpdateResult> resultInLog(const std::vector<std::string>& logLines);

// The result in a few words, as a user would say it.
std::string describeResult(UpdateResult result);

// The log's lines with every run of three or more retry records of the same
// step and the same error folded into its first line and one line saying how
// many more followed and up to which attempt. Other lines stay as they are.
std::vector<std::string> foldRetryRuns(const std::vector<std::string>& logLines);

}  // namespace tidewell::test
