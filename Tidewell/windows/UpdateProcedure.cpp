#include "filesystem/windows_prelude.h"

#include "UpdateProcedure.h"

#include "UpdaterLog.h"
#include "filesystem/text_conversion.h"

#include <thread>

using quarvel::filesystem::to_utf8;

namespace {

// MoveFileExW flags. Only the install may copy: the new file may come from
// another volume, but the backup always stays next to the executable.
constexpr DWORD backupMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
constexpr DWORD installMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
constexpr DWORD rollbackMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;

// "An operation is not supported on a directory.", which mingw-w64's headers
// do not name: the error of an install that refuses a folder as the new build.
constexpr DWORD errorDirectoryNotSupported = 336;

constexpr int backupAttempts = 30;
constexpr int installAttempts = 30;
constexpr int cleanupAttempts = 30;
constexpr int rollbackAttempts = 120;

// One phase: up to attemptLimit attempts, a retry record and a pause before
// each one but the first. Every failure is retried, whatever its error: only
// the error of the last failed attempt survives, in *lastError. When
// simulating, no call is made and every attempt ends as simulatedOutcome says.
template <typename Attempt>
bool runPhase(Attempt attempt, int attemptLimit, LogLevel retryLevel, bool simulate, bool simulatedOutcome,
              int* lastError) {
  int failedAttempts = 0;
  for (;;) {
    if (failedAttempts > 0) {
      UPDATER_LOG(retryLevel) << *lastError << ", going for attempt " << failedAttempts + 1 << "...";
      waitBeforeRetry(simulate);
    }
    const bool succeeded = simulate ? simulatedOutcome : attempt();
    if (succeeded) return true;
    *lastError = static_cast<int>(GetLastError());
    if (++failedAttempts >= attemptLimit) return false;
  }
}

// What an attribute query finds at a path. Only "not found" answers count as
// nothing there: any other failure of the query says nothing about the path.
enum class FoundAtPath { file, folder, nothing, unknown };

FoundAtPath findAtPath(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES)
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FoundAtPath::folder : FoundAtPath::file;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FoundAtPath::nothing : FoundAtPath::unknown;
}

// Whether a query's answer shows for certain that no executable stands at
// the path. A failed query (unknown) does not.
bool showsNoExecutable(FoundAtPath found) { return found == FoundAtPath::nothing || found == FoundAtPath::folder; }

// Whether two paths name one file, however each is spelled (case, '/', "..",
// a short 8.3 name, a link): the same volume and the same file index. A path
// that cannot be opened or queried proves nothing, so the answer is then no.
bool nameTheSameFile(const std::wstring& first, const std::wstring& second) {
  struct Identity {
    DWORD volume, indexHigh, indexLow;
  };
  const auto identify = [](const std::wstring& path, Identity& identity) {
    // No access asked for: only the file's information is read, and no
    // sharing mode of another program's handle stands in the way.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return known;
  };
  Identity a{}, b{};
  return identify(first, a) && identify(second, b) && a.volume == b.volume && a.indexHigh == b.indexHigh &&
         a.indexLow == b.indexLow;
}

}  // namespace

std::chrono::steady_clock::time_point retryDeadline(std::chrono::steady_clock::time_point now) {
  using clock = std::chrono::steady_clock;
  const auto pause = std::chrono::duration_cast<clock::duration>(std::chrono::seconds(1));
  if (now >= clock::time_point::max() - pause) return clock::time_point::max();
  return now + pause;
}

void waitBeforeRetry(bool simulate) {
  if (simulate) return;
  std::this_thread::sleep_until(retryDeadline(std::chrono::steady_clock::now()));
}

UpdateResult performUpdate(const std::wstring& newFile, const std::wstring& currentFile, const std::wstring& backupFile,
                           int* lastError, bool simulate, UpdateResult expectedResult) {
  const std::string newPath = to_utf8(newFile);
  const std::string currentPath = to_utf8(currentFile);
  const std::string backupPath = to_utf8(backupFile);

  // A run cut off between the back-up and the install leaves nothing at the
  // launcher's path and the previous executable under the backup name. There
  // is nothing to back up then, and the back-up move would only fail. A
  // folder is no executable either: it is left where it is rather than moved
  // aside under the backup name, where it would stop every later back-up.
  // Simulations touch no file, so they never look.
  const FoundAtPath atLauncher = simulate ? FoundAtPath::file : findAtPath(currentFile);
  bool launcherMissing = showsNoExecutable(atLauncher);

  if (!launcherMissing) {
    UPDATER_LOG(LogLevel::Info) << "Backing up previous version of the launcher...";
    // The back-up move replaces what stands at the backup name. When that is
    // the new build itself, the move would destroy it, and the install would
    // then put the old executable back in place as if it were the new one.
    // The names will not part while the run waits, so the back-up gives up
    // at once and the old executable stays where it is.
    bool backedUp = false;
    if (!simulate && nameTheSameFile(newFile, backupFile)) {
      // "Cannot create a file when that file already exists."
      *lastError = static_cast<int>(ERROR_ALREADY_EXISTS);
      UPDATER_LOG(LogLevel::Error) << "The new build " << newPath << " is the backup file " << backupPath
                                   << ": moving the old version there would destroy it.";
    } else {
      backedUp = runPhase(
          [&] { return MoveFileExW(currentFile.c_str(), backupFile.c_str(), backupMoveFlags) != 0; },
          backupAttempts, LogLevel::Warning, simulate, expectedResult != UpdateResult::BACKUP_FAILED, lastError);
    }
    if (!backedUp) {
      UPDATER_LOG(LogLevel::Error) << "Could not back up file: " << currentPath << " by moving to " << backupPath
                                   << ".";
      // BACKUP_FAILED promises that the previous executable still stands at
      // the launcher's path, and the user is told it will start again. Only
      // when the path now shows nothing, or a folder (the executable went
      // away during the attempts), does the run go on as one that found it
      // missing. A query that fails otherwise says nothing about the path:
      // the executable may well stand there, and installing over it without
      // a backup could cost the user a working launcher.
      if (simulate || !showsNoExecutable(findAtPath(currentFile))) return UpdateResult::BACKUP_FAILED;
      launcherMissing = true;
    } else {
      *lastError = 0;
      UPDATER_LOG(LogLevel::Info) << "Previous version has been backed up as " << backupPath << ".";
    }
  }
  if (launcherMissing)
    UPDATER_LOG(LogLevel::Info) << "The launcher's executable is missing: " << currentPath
                                << ". There is nothing to back up.";

  UPDATER_LOG(LogLevel::Info) << "Installing new version of the launcher...";
  // MoveFileExW moves a folder as readily as a file: a folder at the new
  // build's path would take the launcher's place, and the backup, the only
  // copy of the old executable, would then be deleted. A folder does not
  // turn into an executable while the run waits, so the install gives up at
  // its first attempt and the failure takes its usual course.
  bool installed = false;
  if (!simulate && findAtPath(newFile) == FoundAtPath::folder) {
    *lastError = static_cast<int>(errorDirectoryNotSupported);
    UPDATER_LOG(LogLevel::Error) << "The new build is a folder, not an executable: " << newPath << ".";
  } else {
    installed = runPhase(
        [&] { return MoveFileExW(newFile.c_str(), currentFile.c_str(), installMoveFlags) != 0; }, installAttempts,
        LogLevel::Error, simulate,
        expectedResult == UpdateResult::COMPLETE_SUCCESS || expectedResult == UpdateResult::LEFTOVER_BACKUP,
        lastError);
  }

  // Without a back-up by this run, a backup may still be there from the run
  // that was cut off: it is removed after a successful install and put back
  // after a failed one. Its absence is no failure of the clean-up.
  const FoundAtPath atBackup = launcherMissing ? findAtPath(backupFile) : FoundAtPath::file;

  if (installed) {
    UPDATER_LOG(LogLevel::Info) << "Moved " << newPath << " to " << currentPath << " successfully.";
    *lastError = 0;
    if (atBackup == FoundAtPath::nothing) return UpdateResult::COMPLETE_SUCCESS;

    UPDATER_LOG(LogLevel::Info) << "Removing backup file " << backupPath;
    const bool removed = runPhase([&] { return DeleteFileW(backupFile.c_str()) != 0; }, cleanupAttempts,
                                  LogLevel::Error, simulate, expectedResult == UpdateResult::COMPLETE_SUCCESS,
                                  lastError);
    if (removed) {
      UPDATER_LOG(LogLevel::Info) << "Removed backup " << backupPath << " successfully.";
      return UpdateResult::COMPLETE_SUCCESS;
    }
    UPDATER_LOG(LogLevel::Warning) << "Couldn't remove previous version backup: " << backupPath << " with error code "
                                   << *lastError << ". This is probably OK, but we are not happy about it...";
    return UpdateResult::LEFTOVER_BACKUP;
  }

  UPDATER_LOG(LogLevel::Error) << "Failed to install update: " << newPath << ". Going to attempt a rollback.";
  // Nothing to put back: a folder under the backup name would be moved into
  // the launcher's place and reported as the old version.
  if (showsNoExecutable(atBackup)) return UpdateResult::COMPLETE_FAILURE;

  UPDATER_LOG(LogLevel::Info) << "Restoring the old version of the launcher...";
  const bool restored = runPhase(
      [&] { return MoveFileExW(backupFile.c_str(), currentFile.c_str(), rollbackMoveFlags) != 0; },
      rollbackAttempts, LogLevel::Error, simulate, expectedResult == UpdateResult::ROLLED_BACK, lastError);
  if (restored) {
    UPDATER_LOG(LogLevel::Info) << "Restored " << backupPath << " to " << currentPath << " successfully.";
    *lastError = 0;
    return UpdateResult::ROLLED_BACK;
  }
  UPDATER_LOG(LogLevel::Error) << "Could not restore file by moving: " << backupPath << " to " << currentPath
                               << "!!! This is a fatal error.";
  return UpdateResult::COMPLETE_FAILURE;
}
