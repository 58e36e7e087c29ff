#pragma once
// Small pieces shared by the test programs that stand in for the launcher,
// the user, the browser and a virus scanner around a real update run. Each
// program reports what it saw as one JSON object per line, appended to a file,
// so that a test (or the demo) can read back exactly what happened.

#include "filesystem/windows_prelude.h"

#include <json/json.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::programs {

inline std::string toUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

inline std::wstring fromUtf8(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

inline std::wstring environmentValue(const wchar_t* name) {
  wchar_t buffer[32768];
  DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
  if (length == 0 || length >= 32768) return {};
  return std::wstring(buffer, length);
}

inline std::wstring ownImagePath() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return path;
}

// The file named by the environment variable, or, when it is not set, the
// given name in the folder of this program.
inline std::wstring reportFile(const wchar_t* variable, const wchar_t* fallbackName) {
  std::wstring file = environmentValue(variable);
  if (!file.empty()) return file;
  std::wstring folder = ownImagePath();
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return folder + fallbackName;
}

inline std::string toJsonLine(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value) + "\n";
}

// Appends one line; several processes may append to the same file in turn.
inline bool appendLine(const std::wstring& file, const std::string& line) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      BOOL ok = WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(handle);
      return ok && written == line.size();
    }
    Sleep(20);
  }
  return false;
}

// The words of this process's command line as CommandLineToArgvW splits it,
// the program's own name first.
inline std::vector<std::wstring> systemSplitCommandLine() {
  std::vector<std::wstring> words;
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  if (list == nullptr) return words;
  for (int i = 0; i < count; ++i) words.emplace_back(list[i]);
  LocalFree(list);
  return words;
}

inline Json::Value toJsonArray(const std::vector<std::wstring>& words, size_t from = 0) {
  Json::Value array(Json::arrayValue);
  for (size_t i = from; i < words.size(); ++i) array.append(toUtf8(words[i]));
  return array;
}

}  // namespace tidewell::programs
