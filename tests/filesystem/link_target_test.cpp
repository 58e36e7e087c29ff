// Link targets without links: reparse buffers built by hand and NT path texts.

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "filesystem/nt_path.h"
#include "filesystem/reparse_point.h"

namespace quarvel::filesystem {
namespace {

// Stores the low byte first and grows the buffer with zeros when the position lies past its end.
// Inside the buffer it overwrites in place, which the tests use to damage single fields.
void put_u16(std::vector<unsigned char>& bytes, std::size_t at, std::uint16_t value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = static_cast<unsigned char>(value & 0xFF);
  bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

void put_u32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value) {
  put_u16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

// A REPARSE_DATA_BUFFER as the system lays it out: the print name first, then
// the substitute name, both in the path buffer.
std::vector<unsigned char> reparse_buffer(std::uint32_t tag, const std::wstring& substitute,
                                          const std::wstring& print = L"print") {
  // The 8-byte header and four 16-bit name fields take 16 bytes; a symbolic link has 4 more bytes
  // of flags, left at zero here, before its path buffer.
  const std::size_t path_buffer = tag == reparse_tag_symlink ? 20 : 16;
  std::vector<unsigned char> bytes(path_buffer, 0);
  put_u32(bytes, 0, tag);
  // Lengths count bytes of UTF-16, two per character, and not sizeof(wchar_t), which is 4 on some
  // hosts.
  const auto print_bytes = static_cast<std::uint16_t>(print.size() * 2);
  const auto substitute_bytes = static_cast<std::uint16_t>(substitute.size() * 2);
  // Offsets count from the start of the path buffer. With the default print name of 5 characters
  // the substitute name starts at 10, so a parser that ignored the offset would return the print
  // name.
  put_u16(bytes, 8, print_bytes);            // SubstituteNameOffset
  put_u16(bytes, 10, substitute_bytes);      // SubstituteNameLength
  put_u16(bytes, 12, 0);                     // PrintNameOffset
  put_u16(bytes, 14, print_bytes);           // PrintNameLength
  std::size_t at = path_buffer;
  for (wchar_t c : print + substitute) {
    put_u16(bytes, at, static_cast<std::uint16_t>(c));
    at += 2;
  }
  // Written last because it depends on the final size, and it leaves out the 8-byte header. For
  // the symbolic link to `..\sibling` the buffer has 20 + 10 + 20 = 50 bytes and the field says
  // 42.
  put_u16(bytes, 4, static_cast<std::uint16_t>(bytes.size() - 8));  // ReparseDataLength
  return bytes;
}

TEST(ReparseData, ReadsTheSubstituteNameOfEachLinkKind) {
  struct row {
    const char* name;
    std::uint32_t tag;
    std::wstring substitute;
    reparse_kind kind;
  };
  const std::vector<row> rows = {
      {"symbolic link", reparse_tag_symlink, L"\\??\\C:\\target\\dir", reparse_kind::symbolic_link},
      {"mount point", reparse_tag_mount_point, L"\\??\\C:\\junction target", reparse_kind::mount_point},
      {"relative symbolic link", reparse_tag_symlink, L"..\\sibling", reparse_kind::symbolic_link},
      {"empty name", reparse_tag_mount_point, L"", reparse_kind::mount_point},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<unsigned char> bytes = reparse_buffer(r.tag, r.substitute);
    std::error_code ec = std::make_error_code(std::errc::io_error);
    const reparse_target target = parse_reparse_data(bytes.data(), bytes.size(), ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(target.kind, r.kind);
    EXPECT_EQ(target.tag, r.tag);
    EXPECT_TRUE(target.substitute_name == r.substitute);
  }
}

// Eight bytes hold the header and no name fields, so the tag must be judged before the size needed
// for a link is demanded.
TEST(ReparseData, AnotherTagIsNoLinkAndNoError) {
  std::vector<unsigned char> bytes(8, 0);
  put_u32(bytes, 0, 0x80000017);  // a WOF-compressed file
  std::error_code ec = std::make_error_code(std::errc::io_error);
  const reparse_target target = parse_reparse_data(bytes.data(), bytes.size(), ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(target.kind, reparse_kind::other);
  EXPECT_TRUE(target.substitute_name.empty());
}

TEST(ReparseData, RefusesABufferThatDoesNotHoldWhatItClaims) {
  const std::vector<unsigned char> good = reparse_buffer(reparse_tag_symlink, L"\\??\\C:\\x");
  struct row {
    const char* name;
    std::vector<unsigned char> bytes;
    std::size_t byte_count;
  };
  // The intact buffer has 46 bytes, 26 of them in the path buffer. Length 3 would split a UTF-16
  // unit. Offset 0xFFF0 plus the name's 16 bytes is 0x10000, which becomes 0 in 16-bit arithmetic,
  // so the range check needs a wider type.
  std::vector<unsigned char> odd_length = good;
  put_u16(odd_length, 10, 3);
  std::vector<unsigned char> offset_beyond = good;
  put_u16(offset_beyond, 8, 0xFFF0);
  std::vector<unsigned char> length_beyond = good;
  put_u16(length_beyond, 10, 0x4000);
  std::vector<unsigned char> mount_point = reparse_buffer(reparse_tag_mount_point, L"\\??\\C:\\x");
  // The byte count is passed apart from the vector, as the amount the system returned. In the
  // cut-off row the length fields still claim the full name, but the count has to win.
  const std::vector<row> rows = {
      {"shorter than the header", good, 6},
      {"symbolic link without its flags", good, 18},
      {"mount point without its name fields", mount_point, 12},
      {"name cut off by the returned count", good, good.size() - 2},
      {"odd name length", odd_length, odd_length.size()},
      {"name offset beyond the data", offset_beyond, offset_beyond.size()},
      {"name length beyond the data", length_beyond, length_beyond.size()},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::error_code ec;
    const reparse_target target = parse_reparse_data(r.bytes.data(), r.byte_count, ec);
    EXPECT_EQ(ec, std::error_code(invalid_reparse_data_error, std::system_category()));
    EXPECT_TRUE(target.substitute_name.empty());
  }
}

TEST(NormalizeNtPath, RewritesTheTargetsItUnderstands) {
  struct row {
    std::wstring input;
    bool understood;
    std::wstring expected;
  };
  const std::vector<row> rows = {
      {L"\\??\\C:\\dir\\file", true, L"C:\\dir\\file"},
      {L"\\\\?\\d:\\dir", true, L"d:\\dir"},
      {L"\\??\\UNC\\server\\share\\x", true, L"\\\\server\\share\\x"},
      {L"\\??\\unc\\server\\share", true, L"\\\\server\\share"},
      {L"\\\\?\\UnC\\server\\share", true, L"\\\\server\\share"},
      {L"\\??\\C:", true, L"C:"},
      {L"\\??\\C", false, L"\\??\\C"},
      {L"\\??\\ABC\\server", false, L"\\??\\ABC\\server"},
      {L"\\??\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\", false,
       L"\\??\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\"},
      {L"\\??\\1:\\x", false, L"\\??\\1:\\x"},
      {L"..\\name", true, L"..\\name"},
      {L"", true, L""},
      {L"\\Device\\HarddiskVolume1\\x", false, L"\\Device\\HarddiskVolume1\\x"},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    std::wstring text = rows[i].input;
    EXPECT_EQ(normalize_nt_path(text), rows[i].understood);
    EXPECT_TRUE(text == rows[i].expected);
  }
}

TEST(NormalizeNtPath, ATextTheErrorStreamCannotEncodeLeavesItUsable) {
  // Being a device path it is refused, which writes a diagnostic. If the stream cannot encode
  // these characters it enters a failed state, and until that is cleared all later output would be
  // lost.
  std::wstring device = L"\\Device\\\u4E2D\u6587";
  EXPECT_FALSE(normalize_nt_path(device));
  EXPECT_TRUE(std::wcerr.good());
  write_diagnostic_line(L"Symlink?: ", L"\\??\\C:\\\U0001F600");
  EXPECT_TRUE(std::wcerr.good());
}

// An error stream whose encoding holds only ASCII: any other character fails
// the write, as a console code page or a "C" locale does.
class ascii_only_buffer : public std::wstreambuf {
 public:
  std::wstring written;

 protected:
  // No put area is set up, so each character arrives here. Returning eof makes the stream set its
  // bad bit; an eof argument carries no character and is answered with success.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (c > 0x7F) return traits_type::eof();
    written += traits_type::to_char_type(c);
    return c;
  }
};

TEST(NormalizeNtPath, EachDiagnosticStaysOnItsOwnLineAfterAnUnencodableText) {
  ascii_only_buffer buffer;
  // The local buffer dies with the test, so the saved one has to be put back before the end, or
  // std::wcerr would be left with a dangling pointer.
  std::wstreambuf* const saved = std::wcerr.rdbuf(&buffer);
  write_diagnostic_line(L"Symlink?: ", L"\\??\\C:\\We\u00E9");
  std::wstring device = L"\\Device\\Later";
  normalize_nt_path(device);
  std::wcerr.rdbuf(saved);
  // The first text stops before the character that cannot be written, but its line break still
  // follows once the stream is usable again. Without it the second message would continue the
  // first line.
  EXPECT_TRUE(buffer.written ==
              L"Symlink?: \\??\\C:\\We\n"
              L"We do not understand this absolute NT path : \\Device\\Later\n")
      << std::string(buffer.written.begin(), buffer.written.end());
}

}  // namespace
}  // namespace quarvel::filesystem
