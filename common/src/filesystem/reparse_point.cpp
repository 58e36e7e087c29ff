/*
 * Decodes the raw bytes of a reparse buffer into a tag, a kind and, for links and mount points,
 * the target name. The tag is read first because it decides where the name characters start: 20
 * bytes in for a symbolic link, 16 for a mount point. Reads follow a length check, and a failed
 * check leaves through invalid(), which sets ec and returns a default target.
 */
#include "filesystem/reparse_point.h"

namespace quarvel::filesystem {

namespace {

// Offsets of the REPARSE_DATA_BUFFER fields that are read.
constexpr std::size_t tag_offset = 0;
constexpr std::size_t header_size = 8;  // tag, data length, reserved
constexpr std::size_t substitute_name_offset_field = 8;
constexpr std::size_t substitute_name_length_field = 10;
constexpr std::size_t mount_point_path_buffer = 16;
constexpr std::size_t symlink_path_buffer = 20;  // after the 32-bit flags

std::uint32_t read_u32(const unsigned char* at) {
  // Each byte is widened before its shift, because 0xA0 << 24 would not fit a signed int. Bytes 0C
  // 00 00 A0 give 0xA000000C.
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint16_t read_u16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

reparse_target invalid(std::error_code& ec) {
  ec = std::error_code(invalid_reparse_data_error, std::system_category());
  return reparse_target();
}

}  // namespace

reparse_target parse_reparse_data(const unsigned char* data, std::size_t byte_count, std::error_code& ec) {
  if (data == nullptr || byte_count < header_size) return invalid(ec);

  reparse_target target;
  target.tag = read_u32(data + tag_offset);
  std::size_t path_buffer = 0;
  if (target.tag == reparse_tag_symlink) {
    target.kind = reparse_kind::symbolic_link;
    path_buffer = symlink_path_buffer;
  } else if (target.tag == reparse_tag_mount_point) {
    target.kind = reparse_kind::mount_point;
    path_buffer = mount_point_path_buffer;
  } else {
    ec.clear();
    return target;
  }
  // This also covers the two 16-bit fields at bytes 8 to 11 that are read next.
  if (byte_count < path_buffer) return invalid(ec);

  const std::size_t name_offset = read_u16(data + substitute_name_offset_field);
  const std::size_t name_length = read_u16(data + substitute_name_length_field);
  if (name_length % 2 != 0) return invalid(ec);
  const std::size_t name_start = path_buffer + name_offset;
  // The start is checked first so that the subtraction cannot wrap. With 60 bytes and a start of
  // 30, a length of 30 passes and 32 fails.
  if (name_start > byte_count || name_length > byte_count - name_start) return invalid(ec);

  target.substitute_name.reserve(name_length / 2);
  for (std::size_t at = name_start; at < name_start + name_length; at += 2)
    target.substitute_name.push_back(static_cast<wchar_t>(read_u16(data + at)));
  ec.clear();
  return target;
}

}  // namespace quarvel::filesystem
