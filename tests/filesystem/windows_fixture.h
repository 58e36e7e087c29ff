#pragma once
// The Win32 filesystem over a fresh temporary folder per test.

#include "filesystem/windows_prelude.h"

#include <shlobj.h>
#include <winioctl.h>

#include <string>

#include "filesystem/windows_filesystem.h"
#include "support/platform.h"
#include "support/temp_folder.h"

namespace quarvel::filesystem::test {

inline std::error_code system_error_of(DWORD value) {
  return std::error_code(static_cast<int>(value), std::system_category());
}

inline std::error_code generic_error_of(int value) { return std::error_code(value, std::generic_category()); }

// A code that no operation produces, to see whether an operation left the
// code alone or set it.
inline std::error_code untouched_marker() { return std::error_code(12345, std::generic_category()); }

class WindowsFilesystemTest : public tidewell::test::TempFolderTest {
 protected:
  path at(const std::wstring& name) const { return path::from_native_wstring(inFolder(name)); }
  path folderPath() const { return path::from_native_wstring(folder()); }

  windows_filesystem filesystem;
};

}  // namespace quarvel::filesystem::test
