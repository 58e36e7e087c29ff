#pragma once
// Starting and reading back the test programs that stand around an update run
// (the stand-in launcher, the message-box watcher, the link recorder and the
// file holder), and the updater exe itself, all as real Windows processes.

#include <json/json.h>

#include <string>
#include <vector>

namespace tidewell::test {

// Full Windows paths of the programs of this build.
std::wstring updaterExe();
std::wstring testProgram(const std::wstring& name);  // name without ".exe"

// A started process; ends it (if still running) and closes it when it goes.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::wstring& executable, const std::vector<std::wstring>& words);
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  bool started() const { return process_ != nullptr; }
  // Waits up to the time-out; false when the process is still running then.
  bool waitForExit(unsigned milliseconds);
  // The exit code as the process returned it from main (-1 stays -1).
  int exitCode() const;
  void terminate();

 private:
  void* process_ = nullptr;
};

// Writes a copy of the stand-in launcher to file, tagged with build (read back
// by buildAt and by the launcher itself in its start records).
void writeLauncherBuild(const std::wstring& file, const std::string& build);
// The tag of the stand-in launcher build at file; "" for an untagged file,
// "<missing>" when nothing is there, "<folder>" for a folder.
std::string buildAt(const std::wstring& file);

// One JSON value per line of a file; none when the file does not exist.
std::vector<Json::Value> readJsonLines(const std::wstring& file);
Json::Value readJsonFile(const std::wstring& file);

// The whole file, shared with a writer that still has it open; "" when missing.
std::string readSharedFile(const std::wstring& file);
// The text's lines, each without its line end (LF or CR LF).
std::vector<std::string> linesOf(const std::string& text);

// Waits until no process runs from the image (compared without regard to
// case); false when one still runs after the time-out.
bool waitUntilNoProcessRuns(const std::wstring& image, unsigned milliseconds);

std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& text);

// A name no other test process uses, for events.
std::wstring uniqueObjectName(const std::wstring& stem);

}  // namespace tidewell::test
