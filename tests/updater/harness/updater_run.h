#pragma once
// One real update run per test: a scratch folder with a launcher build at a
// path with a space in it and a new build beside it, the updater exe run under
// the emulator with its own work folder, the message-box watcher standing in
// for the user, and everything the run left behind read back: exit code, log,
// message boxes, launcher starts, links opened, and which build stands where.
//
// Runs share the launcher's mutex name, the message-box title, the default
// work folder and the link handler of the prefix, so tests using this fixture
// must not run at the same time in one prefix (CTest resource lock).

#include "harness/test_programs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell::test {

// One line of the log file, taken apart.
struct LogRecord {
  std::string level;
  std::string time;
  std::string file;
  std::string line;
  std::string text;
};

struct MessageBoxSeen {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
};

struct LauncherStart {
  std::string commandLine;
  std::vector<std::string> arguments;         // as CommandLineToArgvW splits them
  std::vector<std::string> runtimeArguments;  // as the C run-time splits them
  std::string build;
};

struct RunOutcome {
  int exitCode = 0;
  std::vector<std::string> logLines;  // the log file's lines, without CR LF
  std::vector<LogRecord> records;     // the same, taken apart
  std::vector<MessageBoxSeen> messageBoxes;
  std::vector<LauncherStart> launcherStarts;           // restarts by the updater
  std::vector<std::vector<std::string>> linksOpened;  // the words each browser start got

  // The texts of the records, in order ("Level: text" when withLevel).
  std::vector<std::string> texts(bool withLevel = false) const;
  size_t count(const std::string& level, const std::string& text) const;
};

// Takes a log line apart; false when it does not have the log-line form.
bool parseLogLine(const std::string& line, LogRecord& record);

class UpdaterRunTest : public TempFolderTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Scratch paths: the launcher at "Quarvel Games\Quarvel Launcher.exe", the
  // new build at "downloads\Quarvel Launcher new.exe", the work folder
  // "work dir" (not created: the updater makes it).
  std::wstring currentFile() const { return inFolder(L"Quarvel Games\\Quarvel Launcher.exe"); }
  std::wstring backupFile() const { return currentFile() + L".backup"; }
  std::wstring newFile() const { return inFolder(L"downloads\\Quarvel Launcher new.exe"); }
  std::wstring workDir() const { return inFolder(L"work dir"); }
  std::wstring logFile() const { return workDir() + L"\\updateLog.txt"; }

  // The two paths and "--workdir" with the scratch work folder, then extra.
  std::vector<std::wstring> updateWords(const std::vector<std::wstring>& extra = {}) const;

  // Runs the updater with the words (after the program name), waits for it
  // and for what it started, and reads everything back. The log is read from
  // logFile unless another file is named.
  RunOutcome runUpdater(const std::vector<std::wstring>& words, const std::wstring& log = {});
  // The same run, cut off: the updater is terminated (as a crash or a user
  // ending it would) as soon as cutOffText appears in the log file. Its exit
  // code is then the terminating one; what it did until then is read back.
  RunOutcome runUpdaterCutOff(const std::vector<std::wstring>& words, const std::string& cutOffText);

  // Starts the file holder with the steps, its "wait-log" steps reading the
  // log file. Returns once the steps before the first "wait-log" or
  // "wait-event" have run (so a "hold" at the front is in force when the
  // updater starts).
  void startFileHolder(std::vector<std::wstring> steps);
  // Sets the named event (as for a file holder's "wait-event" step) and keeps
  // it alive until the test ends, so a helper that opens it late still finds
  // it set.
  void setEvent(const std::wstring& name);
  // Starts the stand-in launcher from currentFile holding the launcher's
  // mutex for the time; returns once it holds it.
  void startRunningLauncher(unsigned holdMilliseconds);
  // Waits for the helpers started by this test; each must have succeeded.
  void expectHelpersSucceeded();

  static std::wstring roamingAppDataFolder();

  // The updater exe that runUpdater starts: this build's, unless a test runs
  // a copy of it from another folder.
  std::wstring updaterProgram = updaterExe();

 private:
  RunOutcome runUpdaterUntil(const std::vector<std::wstring>& words, const std::wstring& log,
                             const std::string& cutOffText);

  std::vector<ChildProcess> helpers_;
  std::vector<void*> events_;
  static std::wstring savedLinkHandler_;
  static bool linkHandlerSaved_;
};

}  // namespace tidewell::test
