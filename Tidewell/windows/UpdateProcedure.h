#pragma once
// Replaces the launcher's executable in place: the current executable is moved
// aside to the backup name, the new one is moved into its place, the backup is
// deleted; when the new one cannot be moved in, the backup is moved back.
// Every file operation is retried with a one-second pause before each retry;
// every step is logged.
//
// A real run that finds no executable at the launcher's path (nothing, or a
// folder; also when it went away during the back-up attempts) backs nothing
// up and installs all the same. A backup left by an earlier run is then
// deleted after the install or moved back after a failed one; with no backup
// a failed install is COMPLETE_FAILURE at once, without rollback attempts.
// So BACKUP_FAILED and ROLLED_BACK always leave an executable in place. A
// query of a path that fails for any reason but "not found" (a name Windows
// refuses, a denied access) proves nothing, so the executable counts as
// there: such a run backs up, and when that fails it ends in BACKUP_FAILED.
// A folder at the new build's path is never moved in: the install fails at
// its first attempt with ERROR_DIRECTORY_NOT_SUPPORTED (336), and the run
// rolls back, or ends in COMPLETE_FAILURE, as after any failed install.
// A new build that is the backup file itself (however either is spelled) is
// never overwritten by the back-up: the back-up fails at its first attempt
// with ERROR_ALREADY_EXISTS (183), and the run ends in BACKUP_FAILED with
// both executables where they were.
//
// Errors: none are thrown of its own (the logging and memory exhaustion may
// throw). The outcome is the result, plus *lastError: the Win32 error of the
// last failed attempt, reset to 0 whenever the back-up, the install or the
// rollback succeeds (so ROLLED_BACK always hands back 0), but not when the
// backup's deletion succeeds (a COMPLETE_SUCCESS after a failed first delete
// hands back that delete's error).
//
// Simulation runs the same phases, attempts and records without touching any
// file and without pausing, and ends in expectedResult; *lastError then takes
// whatever the thread's last-error value is after each simulated failure.

#include "UpdateResult.h"

#include <chrono>
#include <string>

// The paths go to the wide Win32 calls unchanged. expectedResult is looked at
// only when simulating. Blocks for up to 29 s in each of the back-up, install
// and clean-up phases and up to 119 s in the rollback.
UpdateResult performUpdate(const std::wstring& newFile, const std::wstring& currentFile, const std::wstring& backupFile,
                           int* lastError, bool simulate, UpdateResult expectedResult);

// The pause before a retry: one second of the steady clock, or nothing when
// simulating.
void waitBeforeRetry(bool simulate);

// One second after now, saturated at the clock's end (a deadline that would
// overflow becomes the largest time point instead).
std::chrono::steady_clock::time_point retryDeadline(std::chrono::steady_clock::time_point now);
