// Whole update runs of the real updater exe: command line, waiting for the
// launcher, the update itself (real and simulated), message boxes, the
// restart of the launcher or the opening of the reinstall link, the log file
// and the exit code.

#include "filesystem/windows_prelude.h"

#include "harness/current_folder.h"
#include "harness/updater_run.h"
#include "update_run_expectations.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tidewell::test;

namespace {

// Compared as a whole string with the title of each message box, so the updater and this constant
// must agree character for character.
const std::string title = "Quarvel native lancher updater";

// Converts word by word and keeps order and empty words, because the results are compared as whole
// vectors with the UTF-8 arguments that a run reports.
std::vector<std::string> utf8Words(const std::vector<std::wstring>& words) {
  std::vector<std::string> result;
  for (const std::wstring& word : words) result.push_back(toUtf8(word));
  return result;
}

// Adds nothing to the base fixture. It gives the plain TEST_F cases a suite of their own, since
// GoogleTest requires all tests of one suite to share the same fixture class.
class UpdateRunTest : public UpdaterRunTest {};

// --- Simulation: every result on demand, without touching a file ----------

struct SimulationCase {
  // Selects both the expected procedure records and the expected message box, and supplies the
  // test's name.
  UpdateResult result;
  const char* switchWord;
  int exitCode;
  // The verdict that is expected right after the record saying that the simulation matched.
  const char* resultRecord;  // "Level: text"
};

// GoogleTest finds this by argument-dependent lookup. Without it, a failing case would be printed
// as a dump of the struct's bytes.
void PrintTo(const SimulationCase& c, std::ostream* out) { *out << c.switchWord; }

class SimulatedRunTest : public UpdaterRunTest, public ::testing::WithParamInterface<SimulationCase> {};

// Builds the complete log expected after the header and compares it in one step, so a missing,
// extra or misplaced record fails the test. The file checks before it confirm that all three paths
// are as they were before the run.
TEST_P(SimulatedRunTest, ShowsTheResultWithoutTouchingAFile) {
  const SimulationCase& c = GetParam();
  // The words the launcher would receive. The two paths and the simulation switch are absent
  // because the updater uses them itself. The word with a space must come through as one word.
  const std::vector<std::wstring> handedOn = {L"--workdir", workDir(), L"two words"};
  RunOutcome run = runUpdater(updateWords({L"two words", fromUtf8(c.switchWord)}));

  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(buildAt(currentFile()), "old build");
  EXPECT_EQ(buildAt(newFile()), "new build");
  EXPECT_EQ(buildAt(backupFile()), "<missing>");
  EXPECT_TRUE(run.launcherStarts.empty()) << "a simulation starts nothing";

  expectRunHeader(run, currentFile(), newFile());
  std::vector<std::string> texts = run.texts(true);
  std::vector<std::string> expected = {"Info: Launcher is definitely closed.", "Info: Simulating update run..."};

  // In simulation the error number is whatever the thread's last-error value
  // is; it must be the same in every retry record and in the message.
  int error = 0;
  // Captures the number of a retry record: "Error: 32, going for attempt 2..." gives 32. For
  // COMPLETE_SUCCESS there is no such record, so the error stays 0, which does no harm because
  // that path's expected records contain no error number.
  const std::regex retry(R"(\w+: (-?\d+), going for attempt \d+\.\.\.)");
  for (const std::string& text : texts) {
    std::smatch match;
    if (std::regex_match(text, match, retry)) {
      error = std::stoi(match[1]);
      // The first retry is enough. The later ones are checked against its number by the comparison
      // of the whole log.
      break;
    }
  }
  for (const std::string& record : procedureRecords(c.result, newFile(), currentFile(), backupFile(), error))
    expected.push_back(record);
  expected.push_back("Info: Simulation successful, result matched the expected result.");
  expected.push_back(c.resultRecord);

  std::vector<std::string> launcherWords = utf8Words(handedOn);
  // These are the two results after which the old version starts again, so the extra word is
  // expected, and it comes last, after the words handed on. COMPLETE_FAILURE is left out because
  // it starts no launcher.
  if (c.result == UpdateResult::BACKUP_FAILED || c.result == UpdateResult::ROLLED_BACK)
    launcherWords.push_back("--skipUpdate");
  if (c.result == UpdateResult::COMPLETE_FAILURE) {
    expected.push_back("Info: Would exit with error, if this wasn't a simulation...");
  } else {
    expected.push_back("Info: Would run launcher, if this wasn't a simulation...");
    expected.push_back("Info: currentFile would be: " + toUtf8(currentFile()));
    expected.push_back("Info: Args would be:");
    // One record per word, so "two words" must show up as the single record "Info: two words" and
    // not as two.
    for (const std::string& word : launcherWords) expected.push_back("Info: " + word);
  }
  // Skips record 0, whose time differs from run to run and which expectRunHeader has checked. If
  // the log is empty, slice returns an empty vector, so this fails as a mismatch and doesn't read
  // out of range.
  EXPECT_EQ(slice(texts, 1, texts.size()), expected);

  std::vector<std::string> messages;
  for (const MessageBoxSeen& box : run.messageBoxes) {
    EXPECT_EQ(box.title, title);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    messages.push_back(box.text);
  }
  // Stays empty except for COMPLETE_FAILURE. Each inner vector is one opening of a link, so
  // opening the link twice would fail the comparison too.
  std::vector<std::vector<std::string>> expectedLinks;
  switch (c.result) {
    case UpdateResult::COMPLETE_SUCCESS:
    case UpdateResult::LEFTOVER_BACKUP:
      EXPECT_EQ(messages, std::vector<std::string>{});
      break;
    case UpdateResult::BACKUP_FAILED:
      EXPECT_EQ(messages, std::vector<std::string>{messageTextA(currentFile(), backupFile(), error)});
      break;
    case UpdateResult::ROLLED_BACK:
      // The number here is 0 and not the error taken from the retry records, even though the
      // simulated install has failed repeatedly by then. The real rollback test expects the same
      // 0.
      EXPECT_EQ(messages, std::vector<std::string>{messageTextB(0)});
      break;
    case UpdateResult::COMPLETE_FAILURE:
      EXPECT_EQ(messages, std::vector<std::string>{messageTextC(error)});
      expectedLinks.push_back({productConfig.reinstallUrl});
      break;
  }
  EXPECT_EQ(run.linksOpened, expectedLinks);
}

// The last argument names each case after its result. GoogleTest accepts only letters, digits and
// underscores there and needs the names to be unique, so a result that resultName doesn't know,
// which gives "?", could not be registered.
INSTANTIATE_TEST_SUITE_P(
    EveryResult, SimulatedRunTest,
    ::testing::Values(
        SimulationCase{UpdateResult::COMPLETE_SUCCESS, "--simulate_COMPLETE_SUCCESS", 0, "Info: Update succeeded!"},
        SimulationCase{UpdateResult::LEFTOVER_BACKUP, "--simulate_LEFTOVER_BACKUP", 0, "Info: Update succeeded!"},
        SimulationCase{UpdateResult::BACKUP_FAILED, "--simulate_BACKUP_FAILED", 0, "Error: Update failed!"},
        SimulationCase{UpdateResult::ROLLED_BACK, "--simulate_ROLLED_BACK", 0, "Error: Update failed!"},
        SimulationCase{UpdateResult::COMPLETE_FAILURE, "--simulate_COMPLETE_FAILURE", 1,
                       "Error: Update failed completely and the launcher is unrecoverable!"}),
    [](const ::testing::TestParamInfo<SimulationCase>& info) { return std::string(resultName(info.param.result)); });

// Two valid simulation switches compete, and the later one must decide. The one in capitals isn't
// recognised as a switch, so it must neither choose a result nor disappear, but reach the
// launcher's words.
TEST_F(UpdateRunTest, LaterSwitchWinsAndOtherCapitalsAreHandedOn) {
  RunOutcome run = runUpdater(
      updateWords({L"--SIMULATE_ROLLED_BACK", L"--simulate_ROLLED_BACK", L"--simulate_COMPLETE_SUCCESS"}));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(currentFile()), "old build");
  std::vector<std::string> texts = run.texts();
  // Among the five results only COMPLETE_SUCCESS is expected to write this record, so it shows
  // which switch won.
  EXPECT_EQ(run.count("Info", "Removed backup " + toUtf8(backupFile()) + " successfully."), 1u);
  EXPECT_EQ(run.count("Info", "Simulation successful, result matched the expected result."), 1u);
  auto args = std::find(texts.begin(), texts.end(), "Args would be:");
  // Must be fatal: the next statement forms args + 1, which is undefined if the search ended at
  // texts.end().
  ASSERT_NE(args, texts.end());
  // The range runs to the end of the log, so it also shows that neither the recognised switches
  // nor any later record follow the handed-on words.
  EXPECT_EQ(std::vector<std::string>(args + 1, texts.end()),
            (std::vector<std::string>{"--workdir", toUtf8(workDir()), "--SIMULATE_ROLLED_BACK"}));
  EXPECT_TRUE(run.messageBoxes.empty());
}

// With no words left over, the log has to stop after the path, without even the "Args would be:"
// line.
TEST_F(UpdateRunTest, SimulatedSuccessWithNothingToHandOnListsNoArguments) {
  // Without --workdir the log goes to the default folder. The file is deleted before the run so
  // that records of an earlier one can't be mistaken for this run's, and again afterwards. Several
  // tests here use this same path, so they must not run at the same time.
  const std::wstring defaultLog = roamingAppDataFolder() + L"\\.pelrith\\updateLog.txt";
  DeleteFileW(defaultLog.c_str());
  RunOutcome run = runUpdater({currentFile(), newFile(), L"--simulate_COMPLETE_SUCCESS"}, defaultLog);
  DeleteFileW(defaultLog.c_str());
  std::vector<std::string> texts = run.texts();
  // Guards the subtraction below: size() is unsigned, so with fewer than two records size() - 2
  // would wrap to a huge index.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(slice(texts, texts.size() - 2, 2),
            (std::vector<std::string>{"Would run launcher, if this wasn't a simulation...",
                                      "currentFile would be: " + toUtf8(currentFile())}));
}

// --- Where the log goes -----------------------------------------------------

struct WorkDirCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in the table.
  const char* name;
  // After the two paths and a simulation switch. WORK stands for the scratch
  // work folder, OTHER for another folder, ACCENTED for a folder whose name
  // is not ASCII.
  std::vector<std::wstring> extraWords;
  // A token like those in extraWords, turned into a path by folderFor when the test runs.
  const wchar_t* logFolder;  // DEFAULT, WORK or ACCENTED
};

void PrintTo(const WorkDirCase& c, std::ostream* out) { *out << c.name; }

class WorkDirTest : public UpdaterRunTest, public ::testing::WithParamInterface<WorkDirCase> {
 protected:
  // Turns a token into a real folder. The case table is built without a test object, so it can
  // only hold tokens, and the paths are looked up while the test runs.
  std::wstring folderFor(const std::wstring& token) const {
    if (token == L"DEFAULT") return roamingAppDataFolder() + L"\\.pelrith";
    if (token == L"WORK") return workDir();
    if (token == L"OTHER") return inFolder(L"other dir");
    if (token == L"ACCENTED") return inFolder(L"d\u00e9j\u00e0 vu \u2713");
    // Words that aren't tokens, such as --workdir in any capitals, pass through unchanged, so the
    // test can send a case's whole word list through this function.
    return token;
  }
};

// Checks both sides: the log is in the expected folder, and none of the other folders has one.
TEST_P(WorkDirTest, LogGoesToTheChosenFolder) {
  const std::wstring defaultLog = folderFor(L"DEFAULT") + L"\\updateLog.txt";
  // A log left by an earlier run would otherwise fail the check for stray logs, or pass for this
  // run's log in the cases that expect the default folder.
  DeleteFileW(defaultLog.c_str());
  std::vector<std::wstring> words = {currentFile(), newFile(), L"--simulate_COMPLETE_SUCCESS"};
  for (const std::wstring& word : GetParam().extraWords) words.push_back(folderFor(word));
  const std::wstring log = folderFor(GetParam().logFolder) + L"\\updateLog.txt";

  RunOutcome run = runUpdater(words, log);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.count("Info", "Update succeeded!"), 1u) << "the log is not in " << toUtf8(log);
  for (const wchar_t* token : {L"DEFAULT", L"WORK", L"OTHER", L"ACCENTED"}) {
    // Converting one side to std::wstring compares the characters. Two const wchar_t pointers
    // would be compared by address.
    if (token == std::wstring(GetParam().logFolder)) continue;
    EXPECT_FALSE(fileExists(folderFor(token) + L"\\updateLog.txt")) << "a log in " << toUtf8(folderFor(token));
  }
  DeleteFileW(defaultLog.c_str());
}

// A --workdir with no word after it falls back to the default folder, and its capitals don't
// matter, unlike those of the simulation switch. Of two --workdir switches the first wins, whereas
// of two simulation switches the later one does.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, WorkDirTest,
    ::testing::Values(WorkDirCase{"NoSwitch", {}, L"DEFAULT"},
                      WorkDirCase{"SwitchInLastPlace", {L"--workdir"}, L"DEFAULT"},
                      WorkDirCase{"SwitchInCapitals", {L"--WorkDir", L"WORK"}, L"WORK"},
                      WorkDirCase{"FirstOfTwoSwitches", {L"--workdir", L"WORK", L"--workdir", L"OTHER"}, L"WORK"},
                      WorkDirCase{"FolderNameNotAscii", {L"--workdir", L"ACCENTED"}, L"ACCENTED"}),
    [](const ::testing::TestParamInfo<WorkDirCase>& info) { return std::string(info.param.name); });

// A plain file stands where a parent folder would be needed, so the folder "logs" can't be created
// beneath it.
TEST_F(UpdateRunTest, WorkFolderThatCannotBeMadeLeavesTheRunWithoutALog) {
  writeBytes(inFolder(L"a file"), "in the way");
  const std::wstring impossible = inFolder(L"a file\\logs");
  // No simulation switch is given, so this is a real update, and the build checks below see files
  // that were really moved.
  RunOutcome run = runUpdater({currentFile(), newFile(), L"--workdir", impossible}, impossible + L"\\updateLog.txt");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.logLines.empty());
  EXPECT_EQ(buildAt(currentFile()), "new build") << "the update goes on without a log";
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  EXPECT_EQ(run.launcherStarts[0].build, "new build");
}

struct TooFewCase {
  const char* name;
  std::vector<std::wstring> words;
};

void PrintTo(const TooFewCase& c, std::ostream* out) { *out << c.name; }

class TooFewWordsTest : public UpdaterRunTest, public ::testing::WithParamInterface<TooFewCase> {};

// With fewer than two words there is nothing to update. The updater must stop before it opens a
// log, shows a message or starts the launcher, which leaves the exit code as the only sign.
TEST_P(TooFewWordsTest, EndsAtOnceWithMinusOne) {
  const std::wstring defaultLog = roamingAppDataFolder() + L"\\.pelrith\\updateLog.txt";
  DeleteFileW(defaultLog.c_str());
  RunOutcome run = runUpdater(GetParam().words, defaultLog);
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_FALSE(fileExists(defaultLog)) << "no log file is opened";
  EXPECT_TRUE(run.messageBoxes.empty());
  EXPECT_TRUE(run.launcherStarts.empty());
  EXPECT_EQ(buildAt(currentFile()), "old build");
}

// The two cases stand just below the minimum, which is two paths:
// TwoPathsAloneUpdateAndRestartWithThePathAlone shows that two words are enough.
INSTANTIATE_TEST_SUITE_P(CommandLines, TooFewWordsTest,
                         ::testing::Values(TooFewCase{"NoWords", {}}, TooFewCase{"OnePath", {L"C:\\Launcher.exe"}}),
                         [](const ::testing::TestParamInfo<TooFewCase>& info) { return std::string(info.param.name); });

// --- Real updates -------------------------------------------------------------

TEST_F(UpdateRunTest, SuccessRestartsTheNewBuildWithTheWordsExactly) {
  // Each word strains the quoting of a Windows command line: a space together with a trailing
  // backslash, which has to be doubled before the closing quote, an empty word, a tab, inner
  // quotes and characters outside ASCII. The fifth word merely contains a simulation switch, so it
  // must be handed on and must not turn the run into a simulation.
  const std::vector<std::wstring> odd = {L"--profile", L"C:\\My Games\\", L"", L"tab\there",
                                         L"say \"hi\" --simulate_COMPLETE_FAILURE", L"B\u00fccher \u2713"};
  RunOutcome run = runUpdater(updateWords(odd));

  std::vector<std::string> handedOn = utf8Words({L"--workdir", workDir()});
  for (const std::string& word : utf8Words(odd)) handedOn.push_back(word);
  // An ASSERT inside the helper leaves only the helper. This wrapper ends the test as well, so
  // launcherStarts[0] below isn't read from an empty vector.
  ASSERT_NO_FATAL_FAILURE(expectNewBuildInstalledAndStarted(run, currentFile(), newFile(), backupFile(), handedOn));
  EXPECT_EQ(run.launcherStarts[0].runtimeArguments, handedOn) << run.launcherStarts[0].commandLine;

  // The whole log, line by line.
  expectRunHeader(run, currentFile(), newFile());
  std::vector<std::string> expected = {"Info: Launcher is definitely closed."};
  // The error passed is 0, but it has no effect: the success path contains neither retries nor an
  // error number.
  for (const std::string& record :
       procedureRecords(UpdateResult::COMPLETE_SUCCESS, newFile(), currentFile(), backupFile(), 0))
    expected.push_back(record);
  expected.push_back("Info: Update succeeded!");
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()), expected);
  // Checks where the records say they come from: one of the two source files, with a line other
  // than 0.
  for (const LogRecord& record : run.records) {
    EXPECT_TRUE(record.file == "TidewellWin32.cpp" || record.file == "UpdateProcedure.cpp") << record.file;
    EXPECT_NE(record.line, "0");
  }
}

TEST_F(UpdateRunTest, TwoPathsAloneUpdateAndRestartWithThePathAlone) {
  const std::wstring defaultLog = roamingAppDataFolder() + L"\\.pelrith\\updateLog.txt";
  DeleteFileW(defaultLog.c_str());
  RunOutcome run = runUpdater({currentFile(), newFile()}, defaultLog);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(currentFile()), "new build");
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  // Pins the exact command line: the path in quotes, with no trailing space or empty argument
  // after it.
  EXPECT_EQ(run.launcherStarts[0].commandLine, "\"" + toUtf8(currentFile()) + "\"");
  EXPECT_TRUE(run.launcherStarts[0].arguments.empty());
  EXPECT_EQ(run.count("Info", "Update succeeded!"), 1u) << "the log is not in the default work folder";
  DeleteFileW(defaultLog.c_str());
}

// The launcher stays open for two seconds, less than the updater's wait of about five, so the
// updater must notice that it has closed and go on with a normal update.
TEST_F(UpdateRunTest, WaitsForTheLauncherToClose) {
  startRunningLauncher(2000);
  RunOutcome run = runUpdater(updateWords());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.count("Info", "Launcher is definitely closed."), 1u);
  EXPECT_EQ(buildAt(currentFile()), "new build");
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  EXPECT_EQ(run.launcherStarts[0].build, "new build");
  expectHelpersSucceeded();
}

// Checks only that the updater gives up waiting and begins the backup. How the update ends with
// the launcher still running is deliberately left open, so neither the exit code nor the files are
// checked.
TEST_F(UpdateRunTest, GoesOnWhenTheLauncherDoesNotClose) {
  // Well beyond the updater's wait of about five seconds, also when it is
  // slow to start.
  startRunningLauncher(12000);
  RunOutcome run = runUpdater(updateWords());
  EXPECT_EQ(run.count("Info", "Launcher isn't closed. :("), 1u);
  EXPECT_EQ(run.count("Info", "Launcher is definitely closed."), 0u);
  EXPECT_EQ(run.count("Info", "Backing up previous version of the launcher..."), 1u) << "the update is attempted";
  expectHelpersSucceeded();
}

TEST_F(UpdateRunTest, InstallSucceedsAtTheSecondAttemptAfterAHeldNewFile) {
  // The script runs in order, as pairs of a command and its operand. The new file is released only
  // when the log shows the first retry, so the first attempt must fail. 32 is the Windows error
  // for a file that another process has open (ERROR_SHARING_VIOLATION).
  startFileHolder({L"hold", newFile(), L"wait-log", L"32, going for attempt 2...", L"release", newFile()});
  RunOutcome run = runUpdater(updateWords());
  expectHelpersSucceeded();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(currentFile()), "new build");
  EXPECT_EQ(buildAt(backupFile()), "<missing>");
  std::vector<std::string> texts = run.texts(true);
  auto installing = std::find(texts.begin(), texts.end(), "Info: Installing new version of the launcher...");
  // Must be fatal, because the position found is turned into an index for the slice below.
  ASSERT_NE(installing, texts.end());
  // Takes the two records after the start of the install. One retry followed directly by the
  // success shows that the second attempt worked.
  EXPECT_EQ(slice(texts, installing - texts.begin() + 1, 2),
            (std::vector<std::string>{"Error: 32, going for attempt 2...",
                                      "Info: Moved " + toUtf8(newFile()) + " to " + toUtf8(currentFile()) +
                                          " successfully."}));
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  EXPECT_EQ(run.launcherStarts[0].build, "new build");
}

TEST_F(UpdateRunTest, HeldBackupIsLeftOverAndTheNewBuildStarts) {
  // The new file is held until the install has failed once, which leaves
  // time to get hold of the backup before the deletion starts.
  startFileHolder({L"hold", newFile(), L"wait-log", L"Previous version has been backed up as", L"hold", backupFile(),
                   L"wait-log", L"32, going for attempt 2...", L"release", newFile(), L"wait-log",
                   L"Couldn't remove previous version backup", L"release", backupFile()});
  RunOutcome run = runUpdater(updateWords());
  expectHelpersSucceeded();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(currentFile()), "new build");
  // The backup is the old executable under another name, so when its removal fails the old build
  // is still found there.
  EXPECT_EQ(buildAt(backupFile()), "old build");
  EXPECT_TRUE(run.messageBoxes.empty());
  std::vector<std::string> texts = run.texts(true);
  auto removing = std::find(texts.begin(), texts.end(), "Info: Removing backup file " + toUtf8(backupFile()));
  ASSERT_NE(removing, texts.end());
  std::vector<std::string> expected;
  // Thirty attempts give 29 records, from "Error: 32, going for attempt 2..." to "Error: 32, going
  // for attempt 30...", because the first attempt has no retry record.
  addRetries(expected, "Error", 30, 32);
  expected.push_back("Warning: Couldn't remove previous version backup: " + toUtf8(backupFile()) +
                     " with error code 32. This is probably OK, but we are not happy about it...");
  expected.push_back("Info: Update succeeded!");
  // Compares 31 records: the 29 retries, the warning and the verdict. A leftover backup still
  // counts as a successful update.
  EXPECT_EQ(slice(texts, removing - texts.begin() + 1, expected.size()), expected);
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  EXPECT_EQ(run.launcherStarts[0].build, "new build");
}

TEST_F(UpdateRunTest, BlockedInstallRollsBackAndRestartsTheOldBuildWithSkipUpdate) {
  // The new file stays held through the whole install; a folder stands at the
  // launcher's path from the back-up until the rollback has failed twice.
  startFileHolder({L"hold", newFile(), L"wait-log", L"Previous version has been backed up as", L"mkdir",
                   currentFile(), L"wait-log", L"Restoring the old version of the launcher...", L"release", newFile(),
                   L"wait-log", L", going for attempt 3...", L"rmdir", currentFile()});
  RunOutcome run = runUpdater(updateWords({L"--keep"}));
  expectHelpersSucceeded();
  expectOldBuildPutBackAndStarted(run, currentFile(), backupFile(),
                                  {"--workdir", toUtf8(workDir()), "--keep", "--skipUpdate"});
  EXPECT_EQ(buildAt(newFile()), "new build");

  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(run.count("Error", "Failed to install update: " + toUtf8(newFile()) + ". Going to attempt a rollback."), 1u);
  auto restoring = std::find(texts.begin(), texts.end(), "Info: Restoring the old version of the launcher...");
  ASSERT_NE(restoring, texts.end());
  std::vector<std::string> rollback = slice(texts, restoring - texts.begin() + 1, 4);
  ASSERT_EQ(rollback.size(), 4u);
  EXPECT_TRUE(std::regex_match(rollback[0], std::regex(R"(Error: -?\d+, going for attempt 2\.\.\.)"))) << rollback[0];
  EXPECT_TRUE(std::regex_match(rollback[1], std::regex(R"(Error: -?\d+, going for attempt 3\.\.\.)"))) << rollback[1];
  EXPECT_EQ(rollback[2], "Info: Restored " + toUtf8(backupFile()) + " to " + toUtf8(currentFile()) + " successfully.");
  EXPECT_EQ(rollback[3], "Error: Update failed!");
}

TEST_F(UpdateRunTest, HeldLauncherFailsTheBackupAndRestartsItWithSkipUpdate) {
  // The record waited for is written only after the last backup attempt, so the launcher's file
  // stays held through all thirty attempts.
  startFileHolder({L"hold", currentFile(), L"wait-log", L"Could not back up file: ", L"release", currentFile()});
  RunOutcome run = runUpdater(updateWords());
  expectHelpersSucceeded();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(currentFile()), "old build");
  EXPECT_EQ(buildAt(newFile()), "new build");
  EXPECT_EQ(buildAt(backupFile()), "<missing>");

  std::vector<std::string> expected = {"Info: Launcher is definitely closed."};
  // Gives 31 records: the start of the backup, 29 warnings with error 32 and the final error.
  // Comparing through to the end of the log also shows that no install or rollback was tried.
  for (const std::string& record :
       procedureRecords(UpdateResult::BACKUP_FAILED, newFile(), currentFile(), backupFile(), 32))
    expected.push_back(record);
  expected.push_back("Error: Update failed!");
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()), expected);

  ASSERT_EQ(run.messageBoxes.size(), 1u);
  EXPECT_EQ(run.messageBoxes[0].title, title);
  // Unlike the message after a rollback, this one carries the real error, the same 32 as in the
  // retry records.
  EXPECT_EQ(run.messageBoxes[0].text, messageTextA(currentFile(), backupFile(), 32));
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  EXPECT_EQ(run.launcherStarts[0].build, "old build");
  EXPECT_EQ(run.launcherStarts[0].arguments,
            (std::vector<std::string>{"--workdir", toUtf8(workDir()), "--skipUpdate"}));
}

// --- A folder as the new build ------------------------------------------------

// A folder at the new build's path (a wrong path, or the two words of a
// "--workdir FOLDER" taken for the two paths) is never moved in: the install
// fails at once, and the old build is put back or the run is unrecoverable.
class FolderAsNewBuildRunTest : public UpdaterRunTest {
 protected:
  void SetUp() override {
    UpdaterRunTest::SetUp();
    ASSERT_TRUE(DeleteFileW(newFile().c_str()));
    ASSERT_TRUE(CreateDirectoryW(newFile().c_str(), nullptr));
    writeBytes(insideTheFolder(), "kept");
  }
  std::wstring insideTheFolder() const { return newFile() + L"\\inside.txt"; }

  void expectTheFolderUntouched() const {
    EXPECT_EQ(buildAt(newFile()), "<folder>");
    EXPECT_EQ(fileExists(insideTheFolder()) ? readBytes(insideTheFolder()) : "<missing>", "kept");
  }
  std::string folderRecord() const {
    return "Error: The new build is a folder, not an executable: " + toUtf8(newFile()) + ".";
  }
  std::string failedInstallRecord() const {
    return "Error: Failed to install update: " + toUtf8(newFile()) + ". Going to attempt a rollback.";
  }
};

TEST_F(FolderAsNewBuildRunTest, OldBuildIsPutBackAndRestartedWithSkipUpdate) {
  RunOutcome run = runUpdater(updateWords({L"--keep"}));
  expectOldBuildPutBackAndStarted(run, currentFile(), backupFile(),
                                  {"--workdir", toUtf8(workDir()), "--keep", "--skipUpdate"});
  expectTheFolderUntouched();

  const std::string c = toUtf8(currentFile()), b = toUtf8(backupFile());
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()),
            (std::vector<std::string>{"Info: Launcher is definitely closed.",
                                      "Info: Backing up previous version of the launcher...",
                                      "Info: Previous version has been backed up as " + b + ".",
                                      "Info: Installing new version of the launcher...", folderRecord(),
                                      failedInstallRecord(), "Info: Restoring the old version of the launcher...",
                                      "Info: Restored " + b + " to " + c + " successfully.",
                                      "Error: Update failed!"}));
}

TEST_F(FolderAsNewBuildRunTest, WithoutALauncherOrBackupIsUnrecoverable) {
  ASSERT_TRUE(DeleteFileW(currentFile().c_str()));
  RunOutcome run = runUpdater(updateWords());

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(buildAt(currentFile()), "<missing>");
  EXPECT_EQ(buildAt(backupFile()), "<missing>");
  expectTheFolderUntouched();
  EXPECT_TRUE(run.launcherStarts.empty());
  ASSERT_EQ(run.messageBoxes.size(), 1u);
  EXPECT_EQ(run.messageBoxes[0].text, messageTextC(336)) << "ERROR_DIRECTORY_NOT_SUPPORTED";
  EXPECT_EQ(run.linksOpened, std::vector<std::vector<std::string>>{{productConfig.reinstallUrl}});

  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()),
            (std::vector<std::string>{"Info: Launcher is definitely closed.", missingLauncherRecord(currentFile()),
                                      "Info: Installing new version of the launcher...", folderRecord(),
                                      failedInstallRecord(),
                                      "Error: Update failed completely and the launcher is unrecoverable!"}));
}

// --- A launcher named relative to the current folder ----------------------

// The updater stands beside a launcher exe, as shipped, but runs from another
// folder with a relative launcher name. The moves resolve the name against
// the current folder, so the exe started again must be that one, holding the
// new build, and never the exe of the same name beside the updater.
TEST_F(UpdateRunTest, RelativeLauncherRestartsTheExeThatWasUpdated) {
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"updater home").c_str(), nullptr));
  const std::wstring updaterCopy = inFolder(L"updater home\\TidewellUpdater.exe");
  const std::wstring besideTheUpdater = inFolder(L"updater home\\Quarvel Launcher.exe");
  ASSERT_TRUE(CopyFileW(updaterExe().c_str(), updaterCopy.c_str(), TRUE));
  writeLauncherBuild(besideTheUpdater, "beside the updater");
  updaterProgram = updaterCopy;

  RunOutcome run;
  {
    CurrentFolder games(inFolder(L"Quarvel Games"));
    run = runUpdater({L"Quarvel Launcher.exe", newFile(), L"--workdir", workDir(), L"--keep"});
  }
  // A start of the wrong exe would still be writing its record.
  EXPECT_TRUE(waitUntilNoProcessRuns(besideTheUpdater, 30000));

  expectNewBuildInstalledAndStarted(run, currentFile(), newFile(), backupFile(),
                                    {"--workdir", toUtf8(workDir()), "--keep"});
  EXPECT_EQ(buildAt(besideTheUpdater), "beside the updater");
  for (const Json::Value& start : readJsonLines(inFolder(L"launcher-starts.jsonl")))
    EXPECT_NE(start["build"].asString(), "beside the updater") << start["commandLine"].asString();
  // The records keep the path as it was given.
  expectRunHeader(run, L"Quarvel Launcher.exe", newFile());
  EXPECT_EQ(run.count("Info", "Update succeeded!"), 1u);
}

// --- A new build at the launcher's backup name ----------------------------

// The back-up move would replace the new build with the old exe, and the
// install would then move the old exe back in. Instead the back-up fails at
// once: both builds stay where they are and the old one starts again.
struct BackupNameCase {
  const char* name;
  const wchar_t* newBuild;  // under the scratch folder; names the backup file
};

void PrintTo(const BackupNameCase& c, std::ostream* out) { *out << c.name; }

class NewBuildAtTheBackupNameRunTest : public UpdaterRunTest,
                                       public ::testing::WithParamInterface<BackupNameCase> {};

TEST_P(NewBuildAtTheBackupNameRunTest, BackUpFailsAndTheOldBuildStartsAgain) {
  ASSERT_TRUE(MoveFileW(newFile().c_str(), backupFile().c_str()));
  const std::wstring given = inFolder(GetParam().newBuild);
  RunOutcome run = runUpdater({currentFile(), given, L"--workdir", workDir()});

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(buildAt(currentFile()), "old build");
  EXPECT_EQ(buildAt(backupFile()), "new build");
  ASSERT_EQ(run.messageBoxes.size(), 1u);
  EXPECT_EQ(run.messageBoxes[0].text, messageTextA(currentFile(), backupFile(), ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(run.linksOpened.empty());
  ASSERT_EQ(run.launcherStarts.size(), 1u);
  EXPECT_EQ(run.launcherStarts[0].build, "old build");
  EXPECT_EQ(run.launcherStarts[0].arguments,
            (std::vector<std::string>{"--workdir", toUtf8(workDir()), "--skipUpdate"}));

  EXPECT_EQ(run.count("Info", "Update succeeded!"), 0u);
  const std::string c = toUtf8(currentFile()), b = toUtf8(backupFile());
  std::vector<std::string> texts = run.texts(true);
  EXPECT_EQ(slice(texts, 1, texts.size()),
            (std::vector<std::string>{
                "Info: Launcher is definitely closed.", "Info: Backing up previous version of the launcher...",
                "Error: The new build " + toUtf8(given) + " is the backup file " + b +
                    ": moving the old version there would destroy it.",
                "Error: Could not back up file: " + c + " by moving to " + b + ".", "Error: Update failed!"}));
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, NewBuildAtTheBackupNameRunTest,
    ::testing::Values(BackupNameCase{"AsIs", L"Quarvel Games\\Quarvel Launcher.exe.backup"},
                      BackupNameCase{"OtherCase", L"quarvel games\\QUARVEL LAUNCHER.EXE.Backup"}),
    [](const ::testing::TestParamInfo<BackupNameCase>& info) { return std::string(info.param.name); });

}  // namespace
