// The demo's reading of a log: which result it shows, and the log with its
// runs of retries folded.

#include "harness/run_summary.h"
#include "harness/updater_run.h"
#include "update_run_expectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace tidewell::test;

namespace {

const std::wstring current = L"C:\\Quarvel Games\\Quarvel Launcher.exe";
const std::wstring replacement = L"C:\\downloads\\Quarvel Launcher 2.0.exe";
const std::wstring backup = current + L".backup";

// Log lines for "Level: text" records, one ten-millionth of a second apart,
// the time of line i ending in i.
std::vector<std::string> logLines(const std::vector<std::string>& records,
                                  const std::string& source = "UpdateProcedure.cpp(35)") {
  std::vector<std::string> lines;
  for (const std::string& record : records) {
    const size_t colon = record.find(": ");
    char time[40];
    std::snprintf(time, sizeof time, "2026-12-21 12:00:01.%07zu", lines.size());
    lines.push_back("[" + record.substr(0, colon) + ": " + time + ": " + source + "] " + record.substr(colon + 2));
  }
  return lines;
}

std::vector<std::string> concatenated(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(RunSummaryTest, NamesTheResultOfEveryPathThroughTheUpdate) {
  struct Case {
    const char* path;
    std::vector<std::string> procedure;  // the procedure's records
    UpdateResult result;
    bool foundNoLauncher;
  };
  auto withLauncher = [](UpdateResult result) {
    return procedureRecords(result, replacement, current, backup, 32);
  };
  auto withoutLauncher = [](UpdateResult result, bool earlierBackup) {
    return recordsWithoutLauncher(result, replacement, current, backup, 2, earlierBackup);
  };
  const Case cases[] = {
      {"replaced", withLauncher(UpdateResult::COMPLETE_SUCCESS), UpdateResult::COMPLETE_SUCCESS, false},
      {"backup left over", withLauncher(UpdateResult::LEFTOVER_BACKUP), UpdateResult::LEFTOVER_BACKUP, false},
      {"back-up failed", withLauncher(UpdateResult::BACKUP_FAILED), UpdateResult::BACKUP_FAILED, false},
      {"rolled back", withLauncher(UpdateResult::ROLLED_BACK), UpdateResult::ROLLED_BACK, false},
      {"rollback failed", withLauncher(UpdateResult::COMPLETE_FAILURE), UpdateResult::COMPLETE_FAILURE, false},
      {"no launcher, installed", withoutLauncher(UpdateResult::COMPLETE_SUCCESS, false),
       UpdateResult::COMPLETE_SUCCESS, true},
      {"no launcher, earlier backup removed", withoutLauncher(UpdateResult::COMPLETE_SUCCESS, true),
       UpdateResult::COMPLETE_SUCCESS, true},
      {"no launcher, earlier backup left over", withoutLauncher(UpdateResult::LEFTOVER_BACKUP, true),
       UpdateResult::LEFTOVER_BACKUP, true},
      {"no launcher, install failed, nothing to put back", withoutLauncher(UpdateResult::COMPLETE_FAILURE, false),
       UpdateResult::COMPLETE_FAILURE, true},
      {"no launcher, earlier backup put back", withoutLauncher(UpdateResult::ROLLED_BACK, true),
       UpdateResult::ROLLED_BACK, true},
      {"no launcher, earlier backup not put back", withoutLauncher(UpdateResult::COMPLETE_FAILURE, true),
       UpdateResult::COMPLETE_FAILURE, true},
      {"launcher gone during the back-up, installed",
       concatenated(withLauncher(UpdateResult::BACKUP_FAILED), withoutLauncher(UpdateResult::COMPLETE_SUCCESS, false)),
       UpdateResult::COMPLETE_SUCCESS, true},
      {"launcher gone during the back-up, install failed",
       concatenated(withLauncher(UpdateResult::BACKUP_FAILED), withoutLauncher(UpdateResult::COMPLETE_FAILURE, false)),
       UpdateResult::COMPLETE_FAILURE, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.path);
    const bool worked = row.result == UpdateResult::COMPLETE_SUCCESS || row.result == UpdateResult::LEFTOVER_BACKUP;
    std::vector<std::string> records = {"Info: 21-12-2026 13:00:01 - going to update " + toUtf8(current) + " using " +
                                        toUtf8(replacement)};
    records.insert(records.end(), row.procedure.begin(), row.procedure.end());
    records.push_back(worked ? "Info: Update succeeded!"
                      : row.result == UpdateResult::COMPLETE_FAILURE
                          ? "Error: Update failed completely and the launcher is unrecoverable!"
                          : "Error: Update failed!");
    const std::optional<LoggedUpdate> found = resultInLog(logLines(records));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(resultName(found->result), std::string(resultName(row.result)));
    EXPECT_EQ(found->foundNoLauncher, row.foundNoLauncher);
    const std::string description = describeResult(*found);
    EXPECT_EQ(description.rfind(worked ? "the update worked: " : "the update failed: ", 0), 0u) << description;
  }
}

// The records of a run cut off as the given record was written.
std::vector<std::string> cutOffAt(const std::vector<std::string>& records, const std::string& lastRecord) {
  const auto last = std::find(records.begin(), records.end(), lastRecord);
  EXPECT_NE(last, records.end()) << lastRecord;
  return std::vector<std::string>(records.begin(), last == records.end() ? last : last + 1);
}

TEST(RunSummaryTest, NamesNoResultForARunCutOffInThePhaseAfterAClosingRecord) {
  const std::vector<std::string> goneDuringTheBackUp =
      concatenated(procedureRecords(UpdateResult::BACKUP_FAILED, replacement, current, backup, 2),
                   recordsWithoutLauncher(UpdateResult::COMPLETE_SUCCESS, replacement, current, backup, 2, false));
  const std::vector<std::string> cutOffs[] = {
      cutOffAt(goneDuringTheBackUp, "Info: Installing new version of the launcher..."),
      cutOffAt(procedureRecords(UpdateResult::COMPLETE_SUCCESS, replacement, current, backup, 32),
               "Info: Removing backup file " + toUtf8(backup)),
      cutOffAt(procedureRecords(UpdateResult::ROLLED_BACK, replacement, current, backup, 32),
               "Info: Restoring the old version of the launcher..."),
  };
  for (const std::vector<std::string>& records : cutOffs) {
    SCOPED_TRACE(records.back());
    EXPECT_FALSE(resultInLog(logLines(records)).has_value());
  }
}

TEST(RunSummaryTest, NamesNoResultForALogThatEndsBeforeTheUpdate) {
  EXPECT_FALSE(resultInLog({}).has_value());
  EXPECT_FALSE(resultInLog(logLines({"Info: Launcher is definitely closed.",
                                     "Info: Backing up previous version of the launcher..."}))
                   .has_value());
  // The texts count only as records, not as parts of other lines.
  EXPECT_FALSE(resultInLog({"Removed backup C:\\x successfully."}).has_value());
}

TEST(RunSummaryTest, FoldsEachRunOfRetriesIntoTwoLines) {
  // An unrecoverable update: 29 retries to move the new build in, then 119
  // retries of the move back, all from the same source line.
  const std::vector<std::string> lines =
      logLines(procedureRecords(UpdateResult::COMPLETE_FAILURE, replacement, current, backup, 5));
  ASSERT_EQ(lines.size(), 154u);
  const std::vector<std::string> expected = {
      lines[0], lines[1], lines[2],  // backing up, backed up, installing
      lines[3],                      // the first retry of the install
      "    ... and 28 more like it, up to attempt 30 at 2026-12-21 12:00:01.0000031",
      lines[32], lines[33],          // the failed install, the rollback
      lines[34],                     // the first retry of the rollback
      "    ... and 118 more like it, up to attempt 120 at 2026-12-21 12:00:01.0000152",
      lines[153],
  };
  EXPECT_EQ(foldRetryRuns(lines), expected);
}

TEST(RunSummaryTest, FoldsOnlyRunsOfOneStepWithOneError) {
  struct Case {
    const char* name;
    std::vector<std::string> records;
    size_t foldedLines;
  };
  const Case cases[] = {
      {"two retries stay", {"Error: 5, going for attempt 2...", "Error: 5, going for attempt 3..."}, 2},
      {"three retries fold", {"Error: 5, going for attempt 2...", "Error: 5, going for attempt 3...",
                              "Error: 5, going for attempt 4..."}, 2},
      {"another error ends a run", {"Error: 5, going for attempt 2...", "Error: 5, going for attempt 3...",
                                    "Error: 32, going for attempt 4...", "Error: 32, going for attempt 5..."}, 4},
      {"another level ends a run", {"Warning: 5, going for attempt 2...", "Warning: 5, going for attempt 3...",
                                    "Error: 5, going for attempt 4...", "Error: 5, going for attempt 5..."}, 4},
      {"a new count ends a run", {"Error: 5, going for attempt 2...", "Error: 5, going for attempt 3...",
                                  "Error: 5, going for attempt 2...", "Error: 5, going for attempt 3..."}, 4},
      {"other records stay", {"Info: a", "Info: a", "Info: a", "Info: a"}, 4},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> lines = logLines(row.records);
    const std::vector<std::string> folded = foldRetryRuns(lines);
    EXPECT_EQ(folded.size(), row.foldedLines);
    EXPECT_EQ(folded.front(), lines.front());
  }
}

}  // namespace
