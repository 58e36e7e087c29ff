// Whole update runs that find no executable at the launcher's path: the run
// after one that was cut off between the back-up and the install (the old
// build under the backup name), and a launcher that is simply gone. Such a
// run installs without a back-up, and never tells the user that the old
// version will start when there is none. A path that cannot be queried is
// not taken for a missing launcher.

#include "filesystem/windows_prelude.h"

#include "harness/updater_run.h"
#include "update_run_expectations.h"

#include <gtest/gtest.h>

using namespace tidewell::test;

namespace {

class MissingLauncherRunTest : public UpdaterRunTest {
 protected:
  // Cuts a run off during the install retries, the new file held by a file
  // holder that lets go only when holderRelease is set (a held file cannot be
  // read back before that). Leaves nothing at the launcher's path and the old
  // build under the backup name.
  void cutOffARunAfterTheBackup() {
    startFileHolder({L"hold", newFile(), L"wait-event", holderRelease, L"release", newFile()});
    RunOutcome cutOff = runUpdaterCutOff(updateWords(), "32, going for attempt 2...");
    EXPECT_EQ(cutOff.count("Info", "Previous version has been backed up as " + toUtf8(backupFile()) + "."), 1u);
    EXPECT_TRUE(cutOff.messageBoxes.empty());
    EXPECT_TRUE(cutOff.launcherStarts.empty());
    ASSERT_EQ(buildAt(currentFile()), "<missing>") << "the cut-off came too late";
    ASSERT_EQ(buildAt(backupFile()), "old build");
  }

  const std::wstring holderRelease = uniqueObjectName(L"tidewell-holder-release");
};

TEST_F(MissingLauncherRunTest, RunAfterOneCutOffAfterTheBackupInstallsAndRemovesTheBackup) {
  cutOffARunAfterTheBackup();
  setEvent(holderRelease);
  expectHelpersSucceeded();
  ASSERT_EQ(buildAt(newFile()), "new build");

  RunOutcome run = runUpdater(updateWords({L"two words"}));
  expectNewBuildInstalledAndStarted(run, currentFile(), newFile(), backupFile(),
                                    {"--workdir", toUtf8(workDir()), "two words"});

  expectRunHeader(run, currentFile(), newFile());
  const std::string n = toUtf8(newFile()), c = toUtf8(currentFile()), b = toUtf8(backupFile());
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()),
            (std::vector<std::string>{"Info: Launcher is definitely closed.", missingLauncherRecord(currentFile()),
                                      "Info: Installing new version of the launcher...",
                                      "Info: Moved " + n + " to " + c + " successfully.",
                                      "Info: Removing backup file " + b, "Info: Removed backup " + b + " successfully.",
                                      "Info: Update succeeded!"}));
}

TEST_F(MissingLauncherRunTest, RunAfterOneCutOffAfterTheBackupRollsBackAFailedInstall) {
  // The new file stays held through the second run too: its install fails
  // for all 30 attempts.
  cutOffARunAfterTheBackup();
  RunOutcome run = runUpdater(updateWords({L"--keep"}));
  setEvent(holderRelease);
  expectHelpersSucceeded();

  expectOldBuildPutBackAndStarted(run, currentFile(), backupFile(),
                                  {"--workdir", toUtf8(workDir()), "--keep", "--skipUpdate"});
  EXPECT_EQ(buildAt(newFile()), "new build");

  const std::string n = toUtf8(newFile()), c = toUtf8(currentFile()), b = toUtf8(backupFile());
  std::vector<std::string> expected = {"Info: Launcher is definitely closed.", missingLauncherRecord(currentFile()),
                                       "Info: Installing new version of the launcher..."};
  addRetries(expected, "Error", 30, 32);
  expected.push_back("Error: Failed to install update: " + n + ". Going to attempt a rollback.");
  expected.push_back("Info: Restoring the old version of the launcher...");
  expected.push_back("Info: Restored " + b + " to " + c + " successfully.");
  expected.push_back("Error: Update failed!");
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()), expected);
}

TEST_F(MissingLauncherRunTest, GoneLauncherIsInstalledAndStarted) {
  ASSERT_TRUE(DeleteFileW(currentFile().c_str()));
  RunOutcome run = runUpdater(updateWords({L"two words"}));
  expectNewBuildInstalledAndStarted(run, currentFile(), newFile(), backupFile(),
                                    {"--workdir", toUtf8(workDir()), "two words"});

  // No backup, so no clean-up either.
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()),
            (std::vector<std::string>{"Info: Launcher is definitely closed.", missingLauncherRecord(currentFile()),
                                      "Info: Installing new version of the launcher...",
                                      "Info: Moved " + toUtf8(newFile()) + " to " + toUtf8(currentFile()) +
                                          " successfully.",
                                      "Info: Update succeeded!"}));
}

TEST_F(MissingLauncherRunTest, GoneLauncherWithoutANewBuildIsUnrecoverable) {
  ASSERT_TRUE(DeleteFileW(currentFile().c_str()));
  ASSERT_TRUE(DeleteFileW(newFile().c_str()));
  RunOutcome run = runUpdater(updateWords({L"two words"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(buildAt(currentFile()), "<missing>");
  EXPECT_EQ(buildAt(backupFile()), "<missing>");
  EXPECT_TRUE(run.launcherStarts.empty());
  ASSERT_EQ(run.messageBoxes.size(), 1u);
  EXPECT_EQ(run.messageBoxes[0].text, messageTextC(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(run.linksOpened, std::vector<std::vector<std::string>>{{productConfig.reinstallUrl}});

  // Nothing to roll back: no rollback attempts.
  std::vector<std::string> expected = {"Info: Launcher is definitely closed.", missingLauncherRecord(currentFile()),
                                       "Info: Installing new version of the launcher..."};
  addRetries(expected, "Error", 30, ERROR_FILE_NOT_FOUND);
  expected.push_back("Error: Failed to install update: " + toUtf8(newFile()) + ". Going to attempt a rollback.");
  expected.push_back("Error: Update failed completely and the launcher is unrecoverable!");
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()), expected);
}

TEST_F(MissingLauncherRunTest, LauncherPathThatCannotBeQueriedIsNoMissingLauncher) {
  // Windows refuses '*' in a name: the query of the path and every move of
  // it fail with ERROR_INVALID_NAME, which says nothing about whether a
  // launcher stands there. The run ends as any failed back-up does, without
  // an install over what may be a working launcher.
  const std::wstring refused = inFolder(L"Quarvel Games\\Quarvel*Launcher.exe");
  const std::wstring refusedBackup = refused + L".backup";
  RunOutcome run = runUpdater({refused, newFile(), L"--workdir", workDir()});

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(newFile()), "new build");
  EXPECT_EQ(buildAt(currentFile()), "old build");
  EXPECT_EQ(buildAt(backupFile()), "<missing>");
  ASSERT_EQ(run.messageBoxes.size(), 1u);
  EXPECT_EQ(run.messageBoxes[0].text, messageTextA(refused, refusedBackup, ERROR_INVALID_NAME));
  EXPECT_TRUE(run.linksOpened.empty());
  EXPECT_TRUE(run.launcherStarts.empty()) << "nothing can start under a refused name";

  std::vector<std::string> expected = {"Info: Launcher is definitely closed."};
  for (const std::string& record :
       procedureRecords(UpdateResult::BACKUP_FAILED, newFile(), refused, refusedBackup, ERROR_INVALID_NAME))
    expected.push_back(record);
  expected.push_back("Error: Update failed!");
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()), expected);
}

}  // namespace
