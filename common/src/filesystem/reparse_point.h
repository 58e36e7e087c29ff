#pragma once
// Reading a link's target out of the reparse data that the system hands out
// for FSCTL_GET_REPARSE_POINT (the REPARSE_DATA_BUFFER layout). Pure: it works
// on the bytes alone, so buffers of every shape can be checked without a
// system that makes links.
//
// The buffer is never trusted: the name's offset and length are checked
// against the byte count that the query returned. A buffer that does not hold
// what it claims gives ERROR_INVALID_REPARSE_DATA (4392, system category).

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace quarvel::filesystem {

constexpr std::uint32_t reparse_tag_symlink = 0xA000000C;
constexpr std::uint32_t reparse_tag_mount_point = 0xA0000003;
// The largest reparse-data buffer the system hands out.
constexpr std::size_t maximum_reparse_data_size = 16384;
constexpr int invalid_reparse_data_error = 4392;

enum class reparse_kind { symbolic_link, mount_point, other };

struct reparse_target {
  reparse_kind kind = reparse_kind::other;
  std::uint32_t tag = 0;
  // The substitute name, raw (often in NT form, "\??\C:\..."); empty for
  // other kinds.
  std::wstring substitute_name;
};

// data holds byte_count bytes as returned by the query. Clears ec on success.
// Another tag is not an error: kind other with an empty name.
reparse_target parse_reparse_data(const unsigned char* data, std::size_t byte_count, std::error_code& ec);

}  // namespace quarvel::filesystem
