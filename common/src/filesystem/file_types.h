#pragma once
// The values that the filesystem operations exchange: the kind of an entry,
// its status, the free space of a volume and an open stream.

#include <cstdint>
#include <cstdio>

namespace quarvel::filesystem {

enum class file_type : std::int8_t {
  not_found = -1,    // the entry does not exist
  none = 0,          // no status; treat it like not_found
  regular = 1,       // an existing entry that is not a folder
  directory = 2,
  symlink = 3,       // a symbolic link or a mount point (symlink_status only)
  unknown = 8,       // another kind of reparse point (symlink_status only)
  status_error = 9,  // reading the status failed; the error code says why
};

// not_found and none both mean that there is no entry.
constexpr bool entry_exists(file_type type) {
  return type != file_type::not_found && type != file_type::none;
}

// No permission information is kept: every status carries 0xFFFF.
constexpr std::uint32_t no_permission_information = 0xFFFF;

struct file_status {
  file_type type = file_type::none;
  std::uint32_t permissions = no_permission_information;
};

// All fields are zero when the query failed.
struct space_info {
  bool valid = false;
  std::uint64_t capacity = 0;
  std::uint64_t free = 0;
  std::uint64_t available = 0;
};

// An open run-time library stream, null when closed. A plain value: it does
// not close its stream by itself; whoever opens it closes it with
// base_filesystem::close_file, which also sets it back to null.
struct file_handle {
  std::FILE* stream = nullptr;
};

}  // namespace quarvel::filesystem
