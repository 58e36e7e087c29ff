#include "filesystem/nt_path.h"

#include <iostream>

namespace quarvel::filesystem {

namespace {

constexpr std::size_t prefix_length = 4;

bool has_nt_prefix(const std::wstring& text) {
  return text.compare(0, prefix_length, L"\\??\\") == 0 || text.compare(0, prefix_length, L"\\\\?\\") == 0;
}

bool is_ascii_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool same_letter(wchar_t c, wchar_t upper) { return c == upper || c == upper - L'A' + L'a'; }

}  // namespace

void write_diagnostic_line(const wchar_t* label, const std::wstring& text) {
  std::wcerr << label << text;
  // A character the stream cannot encode fails it, and a failed stream
  // writes nothing more: cleared here, the line end still goes out and the
  // next diagnostic starts a line of its own.
  std::wcerr.clear();
  std::wcerr << L"\n";
  std::wcerr.flush();
  std::wcerr.clear();
}

bool normalize_nt_path(std::wstring& target) {
  if (!has_nt_prefix(target)) {
    if (target.empty() || target[0] != L'\\') return true;
    write_diagnostic_line(L"We do not understand this absolute NT path : ", target);
    return false;
  }
  if (target.size() < 6) return false;
  if (target.size() >= 8 && same_letter(target[4], L'U') && same_letter(target[5], L'N') &&
      same_letter(target[6], L'C') && target[7] == L'\\') {
    target.replace(0, 8, L"\\\\");
    return true;
  }
  if (is_ascii_letter(target[4]) && target[5] == L':') {
    target.erase(0, prefix_length);
    return true;
  }
  return false;
}

}  // namespace quarvel::filesystem
