#pragma once
// What a reader of one update run wants at a glance: the result that the log
// shows, said in words, and the log with its runs of identical retries folded
// into one line each. Used by the demo's report; portable, no Win32.

#include "UpdateResult.h"

#include <optional>
#include <string>
#include <vector>

namespace tidewell::test {

// What the update procedure's records show of a run.
struct LoggedUpdate {
  UpdateResult result;
  // The run found no executable at the launcher's path, at its start or
  // after a failed back-up, and so installed without backing one up.
  bool foundNoLauncher = false;
};

// The update that the procedure's records show; none when the log holds no
// closing record, or when a phase began after the last one and did not end
// (no log, or a run that ended before the update or was cut off in it). Takes
// the log's lines as they stand, without CR LF.
std::optional<LoggedUpdate> resultInLog(const std::vector<std::string>& logLines);

// The update's outcome in a few words, as a user would say it.
std::string describeResult(const LoggedUpdate& update);

// The log's lines with every run of three or more retry records of the same
// step and the same error folded into its first line and one line saying how
// many more followed and up to which attempt. Other lines stay as they are.
std::vector<std::string> foldRetryRuns(const std::vector<std::string>& logLines);

}  // namespace tidewell::test
