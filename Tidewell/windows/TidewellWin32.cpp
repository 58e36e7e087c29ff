// The updater's entry point. One run: read the command line, open the log
// file, wait a few seconds for the launcher to close, replace its executable
// (or simulate doing so), tell the user about a failure in a message box, and
// start the launcher again or open the reinstall link.
//
// Exit codes: -1 for fewer than two paths; 0 when the launcher is started
// again (also after a failed but recovered update, and when a simulation only
// logs the start); 1 after an unrecoverable update or an unexpected error.

#include "filesystem/windows_prelude.h"

#include "LauncherStart.h"
#include "NamedMutex.h"
#include "ProductConfig.h"
#include "UpdateProcedure.h"
#include "UpdaterLog.h"
#include "filesystem/game_data_directory.h"
#include "filesystem/path.h"
#include "filesystem/text_conversion.h"
#include "filesystem/windows_filesystem.h"
#include "logging/FileLog.h"

#include <shellapi.h>

#include <ctime>
#include <iomanip>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using quarvel::filesystem::path;
using quarvel::filesystem::to_lower;
using quarvel::filesystem::to_utf16;
using quarvel::filesystem::to_utf8;

// The folder of the log file when the command line names none: "." and the
// product id, in the user's roaming application-data folder.
path defaultWorkDirectory();

namespace {

const char launcherMutexName[] = "QuarvelLauncher";
const wchar_t messageBoxTitle[] = L"Quarvel native lancher updater";
const wchar_t unexpectedErrorText[] = L"Unexpected error has occured, please restart the game.";
const wchar_t skipUpdateWord[] = L"--skipUpdate";
constexpr int launcherWaitAttempts = 5;

struct SimulationSwitch {
  const wchar_t* word;
  UpdateResult result;
};

// Compared with whole words, case-sensitively: a word in other capitals is
// handed on to the launcher.
const SimulationSwitch simulationSwitches[] = {
    {L"--simulate_COMPLETE_SUCCESS", UpdateResult::COMPLETE_SUCCESS},
    {L"--simulate_LEFTOVER_BACKUP", UpdateResult::LEFTOVER_BACKUP},
    {L"--simulate_BACKUP_FAILED", UpdateResult::BACKUP_FAILED},
    {L"--simulate_ROLLED_BACK", UpdateResult::ROLLED_BACK},
    {L"--simulate_COMPLETE_FAILURE", UpdateResult::COMPLETE_FAILURE},
};

struct LocalFreeDeleter {
  void operator()(wchar_t** words) const { LocalFree(words); }
};

// The folder after the first "--workdir" (in any capitals) among the words of
// the system-split command line; a "--workdir" in last place names nothing.
// The default when there is none.
path chooseWorkDirectory(path workDir) {
  const wchar_t* commandLine = GetCommandLineW();
  if (commandLine == nullptr) return workDir;
  int count = 0;
  std::unique_ptr<wchar_t*, LocalFreeDeleter> words(CommandLineToArgvW(commandLine, &count));
  if (!words) return workDir;
  for (int i = 1; i + 1 < count; ++i) {
    if (to_lower(to_utf8(words.get()[i])) == "--workdir") return path::from_native_string(to_utf8(words.get()[i + 1]));
  }
  return workDir;
}

// Steps before the update must never end the run: a work folder or log file
// that cannot be had leaves the run without a log file, as a folder that
// cannot be created does.
void startFileLog(quarvel::filesystem::windows_filesystem& filesystem) {
  try {
    const path workDir = chooseWorkDirectory(defaultWorkDirectory());
    logging::initFileLogging(filesystem, workDir / path::from_portable_string("updateLog.txt"), false);
  } catch (...) {
  }
}

// Up to five attempts, one second apart; the run goes on either way.
void waitForLauncher(NamedMutex& launcherMutex) {
  try {
    for (int attempt = 0; attempt < launcherWaitAttempts; ++attempt) {
      if (launcherMutex.tryLock()) return;
      waitBeforeRetry(false);
    }
  } catch (...) {
  }
}

std::string localTimeNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  std::ostringstream text;
  text.imbue(std::locale::classic());
  if (local != nullptr) text << std::put_time(local, "%d-%m-%Y %H:%M:%S");
  return text.str();
}

int runUpdate(int argc, wchar_t* argv[], NamedMutex& launcherMutex) {
  const std::wstring currentFile = argv[1];
  const std::wstring newFile = argv[2];
  const std::wstring backupFile = currentFile + L".backup";

  bool simulate = false;
  UpdateResult expectedResult = UpdateResult::COMPLETE_SUCCESS;
  std::vector<std::wstring> launcherArgs;
  for (int i = 3; i < argc; ++i) {
    const std::wstring word = argv[i];
    bool isSwitch = false;
    for (const SimulationSwitch& simulation : simulationSwitches) {
      if (word == simulation.word) {
        simulate = true;
        expectedResult = simulation.result;
        isSwitch = true;
      }
    }
    if (!isSwitch) launcherArgs.push_back(word);
  }

  UPDATER_LOG(LogLevel::Info) << localTimeNow() << " - going to update " << to_utf8(currentFile) << " using "
                              << to_utf8(newFile);
  if (launcherMutex.tryLock()) {
    UPDATER_LOG(LogLevel::Info) << "Launcher is definitely closed.";
  } else {
    UPDATER_LOG(LogLevel::Info) << "Launcher isn't closed. :(";
  }
  if (simulate) UPDATER_LOG(LogLevel::Info) << "Simulating update run...";

  int lastError = 0;
  const UpdateResult result = performUpdate(newFile, currentFile, backupFile, &lastError, simulate, expectedResult);

  if (simulate) {
    if (result == expectedResult) {
      UPDATER_LOG(LogLevel::Info) << "Simulation successful, result matched the expected result.";
    } else {
      UPDATER_LOG(LogLevel::Info) << "Simulation failed, result did not match the expected result.";
    }
  }

  std::wstringstream message;
  bool restartLauncher = true;
  bool succeeded = false;
  switch (result) {
    case UpdateResult::COMPLETE_SUCCESS:
    case UpdateResult::LEFTOVER_BACKUP:
      UPDATER_LOG(LogLevel::Info) << "Update succeeded!";
      succeeded = true;
      break;
    case UpdateResult::BACKUP_FAILED:
      UPDATER_EVENT(LogLevel::Error) << "Update failed!";
      message << L"The updater encountered a problem while backing up the original file " << currentFile << L" as "
              << backupFile << std::endl
              << L"Error code: " << lastError << std::endl
              << L"The old version will start again.";
      break;
    case UpdateResult::ROLLED_BACK:
      UPDATER_EVENT(LogLevel::Error) << "Update failed!";
      message << L"The updater encountered a problem and rolled back to the previous version." << std::endl
              << L"Error code: " << lastError << std::endl
              << L"The old version will start again.";
      break;
    case UpdateResult::COMPLETE_FAILURE:
      UPDATER_EVENT(LogLevel::Error) << "Update failed completely and the launcher is unrecoverable!";
      message << L"The updater encountered a problem and was unable to roll back to the previous version."
              << std::endl
              << L"Error code: " << lastError << std::endl
              << std::endl
              << L"Please reinstall the launcher from: " << to_utf16(productConfig.reinstallUrl) << std::endl
              << std::endl
              << L"We'll just open it for you...";
      restartLauncher = false;
      break;
  }

  // The launcher about to be started, and the user looking at a message box,
  // must not find the mutex taken by the updater.
  launcherMutex.unlock();

  if (!succeeded) MessageBoxW(nullptr, message.str().c_str(), messageBoxTitle, MB_OK);

  if (restartLauncher) {
    if (result == UpdateResult::BACKUP_FAILED || result == UpdateResult::ROLLED_BACK)
      launcherArgs.push_back(skipUpdateWord);
    if (simulate) {
      UPDATER_LOG(LogLevel::Info) << "Would run launcher, if this wasn't a simulation...";
      UPDATER_LOG(LogLevel::Info) << "currentFile would be: " << to_utf8(currentFile);
      if (!launcherArgs.empty()) {
        UPDATER_LOG(LogLevel::Info) << "Args would be:";
        for (const std::wstring& word : launcherArgs) UPDATER_LOG(LogLevel::Info) << to_utf8(word);
      }
    } else {
      std::wstring executable = currentFile;
      startLauncher(executable, launcherArgs);
    }
    return 0;
  }

  if (simulate) UPDATER_LOG(LogLevel::Info) << "Would exit with error, if this wasn't a simulation...";
  ShellExecuteW(nullptr, nullptr, to_utf16(productConfig.reinstallUrl).c_str(), nullptr, nullptr, SW_SHOW);
  return 1;
}

}  // namespace

path defaultWorkDirectory() { return quarvel::filesystem::gameDataDirectory(productConfig.productId); }

int wmain(int argc, wchar_t* argv[]) {
  if (argc < 3) return -1;

  NamedMutex launcherMutex(launcherMutexName);
  quarvel::filesystem::windows_filesystem filesystem;
  startFileLog(filesystem);
  waitForLauncher(launcherMutex);

  try {
    return runUpdate(argc, argv, launcherMutex);
  } catch (...) {
    // The guard keeps a handle it still holds until after this box.
    MessageBoxW(nullptr, unexpectedErrorText, messageBoxTitle, MB_OK);
    return 1;
  }
}
