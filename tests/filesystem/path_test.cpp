/*
 * Checks how paths are parsed from native, portable and generic text, written back, converted to
 * and from wide strings, and changed by purely textual operations. A path is a root plus a list of
 * parts, and the tests compare these two fields directly, since different paths can share the same
 * native text. The parsers disagree on purpose about separators and roots, so each has its own
 * table. Another test sends the results of all three through the generic form and expects them
 * back unchanged.
 */
#include "filesystem/path.h"

#include <gtest/gtest.h>
#include <utf8.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::filesystem {

// Stands outside the unnamed namespace, beside path, because GoogleTest finds it by
// argument-dependent lookup; samePath calls it for its messages too.
void PrintTo(const path& value, std::ostream* out) {
  *out << "{root \"" << value.root << "\", parts [";
  for (std::size_t index = 0; index < value.parts.size(); ++index)
    *out << (index ? ", \"" : "\"") << value.parts[index] << "\"";
  *out << "]}";
}

namespace {

using Parts = std::vector<std::string>;

// Fills the fields without any parser, so expected values do not depend on the code under test. It
// can also build paths the native parser never yields, such as one with a `.` part.
path makePath(const std::string& root, const Parts& parts) {
  path value;
  value.root = root;
  value.parts = parts;
  return value;
}

::testing::AssertionResult samePath(const path& actual, const path& expected) {
  // The comparison is exact, so the roots `C` and `c` are different.
  if (actual.root == expected.root && actual.parts == expected.parts)
    return ::testing::AssertionSuccess();
  std::ostringstream message;
  message << "got ";
  PrintTo(actual, &message);
  message << ", expected ";
  PrintTo(expected, &message);
  return ::testing::AssertionFailure() << message.str();
}

// The root of a network path is just the two backslashes; server and share are ordinary parts and
// can be removed like any others.
const std::string kUnc = "\\\\";

struct NativeCase {
  std::string text;
  std::string root;
  Parts parts;
  std::string native;
  std::string generic;
};

TEST(PathNativeText, ReadsAndWritesEveryForm) {
  // A drive root is kept as the bare letter, so `C:foo` comes out as `C:\foo`. Only two leading
  // backslashes make a network root: `//server/share` turns into a relative path, and a single
  // leading separator is lost. An empty path is written as `.` in native form but stays empty in
  // generic form.
  const std::vector<NativeCase> cases = {
      {"", "", {}, ".", ""},
      {".", "", {}, ".", ""},
      {"C:", "C", {}, "C:", "/C"},
      {"C:\\", "C", {}, "C:", "/C"},
      {"C:\\Users\\", "C", {"Users"}, "C:\\Users", "/C/Users"},
      {"C:foo", "C", {"foo"}, "C:\\foo", "/C/foo"},
      {"c:/x/./y", "c", {"x", "y"}, "c:\\x\\y", "/c/x/y"},
      {"\\\\server\\share", kUnc, {"server", "share"}, "\\\\server\\share", "/\\\\/server/share"},
      {"\\\\", kUnc, {}, "\\\\", "/\\\\"},
      {"\\", "", {}, ".", ""},
      {"\\Windows", "", {"Windows"}, "Windows", "Windows"},
      {"/tmp/x", "", {"tmp", "x"}, "tmp\\x", "tmp/x"},
      {"//server/share", "", {"server", "share"}, "server\\share", "server/share"},
      {"a//b", "", {"a", "b"}, "a\\b", "a/b"},
      {"./a", "", {"a"}, "a", "a"},
      {"a/..", "", {"a", ".."}, "a\\..", "a/.."},
      {"..", "", {".."}, "..", ".."},
      {"\\\\?\\C:\\dir", kUnc, {"?", "C:", "dir"}, "\\\\?\\C:\\dir", "/\\\\/?/C:/dir"},
      {"C:\\dir\\.is_writable_check", "C", {"dir", ".is_writable_check"},
       "C:\\dir\\.is_writable_check", "/C/dir/.is_writable_check"},
      {"D:\\B\xC3\xBC" "cher\\", "D", {"B\xC3\xBC" "cher"}, "D:\\B\xC3\xBC" "cher",
       "/D/B\xC3\xBC" "cher"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE("native text: " + testCase.text);
    const path parsed = path::from_native_string(testCase.text);
    EXPECT_TRUE(samePath(parsed, makePath(testCase.root, testCase.parts)));
    EXPECT_EQ(parsed.native_string(), testCase.native);
    EXPECT_EQ(parsed.generic_string(), testCase.generic);
  }
}

struct ParseCase {
  std::string text;
  path expected;
};

TEST(PathPortableText, OnlySlashSeparatesAndALeadingSlashIsTheRoot) {
  // A backslash is an ordinary character here and `C:` is a plain part without a root. Empty
  // segments and `.` are dropped, as in the native parser.
  const std::vector<ParseCase> cases = {
      {"", path()},
      {"updateLog.txt", makePath("", {"updateLog.txt"})},
      {".pelrith/updateLog.txt", makePath("", {".pelrith", "updateLog.txt"})},
      {"/a//b/", makePath("/", {"a", "b"})},
      {"/", makePath("/", {})},
      {"a\\b", makePath("", {"a\\b"})},
      {"./x/.", makePath("", {"x"})},
      {"C:/x", makePath("", {"C:", "x"})},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE("portable text: " + testCase.text);
    EXPECT_TRUE(samePath(path::from_portable_string(testCase.text), testCase.expected));
  }
}

TEST(PathGenericText, TheFirstSegmentAfterASlashIsTheRoot) {
  // `/C.tmp` has the root `C.tmp`, so a suffix added to the generic text of a bare drive changes
  // the root and not a file name. When the first segment is empty, as in `/` or `///a`, the root
  // is `/` itself.
  const std::vector<ParseCase> cases = {
      {"", path()},
      {"/C/dir/file.txt.tmp", makePath("C", {"dir", "file.txt.tmp"})},
      {"/C.tmp", makePath("C.tmp", {})},
      {"/C/", makePath("C", {})},
      {"/", makePath("/", {})},
      {"//", makePath("/", {})},
      {"///a", makePath("/", {"a"})},
      {"/\\\\/srv/share", makePath(kUnc, {"srv", "share"})},
      {"a/b\\c", makePath("", {"a", "b\\c"})},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE("generic text: " + testCase.text);
    EXPECT_TRUE(samePath(path::from_generic_string(testCase.text), testCase.expected));
  }
}

// Derived names (a copy's temporary name) are built from the generic text, so
// whatever any parser produced must read back as itself.
TEST(PathGenericText, EveryParsedPathReadsBackFromItsGenericForm) {
  // Each text goes through each parser and can give different paths. The portable parser reads
  // `/a/b/` as root `/` with parts `a` and `b`; its generic form must not read back as root `a`
  // with part `b`.
  const std::vector<std::string> texts = {
      "", ".", "..", "C:", "C:\\", "C:foo", "c:/x/./y", "\\\\server\\share", "\\\\",
      "\\", "/tmp/x", "//server/share", "a/..", "\\\\?\\C:\\dir", "/:a", "/:", "\\:x",
      "::", "C:\\a\\..\\..", "/", "///a", "/C.tmp", "a\\b", "/a/b/", "//", "x:/",
  };
  using Parser = std::function<path(const std::string&)>;
  const std::vector<std::pair<const char*, Parser>> parsers = {
      {"native", path::from_native_string},
      {"portable", path::from_portable_string},
      {"generic", path::from_generic_string},
  };
  for (const auto& [parserName, parse] : parsers) {
    for (const auto& text : texts) {
      SCOPED_TRACE(std::string(parserName) + " text: " + text);
      const path parsed = parse(text);
      EXPECT_TRUE(samePath(path::from_generic_string(parsed.generic_string()), parsed));
      // Normalizing can remove parts until just a root or nothing is left, and these short forms
      // have to survive the trip too.
      EXPECT_TRUE(samePath(path::from_generic_string(parsed.lexically_normal().generic_string()),
                           parsed.lexically_normal()));
    }
  }
}

TEST(PathWideText, ReadsUtf16AsNativeText) {
  // The units 0xD83D and 0xDE00 are given separately, so the text is UTF-16 even where wchar_t has
  // 32 bits. Together they are U+1F600, four bytes in UTF-8.
  const std::wstring wide = {'C', ':', '\\', 'B', 0x00FC, '\\', static_cast<wchar_t>(0xD83D),
                             static_cast<wchar_t>(0xDE00)};
  EXPECT_TRUE(samePath(path::from_native_wstring(wide),
                       makePath("C", {"B\xC3\xBC", "\xF0\x9F\x98\x80"})));
  EXPECT_TRUE(samePath(path::from_native_wstring(L""), path()));
  EXPECT_TRUE(samePath(path::from_native_wstring(L"\\\\srv\\share\\x"),
                       makePath(kUnc, {"srv", "share", "x"})));
}

TEST(PathWideText, RejectsUnpairedSurrogates) {
  // A lead at the very end, a lead before an ordinary character, and a trail without a lead. This
  // is stricter than to_utf8, which writes lone surrogates out instead of refusing them.
  const std::vector<std::wstring> texts = {
      {'C', ':', '\\', 'a', static_cast<wchar_t>(0xD800)},
      {static_cast<wchar_t>(0xD800), 'x'},
      {'a', static_cast<wchar_t>(0xDC00)},
  };
  for (std::size_t index = 0; index < texts.size(); ++index) {
    SCOPED_TRACE("row " + std::to_string(index));
    try {
      path::from_native_wstring(texts[index]);
      // Reached only if the call returned; without this line a missing exception would go
      // unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const utf8::invalid_utf16& error) {
      EXPECT_STREQ(error.what(), "Invalid UTF-16");
    }
  }
}

TEST(PathWideText, NativeWideFormConvertsTheNativeText) {
  // The literal is split because a hex escape takes as many hex digits as follow, and the `c` of
  // `cher` is one.
  EXPECT_EQ(path::from_native_string("C:/Temp/B\xC3\xBC" "cher").native_wstring(),
            (std::wstring{'C', ':', '\\', 'T', 'e', 'm', 'p', '\\', 'B', 0x00FC, 'c', 'h', 'e', 'r'}));
  EXPECT_EQ(path().native_wstring(), L".");
  // A name in an 8-bit code page still reaches Win32, read as Latin-1.
  EXPECT_EQ(path::from_native_string("C:\\caf\xE9").native_wstring(),
            (std::wstring{'C', ':', '\\', 'c', 'a', 'f', 0x00E9}));
}

struct TransformCase {
  path input;
  path expected;
};

path native(const std::string& text) { return path::from_native_string(text); }

TEST(PathLexicallyNormal, RemovesDotDotWithItsPredecessorAndLeadingDotDotUnderARoot) {
  // In `a/../..` the first `..` removes `a`, and the second finds nothing left and stays, as there
  // is no root. Under a root it is dropped instead. In the last row the `.` parts must go before
  // `..` looks for its predecessor, or it would remove a `.` and leave `a` behind.
  const std::vector<TransformCase> cases = {
      {native("a/.."), path()},
      {native("a/b/../../c"), makePath("", {"c"})},
      {native("../a"), makePath("", {"..", "a"})},
      {native("a/../.."), makePath("", {".."})},
      {native("../.."), makePath("", {"..", ".."})},
      {native("a/b/../c/./d/.."), makePath("", {"a", "c"})},
      {native("C:\\..\\a"), makePath("C", {"a"})},
      {native("C:\\a\\..\\..\\..\\b"), makePath("C", {"b"})},
      {native("\\\\server\\share\\..\\.."), makePath(kUnc, {})},
      {makePath("", {"a", ".", ".", "..", "b"}), makePath("", {"b"})},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE("input: " + testCase.input.generic_string());
    const path original = testCase.input;
    EXPECT_TRUE(samePath(testCase.input.lexically_normal(), testCase.expected));
    // The result is a new path, and the input must not change.
    EXPECT_TRUE(samePath(testCase.input, original));
  }
}

TEST(PathParent, DropsTheLastPartOrEverythingWithoutParts) {
  // With no parts left the root goes as well, so the parent of `C:` is the empty path, whose
  // parent is empty again. A loop that climbs upwards has to stop there.
  const std::vector<TransformCase> cases = {
      {native("C:\\a\\b"), makePath("C", {"a"})},
      {native("C:\\a"), makePath("C", {})},
      {native("C:"), path()},
      {native("\\\\server\\share"), makePath(kUnc, {"server"})},
      {native("\\\\"), path()},
      {native("a"), path()},
      {path(), path()},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE("input: " + testCase.input.generic_string());
    EXPECT_TRUE(samePath(testCase.input.parent_path(), testCase.expected));
  }
}

TEST(PathJoin, ARootedRightSideReplacesTheLeftSide) {
  struct JoinCase {
    path left;
    path right;
    path expected;
  };
  // Any root on the right wins, including the `/` of portable text, and an empty right side
  // changes nothing. Joining does not normalize: `..` is appended as a part.
  const std::vector<JoinCase> cases = {
      {native("C:\\a"), native("b\\c"), makePath("C", {"a", "b", "c"})},
      {native("C:\\a"), native("D:\\x"), makePath("D", {"x"})},
      {native("C:\\a"), native("\\\\srv\\share"), makePath(kUnc, {"srv", "share"})},
      {native("rel\\dir"), path(), makePath("", {"rel", "dir"})},
      {path(), native("x"), makePath("", {"x"})},
      {native("C:\\a"), path::from_portable_string("/b"), makePath("/", {"b"})},
      {native("C:\\a"), native(".."), makePath("C", {"a", ".."})},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.left.generic_string() + " / " + testCase.right.generic_string());
    const path left = testCase.left;
    const path right = testCase.right;
    EXPECT_TRUE(samePath(left / right, testCase.expected));
    EXPECT_TRUE(samePath(left, testCase.left));
    EXPECT_TRUE(samePath(right, testCase.right));
  }
}

TEST(PathDropLastParts, CutsPartsOffTheEndAndKeepsTheRoot) {
  struct DropCase {
    path input;
    std::size_t count;
    path expected;
  };
  // Unlike parent_path, this never removes the root, so `C:` minus 1 is still `C:`. A count above
  // the number of parts, 7 against 3, removes just the parts there are.
  const std::vector<DropCase> cases = {
      {native("C:\\a\\b"), 1, makePath("C", {"a"})},
      {native("C:"), 1, makePath("C", {})},
      {native("C:\\a\\b"), 0, makePath("C", {"a", "b"})},
      {native("C:\\a\\b"), 2, makePath("C", {})},
      {native("\\\\srv\\share\\x"), 7, makePath(kUnc, {})},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.input.generic_string() + " minus " + std::to_string(testCase.count));
    // The method changes its object in place, so it works on a copy of the table entry.
    path value = testCase.input;
    value.drop_last_parts(testCase.count);
    EXPECT_TRUE(samePath(value, testCase.expected));
  }
}

}  // namespace
}  // namespace quarvel::filesystem
