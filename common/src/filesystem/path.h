#pragma once
// The value type through which every file and folder name travels: a list of
// UTF-8 name parts plus a root. Nothing here touches the file system.
//
// Error contract: `from_native_wstring` throws utf8::invalid_utf16 for a
// surrogate without its partner, and `native_wstring` passes on what `to_wide`
// throws. Nothing else fails but allocation.
//
// Three text forms are read:
//  - native (Windows notation: '\' or '/' separate, optional "X:" drive or
//    "\\" UNC prefix), in UTF-8 or UTF-16;
//  - portable ('/' is the only separator, a leading '/' is the root "/"): the
//    names the code spells itself;
//  - generic, as `generic_string` writes it: "/" + root + "/" + parts joined
//    by '/'. Reading it back gives the same path for everything the parsers
//    produce.
// A single leading '\' or '/' makes no root in native text ("\Windows" and
// "/tmp/x" are relative), and neither do two slashes. The long-path prefix
// "\\?\" reads as a UNC root whose first part is "?", and is written back the
// same way.

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel::filesystem {

class path {
 public:
  // Never holds an empty part or ".": the parsers drop both. ".." stays until
  // lexically_normal.
  std::vector<std::string> parts;
  // Empty (relative), a drive letter without its colon, "\\" (UNC: the server
  // is the first part, the share the second), "/" (absolute portable or
  // generic text), or whatever other first segment generic text had.
  std::string root;

  static path from_native_string(const std::string& text);
  static path from_native_wstring(const std::wstring& text);
  static path from_portable_string(const std::string& text);
  static path from_generic_string(const std::string& text);

  // Backslashes; a drive root is written "C:" (plus '\' before any part), as
  // is any other root but "\\"; the empty path is ".".
  std::string native_string() const;
  std::wstring native_wstring() const;
  // The empty path gives the empty string.
  std::string generic_string() const;

  // A right side with a root replaces the left side; otherwise its parts are
  // appended.
  path operator/(const path& other) const;
  // Without parts: the empty path, root dropped too.
  path parent_path() const;
  // Removes "." parts and each ".." with the part before it; with a root, also
  // the ".." parts left at the front.
  path lexically_normal() const;
  // Removes the last `count` parts (all of them when there are fewer); the
  // root stays.
  void drop_last_parts(std::size_t count);
};

}  // namespace quarvel::filesystem
