#pragma once
// Records used by the binding tests: one of every kind of field, an
// enumeration and a collection, and records shaped like the error-report ones.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binding/Registration.h"

namespace bindingtest {

enum class Colour : unsigned int { Red = 1, Green = 2, Blue = 0x80000000u };
enum class Tiny : signed char { MinusOne = -1, Zero = 0 };

struct Reply {
  std::string id;
  Reply() { quarvel::binding::registerFieldOnce<&Reply::id>(this, "id"); }
};

struct Crumb {
  std::string level = "info";
  std::int64_t timestamp = 0;
  std::string message;
  Crumb() {
    using quarvel::binding::registerFieldOnce;
    registerFieldOnce<&Crumb::level>(this, "level");
    registerFieldOnce<&Crumb::timestamp>(this, "timestamp");
    registerFieldOnce<&Crumb::message>(this, "message");
  }
};

// A record whose first construction must also register Crumb's fields.
struct Event {
  std::string release;
  std::optional<std::string> message;
  std::vector<std::vector<std::string>> tags;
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
  char plainChar = 0;
  signed char signedChar = 0;
  unsigned char unsignedChar = 0;
  short shortValue = 0;
  unsigned short unsignedShort = 0;
  int intValue = 0;
  unsigned int unsignedInt = 0;
  std::int64_t int64 = 0;
  std::uint64_t uint64 = 0;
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
  std::vector<bool> bits;
  std::vector<Reply> replies;
  std::map<std::string, int> counts;
  std::map<std::string, std::optional<std::string>> maybeTexts;
  std::vector<std::optional<std::string>> optionalTexts;
  std::optional<Reply> maybeReply;
  std::set<std::string> names;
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

}  // namespace bindingtest

template <>
struct quarvel::binding::EnumBinding<bindingtest::Colour> {
  static const EnumTraits& traits() {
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
