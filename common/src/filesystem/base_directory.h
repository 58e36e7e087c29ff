#pragma once
// The reader of one folder's entries, handed out by
// base_filesystem::open_directory.

#include <string>
#include <system_error>

namespace quarvel::filesystem {

class base_directory {
 public:
  // A reader releases its system resources (the search handle) here.
  virtual ~base_directory() = default;

  // Gives the next entry's UTF-8 name and returns true; "." and ".." are
  // never given. When the listing is over: name emptied, false, error code
  // cleared. When reading fails: name emptied, false, the error in the code.
  // A reader whose folder failed to open is at its end from the start and
  // answers false with an error.
  virtual bool next(std::error_code& ec, std::string& name) = 0;

  virtual bool at_end() const = 0;
};

}  // namespace quarvel::filesystem
