#include "harness/run_summary.h"

#include "harness/updater_run.h"

#include <regex>

namespace tidewell::test {

namespace {

bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A retry record of one step; records of the same step and error with
// consecutive attempt numbers form a run.
struct Retry {
  std::string step;  // level and source position: the same for one step
  std::string error;
  long attempt = 0;
  std::string time;
};

// A record text of "-5, going for attempt 2..." gives error "-5" and attempt 2. The whole text
// must fit the pattern, and retry is left untouched when it does not.
bool parseRetry(const std::string& line, Retry& retry) {
  static const std::regex form(R"((-?\d+), going for attempt (\d+)\.\.\.)");
  LogRecord record;
  std::smatch match;
  if (!parseLogLine(line, record) || !std::regex_match(record.text, match, form)) return false;
  retry = {record.level + " " + record.file + "(" + record.line + ")", match[1], std::stol(match[2]), record.time};
  return true;
}

}  // namespace

std::optional<LoggedUpdate> resultInLog(const std::vector<std::string>& logLines) {
  std::optional<UpdateResult> result;
  bool foundNoLauncher = false;
  for (const std::string& line : logLines) {
    LogRecord record;
    if (!parseLogLine(line, record)) continue;
    const std::string& text = record.text;
    // A phase that begins makes an earlier closing record no longer the
    // run's end: a failed back-up may be followed by an install, a finished
    // install by the removal of a backup, a failed one by a rollback.
    if (text == "Backing up previous version of the launcher..." ||
        text == "Installing new version of the launcher..." || startsWith(text, "Removing backup file ") ||
        text == "Restoring the old version of the launcher...") {
      result.reset();
    } else if (startsWith(text, "The launcher's executable is missing: ")) {
      foundNoLauncher = true;
      result.reset();
    } else if (startsWith(text, "Could not back up file: ")) {
      result = UpdateResult::BACKUP_FAILED;
    } else if (startsWith(text, "Moved ") && endsWith(text, " successfully.")) {
      // The install's end; with no backup to remove, the run's end too.
      result = UpdateResult::COMPLETE_SUCCESS;
    } else if (startsWith(text, "Removed backup ") && endsWith(text, " successfully.")) {
      result = UpdateResult::COMPLETE_SUCCESS;
    } else if (startsWith(text, "Couldn't remove previous version backup: ")) {
      result = UpdateResult::LEFTOVER_BACKUP;
    } else if (startsWith(text, "Failed to install update: ")) {
      // With no backup to put back, the run ends here.
      result = UpdateResult::COMPLETE_FAILURE;
    } else if (startsWith(text, "Restored ") && endsWith(text, " successfully.")) {
      result = UpdateResult::ROLLED_BACK;
    } else if (startsWith(text, "Could not restore file by moving: ")) {
      result = UpdateResult::COMPLETE_FAILURE;
    }
  }
  if (!result) return std::nullopt;
  return LoggedUpdate{*result, foundNoLauncher};
}

std::string describeResult(const LoggedUpdate& update) {
  // Without an old build at the launcher's path, a backup can only have
  // been one left by an earlier run.
  const bool noLauncher = update.foundNoLauncher;
  switch (update.result) {
    case UpdateResult::COMPLETE_SUCCESS:
      return noLauncher ? "the update worked: the new build is in place (no old build stood at the launcher's path)"
                        : "the update worked: the new build is in place and the backup removed";
    case UpdateResult::LEFTOVER_BACKUP:
      return noLauncher ? "the update worked: the new build is in place (no old build stood at the launcher's path), "
                          "but an earlier run's backup could not be removed"
                        : "the update worked: the new build is in place, but the backup could not be removed";
    case UpdateResult::BACKUP_FAILED:
      return "the update failed: the old build could not be moved aside, nothing changed";
    case UpdateResult::ROLLED_BACK:
      return noLauncher ? "the update failed: the new build could not be moved in, the old one was put back from an "
                          "earlier run's backup"
                        : "the update failed: the new build could not be moved in, the old one was put back";
    case UpdateResult::COMPLETE_FAILURE:
      return noLauncher ? "the update failed: the new build could not be moved in and no old build could be put back "
                          "(none stood at the launcher's path)"
                        : "the update failed: neither build could be put in place";
  }
  return "an unknown result";
}

// Each pass takes one ordinary line or one whole run, so the order is kept. Attempts 2 to 5 of one
// step and error become the line of attempt 2 and "... and 3 more like it, up to attempt 5".
std::vector<std::string> foldRetryRuns(const std::vector<std::string>& logLines) {
  std::vector<std::string> folded;
  size_t at = 0;
  while (at < logLines.size()) {
    Retry first;
    if (!parseRetry(logLines[at], first)) {
      folded.push_back(logLines[at++]);
      continue;
    }
    size_t end = at + 1;
    // The first record fixes step and error, while last moves along, so that each attempt must be
    // exactly one higher. A count that starts again opens a new run.
    Retry last = first;
    Retry next;
    while (end < logLines.size() && parseRetry(logLines[end], next) && next.step == first.step &&
           next.error == first.error && next.attempt == last.attempt + 1) {
      last = next;
      ++end;
    }
    const size_t length = end - at;
    // Folding two records would still take two lines, so they stay as they are.
    if (length < 3) {
      folded.insert(folded.end(), logLines.begin() + static_cast<long>(at), logLines.begin() + static_cast<long>(end));
    } else {
      folded.push_back(logLines[at]);
      folded.push_back("    ... and " + std::to_string(length - 1) + " more like it, up to attempt " +
                       std::to_string(last.attempt) + " at " + last.time);
    }
    // The record that broke the run is looked at again, as it may begin the next one.
    at = end;
  }
  return folded;
}

}  // namespace tidewell::test
