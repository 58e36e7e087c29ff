#include "filesystem/text_conversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::filesystem {
namespace {

using Units = std::vector<std::uint16_t>;

// Wide strings compared as UTF-16 units, so a failure prints numbers and the
// host's 32-bit wchar_t makes no difference.
Units unitsOf(const std::wstring& text) {
  Units units;
  for (const wchar_t unit : text) units.push_back(static_cast<std::uint16_t>(unit));
  return units;
}

std::wstring wideOf(const Units& units) {
  std::wstring text;
  for (const std::uint16_t unit : units) text.push_back(static_cast<wchar_t>(unit));
  return text;
}

std::vector<int> bytesOf(const std::string& text) {
  std::vector<int> bytes;
  for (const char byte : text) bytes.push_back(static_cast<unsigned char>(byte));
  return bytes;
}

struct NarrowToWideCase {
  const char* name;
  std::string input;
  Units expected;
};

TEST(ToWide, ConvertsValidUtf8AndReadsAnythingElseAsLatin1) {
  const std::vector<NarrowToWideCase> cases = {
      {"empty", "", {}},
      {"umlaut", "C:\\Temp\\B\xC3\xBC" "cher",
       {'C', ':', '\\', 'T', 'e', 'm', 'p', '\\', 'B', 0x00FC, 'c', 'h', 'e', 'r'}},
      {"four-byte sequence", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"8-bit e acute", "caf\xE9.txt", {'c', 'a', 'f', 0x00E9, '.', 't', 'x', 't'}},
      {"lone e acute", "\xE9", {0x00E9}},
      {"overlong slash", "\xC0\xAF", {0x00C0, 0x00AF}},
      {"cut-off lead at end", "ab\xF0", {'a', 'b', 0x00F0}},
      {"encoded surrogate", "\xED\xA0\x80", {0x00ED, 0x00A0, 0x0080}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(unitsOf(to_wide(testCase.input)), testCase.expected);
  }
}

// A run-time library that read the bytes in a Windows code page would turn
// 0x80 into U+20AC and the like; the fallback must be Latin-1 for every byte.
TEST(ToWide, FallbackReadsEveryHighByteAsTheUnitOfTheSameValue) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    const std::string text = {'x', static_cast<char>(byte), 'y'};
    EXPECT_EQ(unitsOf(to_wide(text)), (Units{'x', static_cast<std::uint16_t>(byte), 'y'}));
  }
}

TEST(ToWide, FallbackResultHasNoTerminatorSoAppendingWorks) {
  const std::wstring pattern = to_wide("dir\xE9") + L"\\*";
  EXPECT_EQ(unitsOf(pattern), (Units{'d', 'i', 'r', 0x00E9, '\\', '*'}));
}

TEST(ToUtf16, DecodesWellFormedInput) {
  EXPECT_EQ(unitsOf(to_utf16("")), Units{});
  EXPECT_EQ(unitsOf(to_utf16("a\xC3\xBC\xE2\x82\xAC")), (Units{'a', 0x00FC, 0x20AC}));
  EXPECT_EQ(unitsOf(to_utf16("\xF0\x9F\x98\x80")), (Units{0xD83D, 0xDE00}));
  EXPECT_EQ(unitsOf(to_utf16("\xF4\x8F\xBF\xBF")), (Units{0xDBFF, 0xDFFF}));
}

// A converter that trusts the lead byte reads past the end here, or swallows
// the bytes that follow a cut-off sequence.
TEST(ToUtf16, ReplacesMalformedPiecesWithoutReadingPastTheEnd) {
  constexpr std::uint16_t bad = 0xFFFD;
  const std::vector<NarrowToWideCase> cases = {
      {"ends in four-byte lead", "ab\xF0", {'a', 'b', bad}},
      {"only a four-byte lead", "\xF0", {bad}},
      {"ends in cut-off three-byte sequence", "x\xE2\x82", {'x', bad}},
      {"cut-off sequence followed by ASCII", "\xF0" "ab", {bad, 'a', 'b'}},
      {"cut-off sequence followed by a lead", "\xE2\xC3\xBC", {bad, 0x00FC}},
      {"stray continuation byte", "a\x80" "b", {'a', bad, 'b'}},
      {"invalid lead byte", "\xFF\xF8", {bad, bad}},
      {"overlong slash", "\xC0\xAF", {bad}},
      {"overlong null", "\xE0\x80\x80", {bad}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {bad}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(unitsOf(to_utf16(testCase.input)), testCase.expected);
  }
}

struct WideToNarrowCase {
  const char* name;
  Units input;
  std::string expected;
};

TEST(ToUtf8, EncodesPairsAndWritesLoneSurrogatesInTheirOwnForm) {
  const std::vector<WideToNarrowCase> cases = {
      {"empty", {}, ""},
      {"ASCII and umlaut", {'a', 0x00FC}, "a\xC3\xBC"},
      {"highest BMP unit", {0xFFFF}, "\xEF\xBF\xBF"},
      {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"ends in lead surrogate", {'a', 0xD800}, "a\xED\xA0\x80"},
      {"only a lead surrogate", {0xD800}, "\xED\xA0\x80"},
      {"lead before non-trail", {0xD800, 'x'}, "\xED\xA0\x80x"},
      {"lone trail", {0xDC00, 'y'}, "\xED\xB0\x80y"},
      {"two leads then trail", {0xD800, 0xD800, 0xDC00}, "\xED\xA0\x80\xF0\x90\x80\x80"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(bytesOf(to_utf8(wideOf(testCase.input))), bytesOf(testCase.expected));
  }
}

// Win32 hands out names that are not valid UTF-16; they must come back intact
// after a trip through the narrow form.
TEST(ToUtf8, OddWideNamesSurviveTheRoundTrip) {
  const std::vector<Units> names = {
      {0xD800},
      {'a', 0xDC00, 'b'},
      {0xDBFF, 0xDBFF, 0xDFFF},
      {0xDFFF, 0xD800},
      {'C', ':', '\\', 0xD83D, 0xDE00, 0x00E9},
  };
  for (const auto& name : names) {
    EXPECT_EQ(unitsOf(to_utf16(to_utf8(wideOf(name)))), name);
  }
}

// Sets an environment variable for one scope, then restores or removes it.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* previous = std::getenv(name)) previous_ = previous;
    set(value);
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;
  ~ScopedEnvironmentVariable() { set(previous_ ? previous_->c_str() : nullptr); }

 private:
  void set(const char* value) {
#ifdef _WIN32
    _putenv_s(name_.c_str(), value ? value : "");
#else
    if (value)
      setenv(name_.c_str(), value, 1);
    else
      unsetenv(name_.c_str());
#endif
  }

  std::string name_;
  std::optional<std::string> previous_;
};

#ifdef _WIN32
std::wstring libraryLocaleName() { return _wsetlocale(LC_ALL, nullptr); }
#else
std::string libraryLocaleName() { return std::setlocale(LC_ALL, nullptr); }
#endif

struct LocaleEnvironment {
  const char* variable;
  const char* value;
};

// mingw's C++ library refuses every locale name but "C", also the user's
// default when LANG or LC_ALL names one; lowering must work regardless.
TEST(ToLower, LowersSwitchesWhateverLocaleTheEnvironmentNames) {
  const std::vector<LocaleEnvironment> environments = {
      {"LANG", "C.UTF-8"},
      {"LC_ALL", "C.UTF-8"},
      {"LANG", "xx_YY.unknown"},
      {"LANG", "C"},
  };
  for (const auto& environment : environments) {
    SCOPED_TRACE(std::string(environment.variable) + "=" + environment.value);
    // The row's variable alone names the locale, whatever the caller set: an
    // LC_ALL from outside (the Wine harness sets one) would hide every LANG row.
    const ScopedEnvironmentVariable noLcAll("LC_ALL", nullptr);
    const ScopedEnvironmentVariable noLcCtype("LC_CTYPE", nullptr);
    const ScopedEnvironmentVariable noLang("LANG", nullptr);
    const ScopedEnvironmentVariable variable(environment.variable, environment.value);
    const auto localeBefore = libraryLocaleName();

    EXPECT_NO_THROW(utf8_locale());
    EXPECT_EQ(to_lower("--WorkDir"), "--workdir");
    EXPECT_EQ(to_lower("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(to_lower("--simulate_COMPLETE_SUCCESS-09"), "--simulate_complete_success-09");

    EXPECT_EQ(libraryLocaleName(), localeBefore);
  }
}

TEST(ToLower, LeavesMultiByteSequencesAlone) {
  EXPECT_EQ(to_lower("\xC3\x9C" "BER"), "\xC3\x9C" "ber");
  EXPECT_EQ(to_lower(""), "");
}

// The library's locale must come back exactly, every category included, even
// when the categories differ from each other.
TEST(Utf8Locale, RestoresTheLibraryLocaleAcrossCategories) {
  const auto original = libraryLocaleName();
#ifdef _WIN32
  const bool mixed = _wsetlocale(LC_NUMERIC, L"English_United States.1252") != nullptr;
#else
  const bool mixed = std::setlocale(LC_NUMERIC, "C.UTF-8") != nullptr;
#endif
  const auto before = libraryLocaleName();
  utf8_locale();
  const auto after = libraryLocaleName();
#ifdef _WIN32
  _wsetlocale(LC_ALL, original.c_str());
#else
  std::setlocale(LC_ALL, original.c_str());
#endif
  if (!mixed) GTEST_SKIP() << "this run-time library takes no second locale for LC_NUMERIC";
  EXPECT_NE(before, original);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace quarvel::filesystem
