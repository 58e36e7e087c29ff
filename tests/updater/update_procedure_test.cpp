// The update procedure against real files: what it moves, what it hands back,
// and every record it writes. Whatever gets in the way of a file operation is
// made to let go from the log sink, at a chosen record, so that a retry
// succeeds at a known attempt without depending on timing.
//
// The phases that fail all their attempts take 29 s or more for real; they run
// here in simulation and for real in the end-to-end tests.

#include "filesystem/windows_prelude.h"

#include "UpdateProcedure.h"
#include "harness/test_programs.h"
#include "logging/LogSystem.h"
#include "support/temp_folder.h"
#include "update_run_expectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tidewell::test;

namespace {

// Every line the procedure writes, and a hook that runs on each one (inside
// the log system's lock: it must not log).
std::vector<std::string> recordedLines;
std::function<void(const std::string&)> onLine;

void recordingSink(std::string_view line) {
  recordedLines.emplace_back(line);
  if (onLine) onLine(recordedLines.back());
}

// "Level: text" of each line, the prefix with its time dropped.
std::vector<std::string> recordedTexts() {
  std::vector<std::string> texts;
  for (const std::string& line : recordedLines) {
    size_t levelEnd = line.find(':');
    size_t textStart = line.find(")] ");
    if (line.empty() || line[0] != '[' || levelEnd == std::string::npos || textStart == std::string::npos) {
      texts.push_back("<malformed> " + line);
      continue;
    }
    texts.push_back(line.substr(1, levelEnd - 1) + ": " + line.substr(textStart + 3));
  }
  return texts;
}

// Opens a file the way a virus scanner might: reading, sharing nothing.
HANDLE holdFile(const std::wstring& file) {
  return CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class UpdateProcedureTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    recordedLines.clear();
    onLine = nullptr;
    logging::logSystem->setSink(recordingSink);
    recordedLines.clear();  // whatever was held before this test
    current = inFolder(L"Quarvel Launcher.exe");
    replacement = inFolder(L"Quarvel Launcher new.exe");
    backup = current + L".backup";
    writeBytes(current, "old build");
    writeBytes(replacement, "new build");
  }
  void TearDown() override {
    onLine = nullptr;
    TempFolderTest::TearDown();
  }

  std::string contentOf(const std::wstring& file) const { return fileExists(file) ? readBytes(file) : "<missing>"; }

  std::wstring current, replacement, backup;
};

TEST_F(UpdateProcedureTest, ReplacesTheExecutableAndRemovesTheBackup) {
  int lastError = -7;
  EXPECT_EQ(performUpdate(replacement, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS),
            UpdateResult::COMPLETE_SUCCESS);
  EXPECT_EQ(lastError, 0);
  EXPECT_EQ(contentOf(current), "new build");
  EXPECT_EQ(contentOf(replacement), "<missing>");
  EXPECT_EQ(contentOf(backup), "<missing>");
  EXPECT_EQ(recordedTexts(), procedureRecords(UpdateResult::COMPLETE_SUCCESS, replacement, current, backup, 0));
}

TEST_F(UpdateProcedureTest, ReplacesABackupLeftByAnEarlierRun) {
  writeBytes(backup, "stale backup");
  int lastError = 0;
  EXPECT_EQ(performUpdate(replacement, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS),
            UpdateResult::COMPLETE_SUCCESS);
  EXPECT_EQ(contentOf(current), "new build");
  EXPECT_EQ(contentOf(backup), "<missing>");
}

TEST_F(UpdateProcedureTest, InstallsANewFileFromAnotherVolume) {
  // Wine shows the Unix root as Z:; /dev/shm is a memory file system there,
  // another device than the scratch folder.
  const std::wstring otherVolume = L"Z:\\dev\\shm\\" + uniqueObjectName(L"tidewell-new") + L".exe";
  HANDLE file = CreateFileW(otherVolume.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no second volume to put the new file on";
  DWORD written = 0;
  WriteFile(file, "new build", 9, &written, nullptr);
  CloseHandle(file);
  const std::wstring probe = inFolder(L"probe");
  if (MoveFileExW(otherVolume.c_str(), probe.c_str(), 0)) {
    MoveFileExW(probe.c_str(), otherVolume.c_str(), MOVEFILE_COPY_ALLOWED);
    DeleteFileW(otherVolume.c_str());
    GTEST_SKIP() << "Z:\\dev\\shm is on the same volume here";
  }
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));

  int lastError = 0;
  EXPECT_EQ(performUpdate(otherVolume, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS),
            UpdateResult::COMPLETE_SUCCESS);
  EXPECT_EQ(lastError, 0);
  EXPECT_EQ(contentOf(current), "new build");
  EXPECT_EQ(contentOf(otherVolume), "<missing>");
  DeleteFileW(otherVolume.c_str());
}

TEST_F(UpdateProcedureTest, InstallRetriesCarryTheErrorOfTheAttemptBefore) {
  HANDLE held = holdFile(replacement);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  onLine = [&](const std::string& line) {
    if (line.find("going for attempt 3...") != std::string::npos && held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
    }
  };
  int lastError = 0;
  EXPECT_EQ(performUpdate(replacement, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS),
            UpdateResult::COMPLETE_SUCCESS);
  EXPECT_EQ(lastError, 0) << "a successful install resets the error";
  EXPECT_EQ(contentOf(current), "new build");

  std::vector<std::string> texts = recordedTexts();
  auto installing = std::find(texts.begin(), texts.end(), "Info: Installing new version of the launcher...");
  ASSERT_NE(installing, texts.end());
  ASSERT_GE(texts.end() - installing, 4);
  EXPECT_EQ(installing[1], "Error: 32, going for attempt 2...");
  EXPECT_EQ(installing[2], "Error: 32, going for attempt 3...");
  EXPECT_EQ(installing[3],
            "Info: Moved " + toUtf8(replacement) + " to " + toUtf8(current) + " successfully.");
}

TEST_F(UpdateProcedureTest, SuccessAfterAFailedDeleteHandsBackThatDeletesError) {
  HANDLE held = INVALID_HANDLE_VALUE;
  onLine = [&](const std::string& line) {
    if (line.find("Removing backup file") != std::string::npos) held = holdFile(backup);
    if (line.find("going for attempt 2...") != std::string::npos && held != INVALID_HANDLE_VALUE) {
      CloseHandle(held);
      held = INVALID_HANDLE_VALUE;
    }
  };
  int lastError = 0;
  EXPECT_EQ(performUpdate(replacement, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS),
            UpdateResult::COMPLETE_SUCCESS);
  EXPECT_EQ(lastError, ERROR_SHARING_VIOLATION) << "the deletion's success does not reset the error";
  EXPECT_EQ(contentOf(backup), "<missing>");
  std::vector<std::string> texts = recordedTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()),
            (std::vector<std::string>{"Error: 32, going for attempt 2...",
                                      "Info: Removed backup " + toUtf8(backup) + " successfully."}));
}

TEST_F(UpdateProcedureTest, ExecutableGoneDuringTheBackUpIsInstalledAllTheSame) {
  // Gone after the procedure looked for it and before the first move: the
  // back-up phase fails for all its attempts, and the user must not be told
  // that the old version starts again.
  onLine = [&](const std::string& line) {
    if (line.find("Backing up previous version of the launcher...") != std::string::npos)
      DeleteFileW(current.c_str());
  };
  int lastError = 0;
  EXPECT_EQ(performUpdate(replacement, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS),
            UpdateResult::COMPLETE_SUCCESS);
  EXPECT_EQ(lastError, 0);
  EXPECT_EQ(contentOf(current), "new build");
  EXPECT_EQ(contentOf(backup), "<missing>");

  std::vector<std::string> expected = {"Info: Backing up previous version of the launcher..."};
  addRetries(expected, "Warning", 30, ERROR_FILE_NOT_FOUND);
  expected.push_back("Error: Could not back up file: " + toUtf8(current) + " by moving to " + toUtf8(backup) + ".");
  expected.push_back(missingLauncherRecord(current));
  expected.push_back("Info: Installing new version of the launcher...");
  expected.push_back("Info: Moved " + toUtf8(replacement) + " to " + toUtf8(current) + " successfully.");
  EXPECT_EQ(recordedTexts(), expected);
}

// Folders where the executables belong are never moved: not aside under the
// backup name (where it would stop every later back-up), and not into the
// launcher's place as if it were the old version.
struct FolderCase {
  const char* name;
  bool atLauncher;  // the folder stands at the launcher's path, else under the backup name
  bool hasNewFile;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class FolderInTheWayTest : public UpdateProcedureTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderInTheWayTest, IsLeftInPlaceAndTheUpdateIsUnrecoverable) {
  const FolderCase& c = GetParam();
  const std::wstring& folderPath = c.atLauncher ? current : backup;
  ASSERT_TRUE(DeleteFileW(current.c_str()));
  if (!c.hasNewFile) {
    ASSERT_TRUE(DeleteFileW(replacement.c_str()));
  }
  ASSERT_TRUE(CreateDirectoryW(folderPath.c_str(), nullptr));

  int lastError = 0;
  EXPECT_EQ(performUpdate(replacement, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS),
            UpdateResult::COMPLETE_FAILURE);
  EXPECT_NE(lastError, 0);
  EXPECT_EQ(buildAt(folderPath), "<folder>");
  EXPECT_EQ(buildAt(c.atLauncher ? backup : current), "<missing>");
  EXPECT_EQ(contentOf(replacement), c.hasNewFile ? "new build" : "<missing>");

  // The install's attempts, and no rollback.
  std::vector<std::string> expected = {missingLauncherRecord(current), "Info: Installing new version of the launcher..."};
  addRetries(expected, "Error", 30, lastError);
  expected.push_back("Error: Failed to install update: " + toUtf8(replacement) + ". Going to attempt a rollback.");
  EXPECT_EQ(recordedTexts(), expected);
  RemoveDirectoryW(folderPath.c_str());
}

INSTANTIATE_TEST_SUITE_P(NoExecutable, FolderInTheWayTest,
                         ::testing::Values(FolderCase{"AtTheLaunchersPath", true, true},
                                           FolderCase{"AtTheBackupPath", false, false}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// A folder at the new build's path is never moved in, whatever it holds:
// the install gives up at its first attempt and the failure takes its usual
// course, so the backup (the only copy of the old executable) goes back.
struct FolderAsNewBuildCase {
  const char* name;
  bool launcherInPlace;
  bool backupFromAnEarlierRun;  // only where no launcher stands
  UpdateResult result;
};

void PrintTo(const FolderAsNewBuildCase& c, std::ostream* out) { *out << c.name; }

class FolderAsNewBuildTest : public UpdateProcedureTest, public ::testing::WithParamInterface<FolderAsNewBuildCase> {};

TEST_P(FolderAsNewBuildTest, IsNotMovedInAndTheInstallFails) {
  const FolderAsNewBuildCase& c = GetParam();
  const std::wstring inside = replacement + L"\\inside.txt";
  ASSERT_TRUE(DeleteFileW(replacement.c_str()));
  ASSERT_TRUE(CreateDirectoryW(replacement.c_str(), nullptr));
  writeBytes(inside, "kept");
  if (!c.launcherInPlace) {
    if (c.backupFromAnEarlierRun) {
      ASSERT_TRUE(MoveFileW(current.c_str(), backup.c_str()));
    } else {
      ASSERT_TRUE(DeleteFileW(current.c_str()));
    }
  }

  int lastError = 0;
  EXPECT_EQ(performUpdate(replacement, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS), c.result);
  const bool rolledBack = c.result == UpdateResult::ROLLED_BACK;
  EXPECT_EQ(lastError, rolledBack ? 0 : 336) << "ERROR_DIRECTORY_NOT_SUPPORTED, unless a rollback reset it";
  EXPECT_EQ(contentOf(current), rolledBack ? "old build" : "<missing>");
  EXPECT_EQ(contentOf(backup), "<missing>");
  EXPECT_EQ(buildAt(replacement), "<folder>");
  EXPECT_EQ(contentOf(inside), "kept");

  const std::string n = toUtf8(replacement), cur = toUtf8(current), b = toUtf8(backup);
  std::vector<std::string> expected;
  if (c.launcherInPlace) {
    expected = {"Info: Backing up previous version of the launcher...",
                "Info: Previous version has been backed up as " + b + "."};
  } else {
    expected = {missingLauncherRecord(current)};
  }
  expected.push_back("Info: Installing new version of the launcher...");
  expected.push_back("Error: The new build is a folder, not an executable: " + n + ".");
  expected.push_back("Error: Failed to install update: " + n + ". Going to attempt a rollback.");
  if (rolledBack) {
    expected.push_back("Info: Restoring the old version of the launcher...");
    expected.push_back("Info: Restored " + b + " to " + cur + " successfully.");
  }
  EXPECT_EQ(recordedTexts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    NewBuildPath, FolderAsNewBuildTest,
    ::testing::Values(FolderAsNewBuildCase{"LauncherInPlace", true, false, UpdateResult::ROLLED_BACK},
                      FolderAsNewBuildCase{"BackupFromAnEarlierRun", false, true, UpdateResult::ROLLED_BACK},
                      FolderAsNewBuildCase{"NoLauncherAndNoBackup", false, false, UpdateResult::COMPLETE_FAILURE}),
    [](const ::testing::TestParamInfo<FolderAsNewBuildCase>& info) { return std::string(info.param.name); });

// A new build that is the backup file, however it is spelled, is never
// overwritten by the back-up: the back-up gives up at once and both builds
// stay where they are.
struct BackupSpellingCase {
  const char* name;
  // The backup file's path spelled another way; "" when this system cannot.
  std::wstring (*spell)(const std::wstring& folder, const std::wstring& backup);
};

void PrintTo(const BackupSpellingCase& c, std::ostream* out) { *out << c.name; }

std::wstring lastPart(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

const BackupSpellingCase backupSpellings[] = {
    {"AsIs", [](const std::wstring&, const std::wstring& backup) { return backup; }},
    {"OtherCase",
     [](const std::wstring& folder, const std::wstring&) { return folder + L"\\QUARVEL launcher.EXE.BACKUP"; }},
    {"ForwardSlashes",
     [](const std::wstring&, const std::wstring& backup) {
       std::wstring spelled = backup;
       std::replace(spelled.begin(), spelled.end(), L'\\', L'/');
       return spelled;
     }},
    {"ThroughDotDot",
     [](const std::wstring& folder, const std::wstring& backup) {
       return folder + L"\\..\\" + lastPart(folder) + L"\\.\\" + lastPart(backup);
     }},
    {"ShortName",
     [](const std::wstring&, const std::wstring& backup) {
       wchar_t shortName[MAX_PATH];
       const DWORD length = GetShortPathNameW(backup.c_str(), shortName, MAX_PATH);
       if (length == 0 || length >= MAX_PATH || lastPart(shortName) == lastPart(backup)) return std::wstring();
       return std::wstring(shortName, length);
     }},
};

class NewBuildAtTheBackupNameTest : public UpdateProcedureTest,
                                    public ::testing::WithParamInterface<BackupSpellingCase> {};

TEST_P(NewBuildAtTheBackupNameTest, IsNotOverwrittenAndTheBackUpFails) {
  ASSERT_TRUE(MoveFileW(replacement.c_str(), backup.c_str()));
  const std::wstring spelled = GetParam().spell(folder(), backup);
  if (spelled.empty()) GTEST_SKIP() << "no short name for " << toUtf8(backup);
  ASSERT_EQ(contentOf(spelled), "new build") << "the spelling names no file: " << toUtf8(spelled);

  int lastError = 0;
  EXPECT_EQ(performUpdate(spelled, current, backup, &lastError, false, UpdateResult::COMPLETE_SUCCESS),
            UpdateResult::BACKUP_FAILED);
  EXPECT_EQ(lastError, ERROR_ALREADY_EXISTS);
  EXPECT_EQ(contentOf(current), "old build");
  EXPECT_EQ(contentOf(backup), "new build");
  const std::string b = toUtf8(backup);
  EXPECT_EQ(recordedTexts(),
            (std::vector<std::string>{"Info: Backing up previous version of the launcher...",
                                      "Error: The new build " + toUtf8(spelled) + " is the backup file " + b +
                                          ": moving the old version there would destroy it.",
                                      "Error: Could not back up file: " + toUtf8(current) + " by moving to " + b +
                                          "."}));
}

INSTANTIATE_TEST_SUITE_P(Spellings, NewBuildAtTheBackupNameTest, ::testing::ValuesIn(backupSpellings),
                         [](const ::testing::TestParamInfo<BackupSpellingCase>& info) {
                           return std::string(info.param.name);
                         });

struct SimulationCase {
  UpdateResult expected;
  bool handsBackTheThreadError;
};

void PrintTo(const SimulationCase& c, std::ostream* out) { *out << resultName(c.expected); }

class SimulatedUpdateTest : public UpdateProcedureTest, public ::testing::WithParamInterface<SimulationCase> {};

TEST_P(SimulatedUpdateTest, EndsInTheChosenResultWithoutTouchingAFile) {
  const UpdateResult expected = GetParam().expected;
  int lastError = 0;
  // No file call precedes a simulated failure, so the error handed back is
  // whatever the thread's last-error value was.
  SetLastError(1234);
  EXPECT_EQ(performUpdate(replacement, current, backup, &lastError, true, expected), expected);
  EXPECT_EQ(lastError, GetParam().handsBackTheThreadError ? 1234 : 0);
  EXPECT_EQ(contentOf(current), "old build");
  EXPECT_EQ(contentOf(replacement), "new build");
  EXPECT_EQ(contentOf(backup), "<missing>");
  // Every retry record of an exhausted phase (29 per phase, 119 for the
  // rollback) is written, without a pause.
  EXPECT_EQ(recordedTexts(), procedureRecords(expected, replacement, current, backup, 1234));
}

INSTANTIATE_TEST_SUITE_P(EveryResult, SimulatedUpdateTest,
                         ::testing::Values(SimulationCase{UpdateResult::COMPLETE_SUCCESS, false},
                                           SimulationCase{UpdateResult::LEFTOVER_BACKUP, true},
                                           SimulationCase{UpdateResult::BACKUP_FAILED, true},
                                           SimulationCase{UpdateResult::ROLLED_BACK, false},
                                           SimulationCase{UpdateResult::COMPLETE_FAILURE, true}),
                         [](const ::testing::TestParamInfo<SimulationCase>& info) {
                           return std::string(resultName(info.param.expected));
                         });

TEST(RetryDeadline, IsOneSecondLaterAndSaturatesAtTheClocksEnd) {
  using clock = std::chrono::steady_clock;
  const clock::time_point end = clock::time_point::max();
  const auto second = std::chrono::duration_cast<clock::duration>(std::chrono::seconds(1));
  const auto tick = clock::duration(1);
  EXPECT_EQ(retryDeadline(clock::time_point()), clock::time_point() + second);
  EXPECT_EQ(retryDeadline(end - second - tick), end - tick);
  EXPECT_EQ(retryDeadline(end - second), end);
  EXPECT_EQ(retryDeadline(end), end);
}

}  // namespace
