/*
 * Turns Win32 results into the interface's error_code convention: an answer clears the error, a
 * failure carries the Win32 code in the system category. A missing path counts as an answer and
 * not as a failure.
 */
#pragma once
// A small filesystem for the file-log tests: just the two operations that
// folder creation stands on (status and create_directory), answered by real
// Win32 calls. Paths must be absolute.

#include "filesystem/base_filesystem.h"

#include <windows.h>

#include <system_error>

namespace tidewell::test {

class Win32FolderFilesystem : public quarvel::filesystem::base_filesystem {
 public:
  quarvel::filesystem::file_status status(const quarvel::filesystem::path& p, std::error_code& ec) override {
    quarvel::filesystem::file_status result;
    const DWORD attributes = GetFileAttributesW(p.native_wstring().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      // The second code is reported when a parent folder is missing. Both mean that nothing is
      // there, which lets a caller go on to create it.
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        ec.clear();
        result.type = quarvel::filesystem::file_type::not_found;
      } else {
        ec = std::error_code(static_cast<int>(error), std::system_category());
        result.type = quarvel::filesystem::file_type::status_error;
      }
      return result;
    }
    ec.clear();
    // The attributes are a set of bits, so the folder bit is masked out; whatever lacks it is
    // reported as regular.
    result.type = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? quarvel::filesystem::file_type::directory
                                                              : quarvel::filesystem::file_type::regular;
    return result;
  }

  bool create_directory(const quarvel::filesystem::path& p, std::error_code& ec) override {
    // An existing name counts as success, so creating the same folder twice gives true both times.
    if (CreateDirectoryW(p.native_wstring().c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
      ec.clear();
      return true;
    }
    ec = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return false;
  }
};

}  // namespace tidewell::test
