/*
 * Asks the shell, or a supplied query, for a folder and appends the dot-prefixed product id to it
 * as a path.
 */
#include "filesystem/windows_prelude.h"

#include "filesystem/game_data_directory.h"

#include <shlobj.h>

#include <cwchar>

namespace quarvel::filesystem {

path gameDataDirectory(const std::string& productId) {
  return gameDataDirectory(productId, [](wchar_t* buffer) -> long {
    return SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer);
  });
}

path gameDataDirectory(const std::string& productId, const application_data_query& queryFolder) {
  wchar_t buffer[application_data_buffer_size] = {};
  // The parser drops the "." part, so a failed query yields the empty path.
  if (queryFolder(buffer) != S_OK) return path::from_native_string(".");
  // An answer without its terminator must not be read past the buffer.
  const std::size_t length = wcsnlen(buffer, application_data_buffer_size);
  const path folder = path::from_native_wstring(std::wstring(buffer, length));
  // An empty productId leaves only ".", which is dropped, so the result is then folder itself.
  return folder / path::from_portable_string("." + productId);
}

}  // namespace quarvel::filesystem
