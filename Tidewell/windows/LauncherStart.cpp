#include "filesystem/windows_prelude.h"

#include "LauncherStart.h"

#include <algorithm>
#include <sstream>

std::wstring quoteArgument(const std::wstring& word) {
  const bool canStayBare =
      !word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos;
  if (canStayBare) return word;

  std::wstring quoted = L"\"";
  size_t pendingBackslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++pendingBackslashes;
      continue;
    }
    if (c == L'"') {
      // n backslashes before a quote are read back as n/2 backslashes plus
      // either a literal quote (n odd) or the end of the quoted part (n even).
      quoted.append(2 * pendingBackslashes + 1, L'\\');
    } else {
      quoted.append(pendingBackslashes, L'\\');
    }
    pendingBackslashes = 0;
    quoted += c;
  }
  quoted.append(2 * pendingBackslashes, L'\\');
  quoted += L'"';
  return quoted;
}

std::wstring buildLauncherCommandLine(std::wstring executable, const std::vector<std::wstring>& arguments) {
  std::replace(executable.begin(), executable.end(), L'/', L'\\');
  std::wstringstream commandLine;
  commandLine << quoteArgument(executable);
  for (const std::wstring& argument : arguments) commandLine << L' ' << quoteArgument(argument);
  return commandLine.str();
}

namespace {

// "X:\..." or "\\..." (a share, or a device path such as \\?\X:\...): a path
// that no current folder or current drive changes.
bool isFullPath(const std::wstring& path) {
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') return true;
  return path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
}

}  // namespace

std::wstring launcherProgram(std::wstring executable) {
  std::replace(executable.begin(), executable.end(), L'/', L'\\');
  if (executable.empty() || isFullPath(executable)) return executable;
  const DWORD size = GetFullPathNameW(executable.c_str(), 0, nullptr, nullptr);
  if (size == 0) return executable;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(executable.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return executable;
  full.resize(length);
  return full;
}

void startLauncher(std::wstring& executable, std::vector<std::wstring> arguments) {
  std::replace(executable.begin(), executable.end(), L'/', L'\\');
  // CreateProcessW may write into the command line, so it gets its own buffer.
  std::wstring commandLine = buildLauncherCommandLine(launcherProgram(executable), arguments);

  STARTUPINFOW startupInfo{};
  startupInfo.cb = sizeof startupInfo;
  PROCESS_INFORMATION processInformation{};
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startupInfo, &processInformation)) {
    // The updater ends right after; nothing here needs the new process.
    CloseHandle(processInformation.hThread);
    CloseHandle(processInformation.hProcess);
  }
}
