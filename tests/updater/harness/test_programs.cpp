#include "filesystem/windows_prelude.h"

#include "harness/test_programs.h"

#include "LauncherStart.h"

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tidewell::test {

namespace {

// Paths of this build come in as Unix paths; Wine shows the Unix root as Z:.
std::wstring fromBuildPath(const char* buildPath) {
  // For example, /build/bin/x.exe becomes Z:\build\bin\x.exe, while a path that starts with a
  // drive letter only has its slashes turned.
  std::wstring path = fromUtf8(buildPath);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (!path.empty() && path[0] == L'\\') path = L"Z:" + path;
  return path;
}

std::wstring lowered(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Shared by the writer and the reader of the tag; the leading newline puts the tag on a line of
// its own behind the exe's bytes.
const std::string buildMarker = "\nTIDEWELL-BUILD:";

}  // namespace

std::string toUtf8(const std::wstring& text) {
  // The conversion call treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  // Without a buffer the call only returns the size in bytes. The length is given explicitly, so
  // no terminating null is counted or written.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring fromUtf8(const std::string& text) {
  if (text.empty()) return {};
  // Here the size counts UTF-16 units, so a character outside the basic plane takes two.
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::wstring updaterExe() {
#ifdef TIDEWELL_UPDATER_EXE
  return fromBuildPath(TIDEWELL_UPDATER_EXE);
#else
  throw std::logic_error("this test exe was built without the updater");
#endif
}

std::wstring testProgram(const std::wstring& name) {
  return fromBuildPath(TIDEWELL_TEST_PROGRAMS_DIR) + L"\\" + name + L".exe";
}

// A failed start throws nothing: process_ stays null, which started() reports and the other
// methods allow for.
ChildProcess::ChildProcess(const std::wstring& executable, const std::vector<std::wstring>& words) {
  // Not const, because CreateProcessW may write into the command line it is given.
  std::wstring commandLine = buildLauncherCommandLine(executable, words);
  STARTUPINFOW startupInfo{};
  startupInfo.cb = sizeof startupInfo;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startupInfo, &info)) {
    CloseHandle(info.hThread);
    process_ = info.hProcess;
  }
}

ChildProcess::~ChildProcess() {
  // Closing a handle does not end its process, so the process is ended first.
  terminate();
  if (process_ != nullptr) CloseHandle(process_);
}

// The source gives up the handle; otherwise its destructor would end the process that now belongs
// here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : process_(other.process_) { other.process_ = nullptr; }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  // Without this check, assigning an object to itself would end its own process.
  if (this != &other) {
    terminate();
    if (process_ != nullptr) CloseHandle(process_);
    process_ = other.process_;
    other.process_ = nullptr;
  }
  return *this;
}

bool ChildProcess::waitForExit(unsigned milliseconds) {
  return process_ != nullptr && WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0;
}

int ChildProcess::exitCode() const {
  // A process that never started gives STILL_ACTIVE (259), the same as one still running. The cast
  // below turns 0xFFFFFFFF into -1.
  DWORD code = STILL_ACTIVE;
  if (process_ != nullptr) GetExitCodeProcess(process_, &code);
  return static_cast<int>(code);
}

void ChildProcess::terminate() {
  // A wait of zero milliseconds only asks whether the process still runs; one that has ended keeps
  // its own exit code.
  if (process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    // TerminateProcess returns before the process is gone. The wait lets Windows release its
    // files, so that a caller can delete them.
    WaitForSingleObject(process_, 10000);
  }
}

void writeLauncherBuild(const std::wstring& file, const std::string& build) {
  std::string image = readSharedFile(testProgram(L"standin_launcher"));
  if (image.empty()) throw std::runtime_error("the stand-in launcher is missing");
  // Windows ignores bytes behind the end of an exe's image, so the tagged copy still runs.
  image += buildMarker + build + "\n";
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + toUtf8(file));
  DWORD written = 0;
  WriteFile(handle, image.data(), static_cast<DWORD>(image.size()), &written, nullptr);
  CloseHandle(handle);
  if (written != image.size()) throw std::runtime_error("short write to " + toUtf8(file));
}

std::string buildAt(const std::wstring& file) {
  DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "<missing>";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "<folder>";
  std::string bytes = readSharedFile(file);
  // The last marker counts, because the tag was appended at the end and the image before it may
  // hold the same bytes.
  size_t at = bytes.rfind(buildMarker);
  if (at == std::string::npos) return "";
  std::string tag = bytes.substr(at + buildMarker.size());
  return tag.substr(0, tag.find('\n'));
}

std::string readSharedFile(const std::wstring& file) {
  // The open fails unless it shares the access a writer already has; sharing deletion also lets
  // others rename or remove the file meanwhile.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(handle);
  return text;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  // A line end at the very end adds no empty line: "a\r\n\r\nb\n" gives "a", "" and "b".
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<Json::Value> readJsonLines(const std::wstring& file) {
  std::vector<Json::Value> values;
  std::istringstream lines(readSharedFile(file));
  std::string line;
  Json::CharReaderBuilder builder;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    Json::Value value;
    std::string errors;
    std::istringstream in(line);
    if (!Json::parseFromStream(builder, in, &value, &errors))
      throw std::runtime_error("bad JSON line in " + toUtf8(file) + ": " + errors);
    values.push_back(value);
  }
  return values;
}

// A missing file reads as empty text, which is not JSON, so this throws where readJsonLines
// returns an empty list.
Json::Value readJsonFile(const std::wstring& file) {
  Json::Value value;
  std::string errors;
  std::istringstream in(readSharedFile(file));
  Json::CharReaderBuilder builder;
  if (!Json::parseFromStream(builder, in, &value, &errors))
    throw std::runtime_error("bad JSON in " + toUtf8(file) + ": " + errors);
  return value;
}

// Looks at the process list every 50 ms, and at least once even with a time-out of zero. File
// names are compared first, since the list holds them; the full path needs the process opened.
bool waitUntilNoProcessRuns(const std::wstring& image, unsigned milliseconds) {
  const std::wstring wanted = lowered(image);
  const std::wstring wantedName = wanted.substr(wanted.find_last_of(L"\\/") + 1);
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  for (;;) {
    bool running = false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set.
    entry.dwSize = sizeof entry;
    if (snapshot != INVALID_HANDLE_VALUE && Process32FirstW(snapshot, &entry)) {
      do {
        if (lowered(entry.szExeFile) != wantedName) continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        // In this loop, continue moves on to the next process; one that cannot be opened, perhaps
        // because it has just ended, does not count as running.
        if (process == nullptr) continue;
        wchar_t path[MAX_PATH * 4];
        DWORD size = MAX_PATH * 4;
        // Without a full path, a process with the same file name counts.
        bool samePath = !QueryFullProcessImageNameW(process, 0, path, &size) || lowered(path) == wanted;
        DWORD code = 0;
        // An ended process can still be opened while someone holds a handle to it, so the exit
        // code decides.
        bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
        CloseHandle(process);
        running = running || (samePath && alive);
      } while (Process32NextW(snapshot, &entry));
    }
    if (snapshot != INVALID_HANDLE_VALUE) CloseHandle(snapshot);
    if (!running) return true;
    if (GetTickCount64() > deadline) return false;
    Sleep(50);
  }
}

// The process id separates processes running at the same time, the counter separates calls within
// one: stem-1234-0, then stem-1234-1.
std::wstring uniqueObjectName(const std::wstring& stem) {
  static std::atomic<unsigned> counter{0};
  return stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
}

}  // namespace tidewell::test
