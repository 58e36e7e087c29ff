/*
 * Converts between UTF-8 bytes and UTF-16 units, and supplies the locale behind lower-casing. Two
 * routes lead to wide text: to_wide validates the whole input and switches to a Latin-1 reading if
 * that fails, while to_utf16 decodes sequence by sequence and replaces only the malformed pieces.
 * to_utf8 goes the other way and keeps lone surrogates, which to_utf16 can turn back. utf8_locale
 * briefly changes process-wide state, the C library's locale, and a scope guard puts it back
 * before the function returns or tries its next candidate.
 */
#include "filesystem/text_conversion.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <utf8.h>

namespace quarvel::filesystem {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char kUtf8LocaleName[] = "en_US.UTF8";

char32_t codeUnitAt(const std::wstring& text, std::size_t index) {
  // Drops anything above 16 bits, so the surrogate tests work the same where wchar_t is wider. The
  // index must be below text.size().
  return static_cast<std::uint16_t>(text[index]);
}

bool isLeadSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isTrailSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Writes any value up to U+10FFFF, surrogates included (in their 3-byte form).
void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// A value above U+FFFF is split into two surrogates of ten bits each. U+1F600 leaves the offset
// 0xF600, whose upper bits 0x3D give D83D and whose lower bits 0x200 give DE00.
void appendUtf16(std::wstring& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<wchar_t>(codePoint));
  } else {
    const char32_t offset = codePoint - 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
  }
}

#ifdef _WIN32

void throwIfConversionFailed(errno_t error) {
  switch (error) {
    case 0:
      return;
    case EINVAL:
      throw std::invalid_argument("Invalid input values to string conversion");
    case ERANGE:
      throw std::out_of_range("Invalid buffer size for fallback string conversion logic");
    case EILSEQ:
      throw std::domain_error("Invalid character in fallback string conversion logic");
    default:
      throw std::runtime_error("Unable to convert input to wide string. Error code: " +
                               std::to_string(error));
  }
}

// msvcrt's multibyte conversion in the classic locale, which is the only one
// the program ever runs the library in, maps each byte to the unit of the same
// value. Both sizes reported by mbstowcs_s count the terminating null.
std::wstring convertLatin1(const std::string& text) {
  std::size_t required = 0;
  // With no buffer the call only measures: "abc" needs 4 units, terminator included.
  throwIfConversionFailed(mbstowcs_s(&required, nullptr, 0, text.c_str(), 0));
  std::wstring converted(required, L'\0');
  std::size_t written = 0;
  throwIfConversionFailed(
      mbstowcs_s(&written, converted.data(), required, text.c_str(), text.size()));
  // Both passes must agree on the count. The zero test also protects the subtraction below from
  // wrapping.
  if (written != required || required == 0)
    throw std::runtime_error("Converted string is incorrect size");
  // Cuts off the terminator that the conversion wrote inside the string's own length.
  converted.resize(required - 1);
  return converted;
}

// The run-time library's process-wide locale, as _wsetlocale names it.
std::optional<std::wstring> currentLibraryLocale() {
  // A null locale argument queries without changing anything. The name is copied because a later
  // locale call may overwrite the library's own buffer.
  const wchar_t* name = _wsetlocale(LC_ALL, nullptr);
  if (name == nullptr) return std::nullopt;
  return std::wstring(name);
}

void setLibraryLocale(const std::wstring& name) { _wsetlocale(LC_ALL, name.c_str()); }

std::wstring libraryLocaleName(const char* name) {
  return std::wstring(name, name + std::char_traits<char>::length(name));
}

#else

// The C library here reads bytes above 0x7F in its classic locale as errors,
// so the Latin-1 reading is made directly.
std::wstring convertLatin1(const std::string& text) {
  std::wstring converted;
  converted.reserve(text.size());
  // Without the unsigned cast, a byte such as 0xE9 could be sign-extended instead of becoming the
  // unit 0x00E9.
  for (const char byte : text) converted.push_back(static_cast<unsigned char>(byte));
  return converted;
}

std::optional<std::string> currentLibraryLocale() {
  const char* name = std::setlocale(LC_ALL, nullptr);
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

void setLibraryLocale(const std::string& name) { std::setlocale(LC_ALL, name.c_str()); }

std::string libraryLocaleName(const char* name) { return name; }

#endif

// Puts the run-time library's locale back as it was, also when building a
// std::locale throws after the library accepted a name that the C++ library
// refuses (msvcrt may take "en_US.UTF8"; mingw's C++ library never does).
// LC_ALL is saved as a whole so that every category comes back.
class LibraryLocaleRestorer {
 public:
  LibraryLocaleRestorer() : saved_(currentLibraryLocale()) {}
  LibraryLocaleRestorer(const LibraryLocaleRestorer&) = delete;
  LibraryLocaleRestorer& operator=(const LibraryLocaleRestorer&) = delete;
  ~LibraryLocaleRestorer() {
    // When the query gave no name there is nothing to go back to, so the locale is left alone.
    if (saved_) setLibraryLocale(*saved_);
  }

 private:
  // Takes the string type of the platform's query function: wide on Windows, narrow elsewhere.
  decltype(currentLibraryLocale()) saved_;
};

}  // namespace

std::wstring to_wide(const std::string& text) {
  if (text.empty()) return {};
  // The choice is made once for the whole text, so a single bad byte sends all of it through the
  // Latin-1 reading. The bytes C3 A9 give the one unit 00E9, but C3 A9 FF gives three units.
  if (!utf8::is_valid(text.begin(), text.end())) return convertLatin1(text);
  std::wstring converted;
  // UTF-8 never yields more UTF-16 units than it has bytes, so this is enough room.
  converted.reserve(text.size());
  utf8::utf8to16(text.begin(), text.end(), std::back_inserter(converted));
  return converted;
}

std::string to_utf8(const std::wstring& text) {
  std::string converted;
  converted.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    char32_t codePoint = codeUnitAt(text, index);
    if (isLeadSurrogate(codePoint) && index + 1 < text.size() &&
        isTrailSurrogate(codeUnitAt(text, index + 1))) {
      // Moving the index here consumes the trail unit, so the loop does not write it a second
      // time.
      const char32_t trail = codeUnitAt(text, ++index);
      // For D83D DE00 this adds 0x10000, 0xF400 and 0x200, which gives U+1F600.
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (trail - 0xDC00);
    }
    appendUtf8(converted, codePoint);
  }
  return converted;
}

std::wstring to_utf16(const std::string& text) {
  // Indexed by sequence length: the smallest value that needs that many bytes. C0 AF decodes to
  // 0x2F, which is below 0x80, and is therefore refused as overlong.
  static constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  std::wstring converted;
  converted.reserve(text.size());
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
      length = 1;
      codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      codePoint = lead & 0x07;
    } else {
      converted.push_back(static_cast<wchar_t>(kReplacementCharacter));
      ++index;
      continue;
    }

    std::size_t taken = 1;
    // Stops at the first byte that does not continue the sequence and leaves it for the next
    // round. E2 82 41 thus gives one U+FFFD and then "A", so no following character is swallowed.
    while (taken < length && index + taken < text.size() &&
           isContinuationByte(static_cast<unsigned char>(text[index + taken]))) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[index + taken]) & 0x3F);
      ++taken;
    }
    index += taken;

    const bool cutOff = taken < length;
    const bool outOfRange = codePoint < kSmallestOfLength[length] || codePoint > 0x10FFFF;
    // Surrogate values are let through on purpose: ED A0 80 decodes to D800, passes both tests and
    // is appended as a single unit.
    if (length > 1 && (cutOff || outOfRange))
      converted.push_back(static_cast<wchar_t>(kReplacementCharacter));
    else
      appendUtf16(converted, codePoint);
  }
  return converted;
}

std::locale utf8_locale() {
  try {
    // Must be built before the locale is changed, since it saves what it finds. It is destroyed
    // after the returned locale has been constructed, or while the exception unwinds, so the
    // second attempt starts from the original locale.
    const LibraryLocaleRestorer restorer;
    setLibraryLocale(libraryLocaleName(kUtf8LocaleName));
    return std::locale(kUtf8LocaleName);
  } catch (const std::runtime_error&) {
  }
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
  }
  return std::locale::classic();
}

std::string to_lower(std::string_view text) {
  std::string lowered(text);
  const std::locale locale = utf8_locale();
  // The facet belongs to the locale object, so that object must stay alive as long as this
  // reference is used.
  const auto& characterType = std::use_facet<std::ctype<char>>(locale);
  for (char& byte : lowered) {
    // Some locales lower 'I' to a dotless i; switches must compare as ASCII.
    if (byte >= 'A' && byte <= 'Z')
      byte = static_cast<char>(byte - 'A' + 'a');
    else
      byte = characterType.tolower(byte);
  }
  return lowered;
}

}  // namespace quarvel::filesystem
