// Stands in for the game launcher. Every start appends one line to the file
// named by TIDEWELL_LAUNCHER_RECORD (default: launcher-starts.jsonl beside the
// exe): the command line exactly as received, its words as the system and as
// the C run-time split them, the image path, and the build tag of the image.
//
// A build tag is text appended to a copy of this exe ("\nTIDEWELL-BUILD:" and
// the tag); it tells an old build from a new one after an update.
//
// Started as  standin_launcher --hold-mutex MS [--mutex-name NAME] [--ready-event NAME]
// it behaves like a launcher that is still running: it keeps the launcher's
// named mutex open for MS milliseconds (signalling the event once it holds
// it), then closes it and ends.

#include "program_support.h"

#include <cwchar>

using namespace tidewell::programs;

namespace {

std::string readBuildTag(const std::wstring& image) {
  HANDLE file = CreateFileW(image.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string tail(256, '\0');
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  LARGE_INTEGER start{};
  start.QuadPart = size.QuadPart > 256 ? size.QuadPart - 256 : 0;
  SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  DWORD got = 0;
  ReadFile(file, tail.data(), static_cast<DWORD>(tail.size()), &got, nullptr);
  CloseHandle(file);
  tail.resize(got);
  const std::string marker = "\nTIDEWELL-BUILD:";
  size_t at = tail.rfind(marker);
  if (at == std::string::npos) return {};
  std::string tag = tail.substr(at + marker.size());
  size_t end = tag.find_first_of("\r\n");
  return end == std::string::npos ? tag : tag.substr(0, end);
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  std::vector<std::wstring> runtimeWords(argv, argv + argc);

  unsigned long holdMilliseconds = 0;
  std::wstring mutexName = L"QuarvelLauncher";
  std::wstring readyEvent;
  if (argc >= 3 && std::wcscmp(argv[1], L"--hold-mutex") == 0) {
    holdMilliseconds = std::wcstoul(argv[2], nullptr, 10);
    for (int i = 3; i + 1 < argc; i += 2) {
      if (std::wcscmp(argv[i], L"--mutex-name") == 0) mutexName = argv[i + 1];
      if (std::wcscmp(argv[i], L"--ready-event") == 0) readyEvent = argv[i + 1];
    }
  }

  // The launcher's own mutex is made by the ANSI call too. It is taken before
  // the start is recorded, so a recorded holder is known to hold it.
  HANDLE mutex = holdMilliseconds > 0 ? CreateMutexA(nullptr, FALSE, toUtf8(mutexName).c_str()) : nullptr;

  const std::wstring image = ownImagePath();
  Json::Value record;
  record["commandLine"] = toUtf8(GetCommandLineW());
  record["arguments"] = toJsonArray(systemSplitCommandLine(), 1);
  record["runtimeArguments"] = toJsonArray(runtimeWords, 1);
  record["image"] = toUtf8(image);
  record["build"] = readBuildTag(image);
  record["holdsMutexMs"] = static_cast<Json::UInt>(holdMilliseconds);
  appendLine(reportFile(L"TIDEWELL_LAUNCHER_RECORD", L"launcher-starts.jsonl"), toJsonLine(record));

  if (holdMilliseconds > 0) {
    if (!readyEvent.empty()) {
      HANDLE event = CreateEventW(nullptr, TRUE, FALSE, readyEvent.c_str());
      if (event != nullptr) {
        SetEvent(event);
        CloseHandle(event);
      }
    }
    Sleep(holdMilliseconds);
    if (mutex != nullptr) CloseHandle(mutex);
  }
  return 0;
}
