#pragma once
// The folder in which a product keeps its data when nothing else is asked
// for: "." followed by the product id, inside the current user's roaming
// application-data folder.

#include <cstddef>
#include <functional>
#include <string>

#include "filesystem/path.h"

namespace quarvel::filesystem {

// Fills buffer (application_data_buffer_size UTF-16 units) with the
// application-data folder, null-terminated, and answers S_OK (0) or a
// failure HRESULT, as SHGetFolderPathW does.
constexpr std::size_t application_data_buffer_size = 260;
using application_data_query = std::function<long(wchar_t* buffer)>;

// Creates the application-data folder when it is missing (the shell does),
// never the product's folder. When the shell has no answer the result is the
// empty path, the current folder. A folder name that is not valid UTF-16
// throws utf8::invalid_utf16.
path gameDataDirectory(const std::string& productId);

// The same with the folder query supplied by the caller.
path gameDataDirectory(const std::string& productId, const application_data_query& queryFolder);

}  // namespace quarvel::filesystem
