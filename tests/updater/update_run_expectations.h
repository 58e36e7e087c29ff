#pragma once
// What an update run must show: the message texts and the records that the
// update procedure writes for each path through it, as "Level: text" lines.

#include "ProductConfig.h"
#include "UpdateResult.h"
#include "harness/test_programs.h"
#include "harness/updater_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace tidewell::test {

inline const char* resultName(UpdateResult result) {
  switch (result) {
    case UpdateResult::COMPLETE_SUCCESS: return "COMPLETE_SUCCESS";
    case UpdateResult::LEFTOVER_BACKUP: return "LEFTOVER_BACKUP";
    case UpdateResult::BACKUP_FAILED: return "BACKUP_FAILED";
    case UpdateResult::ROLLED_BACK: return "ROLLED_BACK";
    case UpdateResult::COMPLETE_FAILURE: return "COMPLETE_FAILURE";
  }
  return "?";
}

inline std::string messageTextA(const std::wstring& current, const std::wstring& backup, int error) {
  return "The updater encountered a problem while backing up the original file " + toUtf8(current) + " as " +
         toUtf8(backup) + "\nError code: " + std::to_string(error) + "\nThe old version will start again.";
}

inline std::string messageTextB(int error) {
  return "The updater encountered a problem and rolled back to the previous version.\nError code: " +
         std::to_string(error) + "\nThe old version will start again.";
}

inline std::string messageTextC(int error) {
  return "The updater encountered a problem and was unable to roll back to the previous version.\nError code: " +
         std::to_string(error) + "\n\nPlease reinstall the launcher from: " + productConfig.reinstallUrl +
         "\n\nWe'll just open it for you...";
}

// The first record names the run: local time, then what is updated with what.
inline void expectRunHeader(const RunOutcome& run, const std::wstring& current, const std::wstring& replacement) {
  ASSERT_FALSE(run.records.empty()) << "no log";
  const std::regex header(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d - going to update (.*) using (.*))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.records[0].text, match, header)) << run.records[0].text;
  EXPECT_EQ(run.records[0].level, "Info");
  EXPECT_EQ(match[1], toUtf8(current));
  EXPECT_EQ(match[2], toUtf8(replacement));
}

// A run that put the new build in place and started it with exactly `words`:
// nothing left under the new file's name or the backup name, no message box,
// no link opened.
inline void expectNewBuildInstalledAndStarted(const RunOutcome& run, const std::wstring& current,
                                              const std::wstring& replacement, const std::wstring& backup,
                                              const std::vector<std::string>& words) {
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(current), "new build");
  EXPECT_EQ(buildAt(replacement), "<missing>");
  EXPECT_EQ(buildAt(backup), "<missing>");
  EXPECT_TRUE(run.messageBoxes.empty());
  EXPECT_TRUE(run.linksOpened.empty());
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  EXPECT_EQ(run.launcherStarts[0].build, "new build");
  EXPECT_EQ(run.launcherStarts[0].arguments, words) << run.launcherStarts[0].commandLine;
}

// A run whose install failed and that put the old build back: it shows the
// rolled-back box (error 0, reset by the rollback), restarts the old build
// with `words` ("--skipUpdate" last) and opens no link.
inline void expectOldBuildPutBackAndStarted(const RunOutcome& run, const std::wstring& current,
                                            const std::wstring& backup, const std::vector<std::string>& words) {
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(current), "old build");
  EXPECT_EQ(buildAt(backup), "<missing>");
  ASSERT_EQ(run.messageBoxes.size(), 1u);
  EXPECT_EQ(run.messageBoxes[0].text, messageTextB(0));
  EXPECT_TRUE(run.linksOpened.empty());
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  EXPECT_EQ(run.launcherStarts[0].build, "old build");
  EXPECT_EQ(run.launcherStarts[0].arguments, words) << run.launcherStarts[0].commandLine;
}

inline std::vector<std::string> slice(const std::vector<std::string>& all, size_t from, size_t count) {
  if (from >= all.size()) return {};
  return std::vector<std::string>(all.begin() + from, all.begin() + std::min(all.size(), from + count));
}

// The record of a real run that finds no executable at the launcher's path
// (and so backs nothing up).
inline std::string missingLauncherRecord(const std::wstring& currentFile) {
  return "Info: The launcher's executable is missing: " + toUtf8(currentFile) + ". There is nothing to back up.";
}

// The retry records of a phase that made `attempts` attempts, each carrying
// the error of the attempt before it.
inline void addRetries(std::vector<std::string>& records, const std::string& level, int attempts, int error) {
  for (int attempt = 2; attempt <= attempts; ++attempt)
    records.push_back(level + ": " + std::to_string(error) + ", going for attempt " + std::to_string(attempt) + "...");
}

// The records of one call of the update procedure in which every failing
// phase failed with `error` each time (as in simulation, where the error is
// whatever the thread's last-error value is).
inline std::vector<std::string> procedureRecords(UpdateResult result, const std::wstring& newFile,
                                                 const std::wstring& currentFile, const std::wstring& backupFile,
                                                 int error) {
  const std::string n = toUtf8(newFile), c = toUtf8(currentFile), b = toUtf8(backupFile);
  std::vector<std::string> records = {"Info: Backing up previous version of the launcher..."};
  if (result == UpdateResult::BACKUP_FAILED) {
    addRetries(records, "Warning", 30, error);
    records.push_back("Error: Could not back up file: " + c + " by moving to " + b + ".");
    return records;
  }
  records.push_back("Info: Previous version has been backed up as " + b + ".");
  records.push_back("Info: Installing new version of the launcher...");
  if (result == UpdateResult::COMPLETE_SUCCESS || result == UpdateResult::LEFTOVER_BACKUP) {
    records.push_back("Info: Moved " + n + " to " + c + " successfully.");
    records.push_back("Info: Removing backup file " + b);
    if (result == UpdateResult::COMPLETE_SUCCESS) {
      records.push_back("Info: Removed backup " + b + " successfully.");
    } else {
      addRetries(records, "Error", 30, error);
      records.push_back("Warning: Couldn't remove previous version backup: " + b + " with error code " +
                        std::to_string(error) + ". This is probably OK, but we are not happy about it...");
    }
    return records;
  }
  addRetries(records, "Error", 30, error);
  records.push_back("Error: Failed to install update: " + n + ". Going to attempt a rollback.");
  records.push_back("Info: Restoring the old version of the launcher...");
  if (result == UpdateResult::ROLLED_BACK) {
    records.push_back("Info: Restored " + b + " to " + c + " successfully.");
  } else {
    addRetries(records, "Error", 120, error);
    records.push_back("Error: Could not restore file by moving: " + b + " to " + c + "!!! This is a fatal error.");
  }
  return records;
}

// The records of one real call that found no executable at the launcher's
// path (every failing phase failing with `error`): no back-up phase, and,
// without a backup left by an earlier run, no clean-up after the install and
// no rollback after a failed one. Not for BACKUP_FAILED; without an earlier
// backup only COMPLETE_SUCCESS and COMPLETE_FAILURE can be.
inline std::vector<std::string> recordsWithoutLauncher(UpdateResult result, const std::wstring& newFile,
                                                       const std::wstring& currentFile,
                                                       const std::wstring& backupFile, int error,
                                                       bool earlierBackup) {
  std::vector<std::string> records = procedureRecords(result, newFile, currentFile, backupFile, error);
  // "Backing up ..." and "Previous version has been backed up as ..."
  records.erase(records.begin(), records.begin() + 2);
  records.insert(records.begin(), missingLauncherRecord(currentFile));
  if (!earlierBackup) {
    const auto phaseForTheBackup = std::find_if(records.begin(), records.end(), [](const std::string& record) {
      return record.rfind("Info: Removing backup file ", 0) == 0 ||
             record == "Info: Restoring the old version of the launcher...";
    });
    records.erase(phaseForTheBackup, records.end());
  }
  return records;
}

}  // namespace tidewell::test
