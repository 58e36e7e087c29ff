// The Win32 directory reader behind windows_filesystem::open_directory.

#include "filesystem/windows_prelude.h"

#include <iterator>

#include <utf8.h>

#include "filesystem/text_conversion.h"
#include "filesystem/windows_error.h"
#include "filesystem/windows_filesystem.h"

namespace quarvel::filesystem {

namespace {

// Expects a null-terminated name. The conversion is strict: an unpaired surrogate makes it throw
// utf8::invalid_utf16, where to_utf8 would keep the unit.
std::string utf8_name(const wchar_t* name) {
  std::string result;
  const wchar_t* end = name;
  while (*end != L'\0') ++end;
  utf8::utf16to8(name, end, std::back_inserter(result));
  return result;
}

// Lists the names of one folder in the order the system's search returns
// them. The search handle stays open until destruction, also after the end.
class windows_directory : public base_directory {
 public:
  // Opening a search already yields its first entry, so that name is stored for the first call of
  // next(). A failed open does not throw: it sets ec and leaves the object in its ended state.
  windows_directory(const path& folder, std::error_code& ec) {
    // The search takes a pattern, not a folder: C:\data becomes C:\data\*.
    const std::wstring pattern = to_wide(folder.native_string()) + L"\\*";
    WIN32_FIND_DATAW entry;
    find_handle = FindFirstFileW(pattern.c_str(), &entry);
    if (find_handle == INVALID_HANDLE_VALUE) {
      ec = detail::last_system_error();
      ended = true;
      return;
    }
    // A destructor does not run for an object whose constructor throws, so the handle has to be
    // closed here.
    try {
      pending_name = utf8_name(entry.cFileName);
    } catch (...) {
      close_search();
      throw;
    }
    first_pending = true;
    ec.clear();
  }

  ~windows_directory() override { close_search(); }

  windows_directory(const windows_directory&) = delete;
  windows_directory& operator=(const windows_directory&) = delete;

  bool next(std::error_code& ec, std::string& name) override {
    for (;;) {
      // The handle is invalid here only when the constructor could not open the folder.
      if (find_handle == INVALID_HANDLE_VALUE) {
        ec = detail::generic_error(EINVAL);
        name.clear();
        return false;
      }
      std::string candidate;
      if (first_pending) {
        first_pending = false;
        candidate = std::move(pending_name);
        pending_name.clear();
      } else {
        WIN32_FIND_DATAW entry;
        if (!FindNextFileW(find_handle, &entry)) {
          // Read at once, before another call can replace it.
          const DWORD error = GetLastError();
          if (error == ERROR_NO_MORE_FILES) {
            // The normal end is a false result with a clear ec; a false result with ec set is a
            // real failure.
            ec.clear();
          } else {
            ec = detail::system_error(error);
          }
          name.clear();
          ended = true;
          return false;
        }
        candidate = utf8_name(entry.cFileName);
      }
      // The folder's entries for itself and its parent are skipped, including when one of them is
      // the stored first name.
      if (candidate == "." || candidate == "..") continue;
      name = std::move(candidate);
      ec.clear();
      return true;
    }
  }

  // Becomes true only once next() has returned false or the open has failed, not when the last
  // name is handed out.
  bool at_end() const override { return ended; }

 private:
  void close_search() {
    if (find_handle != INVALID_HANDLE_VALUE) {
      FindClose(find_handle);
      // Resetting the handle makes a second call do nothing, so it is not closed twice.
      find_handle = INVALID_HANDLE_VALUE;
    }
  }

  HANDLE find_handle = INVALID_HANDLE_VALUE;
  bool ended = false;
  bool first_pending = false;
  std::string pending_name;
};

}  // namespace

std::unique_ptr<base_directory> windows_filesystem::open_directory(const path& folder, std::error_code& ec) {
  // An object is returned even when the folder could not be opened, so the caller must look at ec.
  return std::make_unique<windows_directory>(folder, ec);
}

}  // namespace quarvel::filesystem
