// Plays the part of another program that gets in the way of an update, in
// steps run one after another, so that a test can make a chosen file
// operation of the updater fail and later succeed:
//
//   hold PATH       open PATH for reading and share nothing (as a virus
//                   scanner or a still-running launcher would): moves and
//                   deletes of it then fail with a sharing violation
//   release PATH    close it again
//   mkdir PATH      put a folder in the way
//   rmdir PATH      take it away
//   wait-log TEXT   wait until TEXT appears in the log file (--log) after
//                   the place where the previous wait-log found its text, so
//                   that "attempt 2" can mean the one after a given record
//   wait-event NAME wait until the named event NAME is set (by a test, at a
//                   point that the log cannot show, such as after the updater
//                   was ended)
//   sleep MS
//   signal NAME     set the named event NAME (a test waits on it)
//
// Usage: file_holder [--log FILE] STEP...
// Exit code 0 when every step worked, 1 when a step failed (named on stderr),
// 2 for a wait that gave up after ten minutes. Held files are released at the end.

#include "program_support.h"

#include <cwchar>
#include <iostream>
#include <map>

using namespace tidewell::programs;

namespace {

std::string readShared(const std::wstring& file) {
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

int fail(const std::wstring& step, const std::wstring& argument) {
  std::wcerr << L"file_holder: " << step << L" " << argument << L" failed, error " << GetLastError() << std::endl;
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  std::wstring log;
  int i = 1;
  if (argc > 2 && std::wcscmp(argv[1], L"--log") == 0) {
    log = argv[2];
    i = 3;
  }
  std::map<std::wstring, HANDLE> held;
  size_t searchFrom = 0;
  int status = 0;
  for (; i + 1 < argc && status == 0; i += 2) {
    const std::wstring step = argv[i];
    const std::wstring argument = argv[i + 1];
    if (step == L"hold") {
      HANDLE handle = CreateFileW(argument.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle == INVALID_HANDLE_VALUE) status = fail(step, argument);
      else held[argument] = handle;
    } else if (step == L"release") {
      auto found = held.find(argument);
      if (found == held.end()) {
        status = fail(step, argument);
      } else {
        CloseHandle(found->second);
        held.erase(found);
      }
    } else if (step == L"mkdir") {
      if (!CreateDirectoryW(argument.c_str(), nullptr)) status = fail(step, argument);
    } else if (step == L"rmdir") {
      if (!RemoveDirectoryW(argument.c_str())) status = fail(step, argument);
    } else if (step == L"wait-log") {
      const std::string text = toUtf8(argument);
      int polls = 0;
      size_t found;
      while ((found = readShared(log).find(text, searchFrom)) == std::string::npos) {
        if (++polls > 10 * 60 * 100) {
          std::wcerr << L"file_holder: gave up waiting for " << argument << std::endl;
          status = 2;
          break;
        }
        Sleep(10);
      }
      if (status == 0) searchFrom = found + text.size();
    } else if (step == L"wait-event") {
      HANDLE event = CreateEventW(nullptr, TRUE, FALSE, argument.c_str());
      if (event == nullptr) {
        status = fail(step, argument);
      } else {
        if (WaitForSingleObject(event, 10 * 60 * 1000) != WAIT_OBJECT_0) {
          std::wcerr << L"file_holder: gave up waiting for " << argument << std::endl;
          status = 2;
        }
        CloseHandle(event);
      }
    } else if (step == L"sleep") {
      Sleep(std::wcstoul(argument.c_str(), nullptr, 10));
    } else if (step == L"signal") {
      HANDLE event = CreateEventW(nullptr, TRUE, FALSE, argument.c_str());
      if (event == nullptr || !SetEvent(event)) status = fail(step, argument);
      if (event != nullptr) CloseHandle(event);
    } else {
      std::wcerr << L"file_holder: unknown step " << step << std::endl;
      status = 1;
    }
  }
  for (auto& entry : held) CloseHandle(entry.second);
  return status;
}
