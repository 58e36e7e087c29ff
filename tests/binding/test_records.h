/*
 * Supplies record types whose default constructors register their members, and the name tables for
 * the enumerations among those members. Each constructor passes registerFieldOnce a member
 * pointer, the object and the field's name, so building a record is what makes its fields known.
 * An enumeration finds its names through a specialization of EnumBinding, whose static traits()
 * returns a table built on the first call. A new member needs its own call in the constructor,
 * placed in member order, since the tests compare field lists by position.
 */
#pragma once
// Records used by the binding tests: one of every kind of field, an
// enumeration and a collection, and records shaped like the error-report ones.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "binding/Registration.h"

namespace bindingtest {

// Blue uses the top bit of a 32-bit integer. Read as signed, its bits give -2147483648 instead of
// 2147483648, so it shows whether the signedness of the underlying type is respected.
enum class Colour : unsigned int { Red = 1, Green = 2, Blue = 0x80000000u };
// MinusOne is stored as the single byte 0xFF and has to be sign-extended; read as unsigned it
// would be 255, which has no name.
enum class Tiny : signed char { MinusOne = -1, Zero = 0 };

// The smallest record: one string at offset 0. Left untouched it is written as {"id":""}, which
// makes a present but default Reply easy to tell from an absent one.
struct Reply {
  std::string id;
  Reply() { quarvel::binding::registerFieldOnce<&Reply::id>(this, "id"); }
};

struct Crumb {
  // The default is not empty, so a Crumb that nobody filled in still shows a visible value when
  // written.
  std::string level = "info";
  std::int64_t timestamp = 0;
  std::string message;
  Crumb() {
    using quarvel::binding::registerFieldOnce;
    // Tests pick these fields by index: level is 0, timestamp 1 and message 2, so reordering the
    // calls breaks them.
    registerFieldOnce<&Crumb::level>(this, "level");
    registerFieldOnce<&Crumb::timestamp>(this, "timestamp");
    registerFieldOnce<&Crumb::message>(this, "message");
  }
};

// A record whose first construction must also register Crumb's fields.
struct Event {
  // An empty release is still written as "", while the optional message below is left out when it
  // holds nothing.
  std::string release;
  std::optional<std::string> message;
  // Needs two array descriptors, one for the outer vector and one for the inner vector of strings.
  std::vector<std::vector<std::string>> tags;
  // The only way from Event to Crumb. Registration has to go through the map and then through the
  // vector to find the nested record.
  std::map<std::string, std::vector<Crumb>> breadcrumbs;
  std::map<std::string, std::string> extra;
  Event() {
    using quarvel::binding::registerFieldOnce;
    registerFieldOnce<&Event::release>(this, "release");
    registerFieldOnce<&Event::message>(this, "message");
    registerFieldOnce<&Event::tags>(this, "tags");
    registerFieldOnce<&Event::breadcrumbs>(this, "breadcrumbs");
    registerFieldOnce<&Event::extra>(this, "extra");
  }
};

// One field of every primitive kind.
struct Scalars {
  bool flag = false;
  // char, signed char and unsigned char are three distinct types in C++, even though plain char
  // behaves like one of the other two, so each needs handling of its own.
  char plainChar = 0;
  signed char signedChar = 0;
  unsigned char unsignedChar = 0;
  short shortValue = 0;
  unsigned short unsignedShort = 0;
  int intValue = 0;
  unsigned int unsignedInt = 0;
  std::int64_t int64 = 0;
  std::uint64_t uint64 = 0;
  // Kept apart from double because 0.1f widened to double is not the double 0.1.
  float floatValue = 0;
  double doubleValue = 0;
  std::string text;
  Scalars() {
    using quarvel::binding::registerFieldOnce;
    registerFieldOnce<&Scalars::flag>(this, "flag");
    registerFieldOnce<&Scalars::plainChar>(this, "plainChar");
    registerFieldOnce<&Scalars::signedChar>(this, "signedChar");
    registerFieldOnce<&Scalars::unsignedChar>(this, "unsignedChar");
    registerFieldOnce<&Scalars::shortValue>(this, "shortValue");
    registerFieldOnce<&Scalars::unsignedShort>(this, "unsignedShort");
    registerFieldOnce<&Scalars::intValue>(this, "intValue");
    registerFieldOnce<&Scalars::unsignedInt>(this, "unsignedInt");
    registerFieldOnce<&Scalars::int64>(this, "int64");
    registerFieldOnce<&Scalars::uint64>(this, "uint64");
    registerFieldOnce<&Scalars::floatValue>(this, "floatValue");
    registerFieldOnce<&Scalars::doubleValue>(this, "doubleValue");
    registerFieldOnce<&Scalars::text>(this, "text");
  }
};

// One field of every container kind, with nested records.
struct Containers {
  std::vector<int> numbers;
  // std::vector<bool> packs its bits and hands out proxy objects, so its elements cannot be
  // reached through a bool pointer as those of other vectors can.
  std::vector<bool> bits;
  std::vector<Reply> replies;
  std::map<std::string, int> counts;
  // A key may exist while its value is absent. Such entries are left out when written, and the
  // whole map goes when no entry remains.
  std::map<std::string, std::optional<std::string>> maybeTexts;
  // Here an absent element is written as null instead of being dropped, since dropping it would
  // shift the position of those after it.
  std::vector<std::optional<std::string>> optionalTexts;
  std::optional<Reply> maybeReply;
  // A set iterates in sorted order, so inserting "b" and then "a" is written as ["a","b"].
  std::set<std::string> names;
  // The explicit default matters: a zero-initialised Colour would hold 0, which is no enumerator
  // and has no entry in the name table.
  Colour colour = Colour::Red;
  Tiny tiny = Tiny::Zero;
  Containers() {
    using quarvel::binding::registerFieldOnce;
    registerFieldOnce<&Containers::numbers>(this, "numbers");
    registerFieldOnce<&Containers::bits>(this, "bits");
    registerFieldOnce<&Containers::replies>(this, "replies");
    registerFieldOnce<&Containers::counts>(this, "counts");
    registerFieldOnce<&Containers::maybeTexts>(this, "maybeTexts");
    registerFieldOnce<&Containers::optionalTexts>(this, "optionalTexts");
    registerFieldOnce<&Containers::maybeReply>(this, "maybeReply");
    registerFieldOnce<&Containers::names>(this, "names");
    registerFieldOnce<&Containers::colour>(this, "colour");
    registerFieldOnce<&Containers::tiny>(this, "tiny");
  }
};

// A collection of every primitive type.
struct PrimitiveSets {
  // A set drops repeats, so this one holds at most false and true.
  std::set<bool> flags;
  std::set<char> chars;
  std::set<signed char> signedChars;
  std::set<unsigned char> unsignedChars;
  std::set<short> shorts;
  std::set<unsigned short> unsignedShorts;
  std::set<int> ints;
  std::set<unsigned int> unsignedInts;
  std::set<std::int64_t> int64s;
  std::set<std::uint64_t> uint64s;
  // NaN must not be inserted here or in doubles: it breaks the ordering that std::set relies on.
  std::set<float> floats;
  std::set<double> doubles;
  std::set<std::string> texts;
  PrimitiveSets() {
    using quarvel::binding::registerFieldOnce;
    registerFieldOnce<&PrimitiveSets::flags>(this, "flags");
    registerFieldOnce<&PrimitiveSets::chars>(this, "chars");
    registerFieldOnce<&PrimitiveSets::signedChars>(this, "signedChars");
    registerFieldOnce<&PrimitiveSets::unsignedChars>(this, "unsignedChars");
    registerFieldOnce<&PrimitiveSets::shorts>(this, "shorts");
    registerFieldOnce<&PrimitiveSets::unsignedShorts>(this, "unsignedShorts");
    registerFieldOnce<&PrimitiveSets::ints>(this, "ints");
    registerFieldOnce<&PrimitiveSets::unsignedInts>(this, "unsignedInts");
    registerFieldOnce<&PrimitiveSets::int64s>(this, "int64s");
    registerFieldOnce<&PrimitiveSets::uint64s>(this, "uint64s");
    registerFieldOnce<&PrimitiveSets::floats>(this, "floats");
    registerFieldOnce<&PrimitiveSets::doubles>(this, "doubles");
    registerFieldOnce<&PrimitiveSets::texts>(this, "texts");
  }
};

// An enumeration over the integer type U, without enumerators: its values are
// made with codeOf. Named values: "zero", "highest" (U's largest), and unless
// U is bool "five"; for a signed U also "lowest" and "minusOne".
template <typename U>
struct Coded {
  // Nesting the enumeration in a template gives every U a distinct type, even where two integer
  // types have the same width. With a fixed underlying type it may hold any value of U, so no
  // enumerators are needed.
  enum class Value : U {};
};
template <typename U>
using Code = typename Coded<U>::Value;
// U is deduced from the argument, so codeOf(Limits::max()) finds the right type, but a literal
// needs U spelt out: for short, codeOf(5) would yield a Code<int>.
template <typename U>
constexpr Code<U> codeOf(U value) {
  return static_cast<Code<U>>(value);
}

// Holds the one table per U that the EnumBinding specializations below inherit. It is a
// function-local static, so its first construction is thread-safe and the returned reference stays
// valid while the program runs.
template <typename U>
struct CodeNames {
  static const quarvel::binding::EnumTraits& traits() {
    using quarvel::binding::EnumNameTable;
    using Limits = std::numeric_limits<U>;
    // bool comes first because it counts as unsigned in numeric_limits and would fall into the
    // last branch, where 5 converts to true and collides with "highest".
    if constexpr (std::is_same_v<U, bool>) {
      static const EnumNameTable<Code<U>> table{{codeOf(false), "zero"}, {codeOf(true), "highest"}};
      return table;
    } else if constexpr (Limits::is_signed) {
      // The two extra names make sense only for a signed U. For signed char the values are 0, 5,
      // 127, -128 and -1, all different; for an unsigned type the minimum is 0 again and -1 wraps
      // to the maximum.
      static const EnumNameTable<Code<U>> table{{codeOf<U>(0), "zero"},
                                                {codeOf<U>(5), "five"},
                                                {codeOf(Limits::max()), "highest"},
                                                {codeOf(Limits::min()), "lowest"},
                                                {codeOf<U>(-1), "minusOne"}};
      return table;
    } else {
      // For a 64-bit U the highest value has all bits set and reads as -1 once it is held in a
      // signed 64-bit integer, yet it must still be found as "highest".
      static const EnumNameTable<Code<U>> table{
          {codeOf<U>(0), "zero"}, {codeOf<U>(5), "five"}, {codeOf(Limits::max()), "highest"}};
      return table;
    }
  }
};

// One field of an enumeration over each integer type that may underlie one,
// the types whose width and signedness differ between platforms included.
struct Codes {
  // Empty braces give every member the value 0, which each table names "zero", so a default-built
  // record can be written without setting anything.
  Code<bool> boolCode{};
  Code<char> letter{};
  Code<signed char> signedCharCode{};
  Code<unsigned char> unsignedCharCode{};
  Code<short> shortCode{};
  Code<unsigned short> unsignedShortCode{};
  Code<int> intCode{};
  Code<unsigned int> unsignedIntCode{};
  // long is 32 bits wide on Windows and 64 on 64-bit Linux, and it is a type apart from int and
  // long long on both. Matching by exact fixed-width type would miss one of them.
  Code<long> longCode{};
  Code<unsigned long> unsignedLongCode{};
  Code<long long> longLongCode{};
  Code<unsigned long long> unsignedLongLongCode{};
  // wchar_t is signed on some platforms and unsigned on others, so which names exist for it is
  // decided by the signedness test in CodeNames.
  Code<wchar_t> wideCode{};
  Code<char16_t> char16Code{};
  Code<char32_t> char32Code{};
  Codes() {
    using quarvel::binding::registerFieldOnce;
    registerFieldOnce<&Codes::boolCode>(this, "boolCode");
    registerFieldOnce<&Codes::letter>(this, "letter");
    registerFieldOnce<&Codes::signedCharCode>(this, "signedCharCode");
    registerFieldOnce<&Codes::unsignedCharCode>(this, "unsignedCharCode");
    registerFieldOnce<&Codes::shortCode>(this, "shortCode");
    registerFieldOnce<&Codes::unsignedShortCode>(this, "unsignedShortCode");
    registerFieldOnce<&Codes::intCode>(this, "intCode");
    registerFieldOnce<&Codes::unsignedIntCode>(this, "unsignedIntCode");
    registerFieldOnce<&Codes::longCode>(this, "longCode");
    registerFieldOnce<&Codes::unsignedLongCode>(this, "unsignedLongCode");
    registerFieldOnce<&Codes::longLongCode>(this, "longLongCode");
    registerFieldOnce<&Codes::unsignedLongLongCode>(this, "unsignedLongLongCode");
    registerFieldOnce<&Codes::wideCode>(this, "wideCode");
    registerFieldOnce<&Codes::char16Code>(this, "char16Code");
    registerFieldOnce<&Codes::char32Code>(this, "char32Code");
  }
};

}  // namespace bindingtest

// Code<U> names no deducible U, so each binding is spelt out.
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<bool>> : bindingtest::CodeNames<bool> {};
// The body is empty because the static traits() is inherited. Both type arguments must name the
// same U, or the table would belong to another enumeration.
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<char>> : bindingtest::CodeNames<char> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<signed char>> : bindingtest::CodeNames<signed char> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<unsigned char>> : bindingtest::CodeNames<unsigned char> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<short>> : bindingtest::CodeNames<short> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<unsigned short>> : bindingtest::CodeNames<unsigned short> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<int>> : bindingtest::CodeNames<int> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<unsigned int>> : bindingtest::CodeNames<unsigned int> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<long>> : bindingtest::CodeNames<long> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<unsigned long>> : bindingtest::CodeNames<unsigned long> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<long long>> : bindingtest::CodeNames<long long> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<unsigned long long>> : bindingtest::CodeNames<unsigned long long> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<wchar_t>> : bindingtest::CodeNames<wchar_t> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<char16_t>> : bindingtest::CodeNames<char16_t> {};
template <>
struct quarvel::binding::EnumBinding<bindingtest::Code<char32_t>> : bindingtest::CodeNames<char32_t> {};

template <>
struct quarvel::binding::EnumBinding<bindingtest::Colour> {
  static const EnumTraits& traits() {
    // The strings are the names used in JSON and need not match the enumerators: Green is written
    // as "green".
    static const EnumNameTable<bindingtest::Colour> table{{bindingtest::Colour::Red, "red"},
                                                         {bindingtest::Colour::Green, "green"},
                                                         {bindingtest::Colour::Blue, "blue"}};
    return table;
  }
};

template <>
struct quarvel::binding::EnumBinding<bindingtest::Tiny> {
  static const EnumTraits& traits() {
    static const EnumNameTable<bindingtest::Tiny> table{{bindingtest::Tiny::MinusOne, "minusOne"},
                                                       {bindingtest::Tiny::Zero, "zero"}};
    return table;
  }
};
