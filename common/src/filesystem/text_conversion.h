#pragma once
// Conversions between the program's narrow strings (always UTF-8) and the
// UTF-16 that Win32 takes, and the ASCII lower-casing used for switches.
//
// Error contract: only `to_wide` throws for bad input, and only from its
// fallback for text that is not valid UTF-8 (see below). The others throw
// nothing but std::bad_alloc.
//
// Wide strings hold UTF-16 code units on every platform, also where wchar_t
// is 32 bits wide (the host build): only the low 16 bits of a unit count.

#include <locale>
#include <string>
#include <string_view>

namespace quarvel::filesystem {

// UTF-8 to UTF-16 for names handed to Win32. Valid UTF-8 is converted as is.
// Anything else is read byte by byte as Latin-1 (each byte becomes the unit of
// the same value), so a name written in an 8-bit code page still reaches the
// file system. On Windows that reading comes from the run-time library's
// multibyte conversion in its classic locale, which can fail with:
//   std::invalid_argument  "Invalid input values to string conversion"
//   std::out_of_range      "Invalid buffer size for fallback string conversion logic"
//   std::domain_error      "Invalid character in fallback string conversion logic"
//   std::runtime_error     "Unable to convert input to wide string. Error code: <n>"
//                          or "Converted string is incorrect size"
// The result never carries a terminating null of its own.
std::wstring to_wide(const std::string& text);

// Lenient conversions that never throw for malformed input and never read past
// the end of it:
//  - `to_utf8`: a surrogate without its partner is written in its own 3-byte
//    form (ED A0 80 for D800), so that odd Win32 names survive a round trip
//    through `to_utf16`.
//  - `to_utf16`: the 3-byte form of a surrogate gives that unit back. Every
//    malformed piece becomes one U+FFFD: a cut-off sequence (its lead and the
//    continuation bytes it had), a stray continuation byte, an invalid lead
//    byte, and a complete sequence that is overlong or above U+10FFFF (an
//    overlong "/" must not turn into a separator).
std::string to_utf8(const std::wstring& text);
std::wstring to_utf16(const std::string& text);

// The locale "en_US.UTF8"; when the C++ library refuses that name, the user's
// default locale; when it refuses that too (mingw's library knows only "C"),
// the classic locale. Never throws for a refused name. The run-time library's
// own process-wide locale is changed for the length of the call and restored
// on every path, so no other thread may use it meanwhile.
std::locale utf8_locale();

// Byte-wise lower-casing under `utf8_locale()`. A to Z always become a to z,
// whatever the locale would make of them; other bytes get the locale's
// single-byte lower-casing.
std::string to_lower(std::string_view text);

}  // namespace quarvel::filesystem
