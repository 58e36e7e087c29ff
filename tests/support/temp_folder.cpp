/*
 * Makes one folder per test under the system's temporary folder and deletes it afterwards, once
 * with Win32 calls and once with the standard filesystem library. SetUp stores the path in
 * folder_; the path helpers and TearDown build on it, and while it is empty there is nothing to
 * remove. Paths stay wide strings and are narrowed to UTF-8 for messages and for the host's file
 * calls.
 */
#include "support/temp_folder.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <unistd.h>
#endif

namespace tidewell::test {

namespace {

// Encodes each wchar_t by itself as one to three bytes: U+00E9 lies between 0x80 and 0x7FF, so it
// becomes 0xC3 0xA9.
std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    unsigned u = static_cast<unsigned>(c);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {  // tests use no characters outside the basic plane here
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::wstring widenAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// In process 1234 the first call during a test named Copies gives tidewell-test-1234-0-Copies. The
// counter rises with each call, so a repeated test, or a further try after a taken name, gets a
// new one.
std::wstring uniqueName() {
  static std::atomic<unsigned> counter{0};
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::wostringstream name;
  name << L"tidewell-test-";
#ifdef _WIN32
  name << GetCurrentProcessId();
#else
  name << getpid();
#endif
  name << L"-" << counter++ << L"-";
  if (info != nullptr) {
    // The cut at 40 characters keeps paths short, and the underscore replaces characters such as
    // the slash in a parameterised test's name, which would otherwise split the path.
    for (char c : std::string(info->name()).substr(0, 40))
      name << (std::isalnum(static_cast<unsigned char>(c)) ? static_cast<wchar_t>(c) : L'_');
  }
  return name.str();
}

}  // namespace

#ifdef _WIN32

void removeTree(const std::wstring& given) {
  // Through the long-path form, so that names Win32 would otherwise trim
  // (a trailing dot or space, "...") are removed too.
  const std::wstring longPrefix = L"\\\\?\\";
  // The prefix needs an absolute path, such as C:\temp\x. In the recursion the path already starts
  // with the prefix, its second character is a backslash, and nothing is added twice.
  bool isAbsoluteDrivePath = given.size() > 2 && given[1] == L':';
  const std::wstring folder = isAbsoluteDrivePath ? longPrefix + given : given;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring full = folder + L"\\" + name;
      // A read-only file could not be deleted. The entry keeps the attributes as they were found,
      // so the checks below still see the folder and link bits.
      SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      bool isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (isFolder && !isLink) {
        removeTree(full);
      } else if (isFolder) {
        RemoveDirectoryW(full.c_str());
      } else {
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(search, &entry));
    // An open search keeps the folder in use, so it is closed before the folder itself is removed.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

void TempFolderTest::SetUp() {
  wchar_t temp[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  ASSERT_GT(length, 0u) << "GetTempPathW failed: " << GetLastError();
  std::wstring base(temp, length);
  while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  // A process id comes round again, and a folder an earlier run could not
  // remove may still carry it: try further names rather than share one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring candidate = base + L"\\" + uniqueName();
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      folder_ = candidate;  // only a folder made here is removed afterwards
      return;
    }
    DWORD error = GetLastError();
    // Only a taken name is worth another try; any other error ends SetUp here.
    ASSERT_EQ(error, static_cast<DWORD>(ERROR_ALREADY_EXISTS))
        << "cannot create " << narrow(candidate) << ": " << error;
  }
  FAIL() << "no free name for a temporary folder in " << narrow(base);
}

void TempFolderTest::TearDown() {
  // TearDown runs even when SetUp failed, possibly before any folder was made.
  if (!folder_.empty()) removeTree(folder_);
}

std::wstring TempFolderTest::inFolder(const std::wstring& name) const { return folder_ + L"\\" + name; }

void TempFolderTest::writeBytes(const std::wstring& file, const std::string& bytes) const {
  FILE* stream = _wfopen(file.c_str(), L"wb");
  ASSERT_NE(stream, nullptr) << "cannot write " << narrow(file);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), stream), bytes.size());
  // Closing writes out what is still buffered, so a full disk may show only here.
  ASSERT_EQ(std::fclose(stream), 0);
}

std::string TempFolderTest::readBytes(const std::wstring& file) const {
  std::string bytes;
  FILE* stream = _wfopen(file.c_str(), L"rb");
  EXPECT_NE(stream, nullptr) << "cannot read " << narrow(file);
  // An ASSERT cannot be used in a function that returns a value, hence the EXPECT followed by a
  // return of its own.
  if (stream == nullptr) return bytes;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, got);
  std::fclose(stream);
  return bytes;
}

bool TempFolderTest::fileExists(const std::wstring& file) const {
  return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

#else  // host build

void removeTree(const std::wstring& folder) {
  std::error_code ignored;
  // Symbolic links are deleted, not followed, and with the error code a folder that cannot be
  // removed causes no exception.
  std::filesystem::remove_all(std::filesystem::path(narrow(folder)), ignored);
}

void TempFolderTest::SetUp() {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  folder_ = widenAscii(base.string()) + L"/" + uniqueName();
  std::error_code error;
  // The call returns false for a folder that already exists, even though that sets no error, so a
  // leftover is never shared.
  ASSERT_TRUE(std::filesystem::create_directory(narrow(folder_), error)) << error.message();
}

void TempFolderTest::TearDown() {
  if (!folder_.empty()) removeTree(folder_);
}

std::wstring TempFolderTest::inFolder(const std::wstring& name) const { return folder_ + L"/" + name; }

void TempFolderTest::writeBytes(const std::wstring& file, const std::string& bytes) const {
  std::ofstream out(narrow(file), std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out) << "cannot write " << narrow(file);
  out << bytes;
}

std::string TempFolderTest::readBytes(const std::wstring& file) const {
  std::ifstream in(narrow(file), std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << narrow(file);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempFolderTest::fileExists(const std::wstring& file) const {
  std::error_code ignored;
  return std::filesystem::exists(narrow(file), ignored);
}

#endif

std::string TempFolderTest::folderUtf8() const { return narrow(folder_); }

std::string TempFolderTest::inFolderUtf8(const std::string& name) const {
  // Widened first so that inFolder adds the platform's separator, then narrowed again.
  return narrow(inFolder(widenAscii(name)));
}

}  // namespace tidewell::test
