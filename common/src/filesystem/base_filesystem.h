#pragma once
// The one interface through which the library reaches files and folders.
//
// Error contract, for every operation here and in every implementation:
//  - the last argument is a std::error_code& and nothing throws for a failed
//    file operation; the result is then the operation's neutral value;
//  - success, where an operation clears the code, is 0 in the system category
//    (a default-made std::error_code);
//  - a Win32 failure carries GetLastError() in the system category; a C
//    run-time failure carries its errno value in the generic category;
//  - an operation the class does not support gives 129
//    (std::errc::not_supported, generic category);
//  - stream_size, read_file, write_file, seek_file, last_write_time, and exists
//    for a missing entry, leave the code untouched on success: pass a cleared
//    code to them;
//  - a missing entry is an answer, not an error, for status, symlink_status and
//    space (file_type::not_found with the code cleared).
// Only text conversion throws: a path that cannot be converted to UTF-16 on
// the way in, and a name from the system that is not valid UTF-16
// (utf8::invalid_utf16) on the way out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

#include "filesystem/base_directory.h"
#include "filesystem/file_types.h"
#include "filesystem/path.h"

namespace quarvel::filesystem {

class base_filesystem {
 public:
  virtual ~base_filesystem() = default;

  virtual bool exists(const path& p, std::error_code& ec);
  // Follows links: describes the target.
  virtual file_status status(const path& p, std::error_code& ec);
  // Describes the entry itself.
  virtual file_status symlink_status(const path& p, std::error_code& ec);
  // The size of an open stream; its position is kept.
  virtual std::size_t stream_size(file_handle& file, std::error_code& ec);
  virtual std::size_t file_size(const path& p, std::error_code& ec);
  virtual path read_symlink(const path& link, std::error_code& ec);
  virtual bool is_writable(const path& p, std::error_code& ec);
  // Never null in an implementation that supports it: a folder that fails to
  // open gives a reader already at its end, with the error in the code.
  virtual std::unique_ptr<base_directory> open_directory(const path& folder, std::error_code& ec);
  // The space of the volume that holds p, also when p does not exist yet.
  virtual space_info space(const path& p, std::error_code& ec);
  // A zero-filled file of exactly size bytes, replacing any file of that name.
  virtual bool create_sized_file(const path& p, std::size_t size, std::error_code& ec);
  virtual path temp_directory_path(std::error_code& ec);
  virtual path current_path(std::error_code& ec);
  virtual bool set_current_path(const path& p, std::error_code& ec);
  virtual path absolute(const path& p, std::error_code& ec);
  // True also when the name exists already, whatever kind of entry holds it.
  virtual bool create_directory(const path& p, std::error_code& ec);
  // True also when the entry is missing.
  virtual bool remove_directory(const path& p, std::error_code& ec);
  // Replaces an existing target.
  virtual bool rename(const path& from, const path& to, std::error_code& ec);
  // Supported by no class, called by nothing.
  virtual bool reserved_operation_a(std::uintptr_t first, std::uintptr_t second, std::error_code& ec);
  // Copies through a temporary file next to the target that is renamed over
  // it at the end, so a failure never leaves a partly written target; the
  // temporary file is removed after a failure. The option word is not read.
  // A file already bearing the temporary name is deleted before the copy
  // writes; when it cannot be deleted (it may be the source under another
  // spelling, held open by the copy) the copy fails with that error.
  // Reports the first error of: opening the source, deleting an earlier
  // temporary file, opening the temporary file, reading, writing, closing the
  // temporary file, renaming.
  virtual bool copy_file(const path& from, const path& to, std::uint32_t options, std::error_code& ec);
  // Supported by no class, called by nothing.
  virtual bool reserved_operation_b(std::uintptr_t first, std::uintptr_t second, std::error_code& ec);
  virtual std::chrono::system_clock::time_point last_write_time(const path& p, std::error_code& ec);
  // mode as for the C run-time's fopen ("rb", "wb", ...).
  virtual file_handle open_file(const path& p, const char* mode, std::error_code& ec);
  // Sets the handle to null whatever the outcome; a null handle gives true
  // with the code untouched.
  virtual bool close_file(file_handle& file, std::error_code& ec);
  // Reads up to count bytes into buffer; fewer only at the end of the stream.
  virtual bool read_file(file_handle& file, std::string& buffer, std::size_t count, std::error_code& ec);
  virtual bool write_file(file_handle& file, const void* data, std::size_t size, std::error_code& ec);
  // offset from the start of the stream.
  virtual bool seek_file(file_handle& file, std::size_t offset, std::error_code& ec);
  virtual bool remove_file(const path& p, std::error_code& ec);

  // Creates p and every missing folder above it, outermost first; a relative
  // p is taken from the current folder. Gives ENOTDIR (generic) when an
  // existing entry on the way is not a folder, and ENOENT (generic) when
  // nothing of the path exists down to its root. Folders made before a later
  // failure stay.
  bool create_directories(const path& p, std::error_code& ec);

  // Removes the entry itself (a link is not followed) when there is one; a
  // missing entry gives true with the code cleared.
  bool remove_if_exists(const path& p, std::error_code& ec);
};

// The recursive step of base_filesystem::create_directories, for a path that
// is absolute and lexically normal.
bool create_missing_directories(base_filesystem& filesystem, const path& p, std::error_code& ec);

}  // namespace quarvel::filesystem
