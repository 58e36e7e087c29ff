// Lines logged from a global destructor after the log system is gone: the
// process must end cleanly and the late line must not reach the log.
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX has programs declare environ themselves; posix_spawn below passes it on, so the child gets
// this process's environment.
extern char** environ;
#endif

namespace tidewell::test {
namespace {

// The child exe sits next to this test exe.
std::string childProgram() {
#ifdef _WIN32
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring folder(own, length);
  // Keeps the separator, so the child's name can be appended directly.
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return std::string(folder.begin(), folder.end()) + LATE_EXIT_CHILD_NAME;
#else
  char own[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length; a failure
  // gives an empty folder.
  const ssize_t length = readlink("/proc/self/exe", own, sizeof own);
  std::string folder(own, length > 0 ? static_cast<std::size_t>(length) : 0);
  folder.resize(folder.find_last_of('/') + 1);
  return folder + LATE_EXIT_CHILD_NAME;
#endif
}

// Runs the program with the arguments and returns its exit code, or -1000
// when it could not be started. Arguments hold no blanks or quotes.
int run(const std::string& program, const std::vector<std::string>& arguments) {
#ifdef _WIN32
  // The quotes keep a program path with blanks as one word, since CreateProcessW gets no separate
  // program name.
  std::string commandLine = "\"" + program + "\"";
  for (const auto& argument : arguments) commandLine += " " + argument;
  std::wstring wide(commandLine.begin(), commandLine.end());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return -1000;
  // The exit code is final only after the process has ended; before that GetExitCodeProcess gives
  // STILL_ACTIVE.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
#else
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1000;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1000;
  // A child killed by a signal gives 128 plus its number, for example 134 for SIGABRT (6), so a
  // crash cannot pass for a clean 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

// A file that cannot be opened reads as an empty text.
std::string readText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ExitOrder : public TempFolderTest {};

TEST_F(ExitOrder, LineFromALateGlobalDestructorIsDroppedAndTheProcessEndsCleanly) {
  for (const std::string mode : {"file", "held"}) {
    SCOPED_TRACE("mode " + mode);
    const std::string logFile = inFolderUtf8(mode + "-updateLog.txt");
    const std::string marker = inFolderUtf8(mode + "-marker.txt");

    ASSERT_EQ(run(childProgram(), {mode, logFile, marker}), 0);

    // A missing marker reads as empty and fails here, so a late destructor that never ran cannot
    // go unnoticed.
    EXPECT_EQ(readText(marker), "logging disabled") << "the late destructor did not run after the log system";
    const std::string log = readText(logFile);
    EXPECT_EQ(log.find("late line"), std::string::npos) << log;
    if (mode == "file") {
      EXPECT_NE(log.find("line before the file log"), std::string::npos) << log;
      EXPECT_NE(log.find("line during the run"), std::string::npos) << log;
    } else {
      // In held mode no line is expected on disk, so the log must be empty or absent; readText
      // gives the same for both.
      EXPECT_TRUE(log.empty()) << log;
    }
  }
}

}  // namespace
}  // namespace tidewell::test
