/*
 * Reads JSON text into registered records and compares two things: the list of path and message
 * pairs, and the state of the record afterwards. Reading goes on after an error, so one text can
 * yield several errors along with fields that were stored. The root context is named N in the
 * expected paths. Some tests alter the ComponentType of a record, which is shared by its
 * instances, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binding/Reading.h"
#include "binding/Registration.h"
#include "binding/Writing.h"
#include "binding_test_support.h"
#include "test_records.h"

namespace {

using namespace quarvel::binding;
using bindingtest::Colour;
using bindingtest::Containers;
using bindingtest::Crumb;
using bindingtest::ErrorList;
using bindingtest::Event;
using bindingtest::readText;
using bindingtest::Reply;
using bindingtest::Scalars;
using bindingtest::Tiny;

TEST(ComponentReadingTest, MemberNamesMatchInAnyCase) {
  for (const char* text : {R"({"id":"x"})", R"({"ID":"x"})", R"({"Id":"x"})"}) {
    SCOPED_TRACE(text);
    Reply reply;
    EXPECT_EQ(readText(reply, text), ErrorList{});
    EXPECT_EQ(reply.id, "x");
  }
}

// jsoncpp holds object members in byte order, so "ID" is read before "id" wherever they stand in
// the text. The later one is the later in that order, and its value overwrites the first.
TEST(ComponentReadingTest, TwoMembersForOneFieldKeepTheLaterAndAreReported) {
  Reply reply;
  EXPECT_EQ(readText(reply, R"({"ID":"upper","id":"lower"})"),
            (ErrorList{{"N.id", "Field has multiple values"}}));
  EXPECT_EQ(reply.id, "lower");
}

TEST(ComponentReadingTest, UnknownKeyIsReportedAndTheRestIsRead) {
  Reply reply;
  // "i" is shorter and "idx" longer than the field name, so a prefix in either direction is no
  // match.
  EXPECT_EQ(readText(reply, R"({"id":"x","idx":1,"i":2})"),
            (ErrorList{{"N.i", "Unknown key"}, {"N.idx", "Unknown key"}}));
  EXPECT_EQ(reply.id, "x");
}

TEST(ComponentReadingTest, AnEarlierErrorStopsTheMultipleValuesCheck) {
  Reply reply;
  // "A" sorts before "ID" and "id", so its error is in the set before either is read.
  EXPECT_EQ(readText(reply, R"({"A":1,"ID":"upper","id":"lower"})"),
            (ErrorList{{"N.A", "Unknown key"}}));
  EXPECT_EQ(reply.id, "lower");
}

TEST(ComponentReadingTest, EmptyMemberNameIsReportedAtPathEndingInDot) {
  Reply reply;
  EXPECT_EQ(readText(reply, R"({"":"x"})"),
            (ErrorList{{"N.", "Invalid component entry key, expected string"}}));
  EXPECT_EQ(reply.id, "");
}

// Fields without a member in the JSON keep what they hold: neither the assigned message nor the
// initial level is reset.
TEST(ComponentReadingTest, EmptyObjectChangesNothing) {
  Crumb crumb;
  crumb.message = "kept";
  EXPECT_EQ(readText(crumb, "{}"), ErrorList{});
  EXPECT_EQ(crumb.message, "kept");
  EXPECT_EQ(crumb.level, "info");
}

// Even null is an error for a record, unlike for an optional field, and does not count as an empty
// object.
TEST(ComponentReadingTest, NonObjectLeavesTheRecordWhole) {
  for (const char* text : {"null", "[]", "\"text\"", "3"}) {
    SCOPED_TRACE(text);
    Reply reply;
    reply.id = "kept";
    EXPECT_EQ(readText(reply, text), (ErrorList{{"N", "Expected object"}}));
    EXPECT_EQ(reply.id, "kept");
  }
}

// The field whole is not registered, so no JSON member can reach it; it can be filled only through
// the string form set in the test below.
struct WithStringForm {
  std::string whole;
  std::string part;
  WithStringForm() { registerFieldOnce<&WithStringForm::part>(this, "part"); }
};

TEST(ComponentReadingTest, HooksRunFirstAndStringFormTakesAString) {
  // Constructing an instance runs the registration in the constructor, so the component type knows
  // its field before the test changes it.
  const WithStringForm first;
  ComponentType* type = componentType<WithStringForm>();
  int hookCalls = 0;
  // A lambda without captures cannot name the local hookCalls, but it can use a static pointer to
  // it. The pointer dangles once the test returns, which is why the hooks are cleared at the end.
  static int* hookCounter = nullptr;
  hookCounter = &hookCalls;
  type->readHooks.push_back([](const Json::Value&) { ++*hookCounter; });
  // The object arrives untyped; the cast holds because this function is set on the component type
  // of WithStringForm.
  type->fromString = [](void* object, const std::string& text) {
    static_cast<WithStringForm*>(object)->whole = text;
  };
  WithStringForm value;
  EXPECT_EQ(readText(value, R"("all of it")"), ErrorList{});
  EXPECT_EQ(value.whole, "all of it");
  EXPECT_EQ(readText(value, R"({"part":"p"})"), ErrorList{});
  EXPECT_EQ(value.part, "p");
  // A number is neither an object nor a string, so the string form does not take it and the usual
  // error is reported.
  EXPECT_EQ(readText(value, "7"), (ErrorList{{"N", "Expected object"}}));
  // Three reads give three calls, the failed one included, so hooks run before the JSON type is
  // judged.
  EXPECT_EQ(hookCalls, 3);
  // The component type outlives this test, and a hook left behind would write through a pointer to
  // a dead local.
  type->readHooks.clear();
  type->fromString.reset();
}

struct Base {
  std::string inherited;
  Base() { registerFieldOnce<&Base::inherited>(this, "inherited"); }
};
// The Base constructor runs first and registers inherited for Base; own is then registered for
// Derived. Neither component type lists the other's field until the test links them.
struct Derived : Base {
  std::string own;
  Derived() { registerFieldOnce<&Derived::own>(this, "own"); }
};

TEST(ComponentReadingTest, KeyMissingInTheRecordIsReadIntoItsBase) {
  // One Derived runs both constructors, so both component types have their fields before they are
  // linked.
  const Derived first;
  // Base fields lie at the start of Derived, so their offsets hold for both.
  componentType<Derived>()->base = componentType<Base>();
  // The lookup for "Inherited" fails in Derived and moves on to Base, where letter case is ignored
  // as well.
  Derived value;
  EXPECT_EQ(readText(value, R"({"Inherited":"b","own":"d"})"), ErrorList{});
  EXPECT_EQ(value.inherited, "b");
  EXPECT_EQ(value.own, "d");
  // The link is removed because the component type lives on after the test.
  componentType<Derived>()->base = nullptr;
}

// One row of the integer table: a field of Scalars, the JSON put into it and the expected outcome.
// Values of different integer types share the one signed 64-bit member stored.
struct IntegerCase {
  const char* field;
  const char* json;
  bool accepted;
  std::int64_t stored;  // for accepted rows
  const char* message;  // for rejected rows
};

std::int64_t storedInteger(const Scalars& s, const std::string& field) {
  if (field == "plainChar") return s.plainChar;
  if (field == "signedChar") return s.signedChar;
  if (field == "unsignedChar") return s.unsignedChar;
  if (field == "shortValue") return s.shortValue;
  if (field == "unsignedShort") return s.unsignedShort;
  if (field == "intValue") return s.intValue;
  if (field == "unsignedInt") return s.unsignedInt;
  if (field == "int64") return s.int64;
  // The largest unsigned value, 2^64 - 1, becomes -1 in the signed type, which is what its table
  // row expects.
  if (field == "uint64") return static_cast<std::int64_t>(s.uint64);
  // An unknown name has to fail by itself, since the returned 0 would look like an untouched field
  // in a rejected row.
  ADD_FAILURE() << "no integer field " << field;
  return 0;
}

// Reals are truncated toward zero, so 2147483647.5 fits an int as 2147483647 and 255.9 fits an
// unsigned char as 255. For unsigned targets the sign counts before truncation: -0.5 is out of
// range although it would truncate to 0. At 64 bits the upper bound must be exclusive for reals,
// because 2^63 - 1 has no double of its own and rounds to 2^63. A JSON value that is not a number
// gets a type message, whose wording depends on whether the target is signed.
TEST(PrimitiveReadingTest, IntegerTargetsCheckTypeAndRange) {
  const IntegerCase cases[] = {
      {"intValue", "3.9", true, 3, nullptr},
      {"intValue", "-3.9", true, -3, nullptr},
      {"intValue", "2147483647", true, 2147483647, nullptr},
      {"intValue", "-2147483648", true, -2147483648LL, nullptr},
      {"intValue", "2147483648", false, 0, "Value out of range"},
      {"intValue", "-2147483649", false, 0, "Value out of range"},
      {"intValue", "2147483647.5", true, 2147483647, nullptr},
      {"intValue", "2147483648.0", false, 0, "Value out of range"},
      {"intValue", "true", false, 0, "Expected integer"},
      {"intValue", "null", false, 0, "Expected integer"},
      {"intValue", "\"1\"", false, 0, "Expected integer"},
      {"unsignedChar", "255", true, 255, nullptr},
      {"unsignedChar", "256", false, 0, "Value out of range"},
      {"unsignedChar", "-1", false, 0, "Value out of range"},
      {"unsignedChar", "-0.5", false, 0, "Value out of range"},
      {"unsignedChar", "255.9", true, 255, nullptr},
      {"unsignedChar", "false", false, 0, "Expected non-negative integer"},
      {"signedChar", "-128", true, -128, nullptr},
      {"signedChar", "127", true, 127, nullptr},
      {"signedChar", "128", false, 0, "Value out of range"},
      {"signedChar", "-129", false, 0, "Value out of range"},
      {"plainChar", "-128", true, -128, nullptr},
      {"plainChar", "127", true, 127, nullptr},
      {"plainChar", "128", false, 0, "Value out of range"},
      {"plainChar", "[]", false, 0, "Expected integer"},
      {"shortValue", "-32768", true, -32768, nullptr},
      {"shortValue", "32768", false, 0, "Value out of range"},
      {"unsignedShort", "65535", true, 65535, nullptr},
      {"unsignedShort", "65536", false, 0, "Value out of range"},
      {"unsignedInt", "4294967295", true, 4294967295LL, nullptr},
      {"unsignedInt", "4294967296", false, 0, "Value out of range"},
      {"unsignedInt", "null", false, 0, "Expected non-negative integer"},
      {"int64", "9223372036854775807", true, std::numeric_limits<std::int64_t>::max(), nullptr},
      {"int64", "-9223372036854775808", true, std::numeric_limits<std::int64_t>::min(), nullptr},
      {"int64", "9223372036854775808", false, 0, "Value out of range"},
      {"int64", "18446744073709551615", false, 0, "Value out of range"},
      {"int64", "1e300", false, 0, "Value out of range"},
      {"int64", "9223372036854775808.0", false, 0, "Value out of range"},  // 2^63 as a real
      {"int64", "-9223372036854775808.0", true, std::numeric_limits<std::int64_t>::min(), nullptr},
      {"int64", "-1e19", false, 0, "Value out of range"},
      {"int64", "true", false, 0, "Expected integer"},
      {"uint64", "18446744073709551615", true, -1, nullptr},
      {"uint64", "18446744073709551616.0", false, 0, "Value out of range"},  // 2^64
      {"uint64", "-1", false, 0, "Value out of range"},
      {"uint64", "1e300", false, 0, "Value out of range"},
  };
  for (const IntegerCase& row : cases) {
    const std::string text = std::string("{\"") + row.field + "\":" + row.json + "}";
    SCOPED_TRACE(text);
    // Each row gets a new record, so a 0 found after a rejection is the field's initial value and
    // not a leftover from an earlier row.
    Scalars scalars;
    const ErrorList errors = readText(scalars, text);
    if (row.accepted) {
      EXPECT_EQ(errors, ErrorList{});
      EXPECT_EQ(storedInteger(scalars, row.field), row.stored);
    } else {
      EXPECT_EQ(errors, (ErrorList{{std::string("N.") + row.field, row.message}}));
      EXPECT_EQ(storedInteger(scalars, row.field), 0) << "a rejected value must not be stored";
    }
  }
}

// jsoncpp's own conversions would turn 1 into true, true into 1.0 and null into an empty string,
// so the JSON type has to be checked before converting. Four wrong members give four errors,
// listed by path and not in the order of the text.
TEST(PrimitiveReadingTest, OtherScalarsCheckTheirJsonType) {
  Scalars scalars;
  scalars.text = "kept";
  EXPECT_EQ(readText(scalars, R"({"flag":1,"floatValue":"x","doubleValue":true,"text":null})"),
            (ErrorList{{"N.doubleValue", "Expected double-precision floating-point number"},
                       {"N.flag", "Expected boolean value"},
                       {"N.floatValue", "Expected floating-point number"},
                       {"N.text", "Expected string value"}}));
  EXPECT_EQ(scalars.text, "kept");
  EXPECT_FALSE(scalars.flag);

  // An integer is accepted for a floating-point field, and an empty string is a proper value that
  // replaces "kept".
  EXPECT_EQ(readText(scalars, R"({"flag":true,"floatValue":0.5,"doubleValue":7,"text":""})"),
            ErrorList{});
  EXPECT_TRUE(scalars.flag);
  EXPECT_EQ(scalars.floatValue, 0.5f);
  EXPECT_EQ(scalars.doubleValue, 7.0);
  EXPECT_EQ(scalars.text, "");
}

// The limit lies above the largest float, 2^128 - 2^104, at the midpoint between it and 2^128.
// That midpoint, 2^128 - 2^103, is a tie that rounds to even and so up to 2^128, which no float
// holds, hence it is rejected; the double just below rounds down and is accepted. Lost precision
// is no error: 16777217, which is 2^24 + 1, becomes 16777216.
TEST(PrimitiveReadingTest, FloatTargetsRejectNumbersBeyondFloatsRange) {
  // A nonzero start tells an untouched field from one that was set to 0 by an underflowing number
  // such as 1e-46.
  constexpr float kept = 42.0f;
  constexpr float largest = std::numeric_limits<float>::max();
  constexpr float smallestDenormal = std::numeric_limits<float>::denorm_min();
  struct FloatCase {
    const char* json;
    bool accepted;
    float stored;
  };
  const FloatCase cases[] = {
      {"1e39", false, kept},
      {"-1e39", false, kept},
      {"1e300", false, kept},
      {"-1.7976931348623157e308", false, kept},
      {"340282366920938463463374607431768211456", false, kept},  // 2^128, a JSON integer
      {"3.4028235677973366e38", false, kept},  // 2^128 - 2^103, rounds to 2^128
      {"3.4028235677973362e38", true, largest},  // the double just below, rounds down
      {"3.4028234663852886e38", true, largest},  // FLT_MAX exactly, as the writer prints it
      {"3.4028235e38", true, largest},           // FLT_MAX as usually printed, above it
      {"-3.4028235e38", true, -largest},
      {"1.401298464324817e-45", true, smallestDenormal},
      {"1e-46", true, 0.0f},  // below every denormal: zero, like any lost digits
      {"2.2250738585072014e-308", true, 0.0f},
      {"0.1", true, 0.1f},
      {"16777217", true, 16777216.0f},
      {"18446744073709551615", true, 18446744073709551615.0f},
      {"-9223372036854775808", true, -9223372036854775808.0f},
  };
  for (const FloatCase& row : cases) {
    const std::string text = std::string(R"({"floatValue":)") + row.json + "}";
    SCOPED_TRACE(text);
    Scalars scalars;
    scalars.floatValue = kept;
    const ErrorList errors = readText(scalars, text);
    if (row.accepted) {
      EXPECT_EQ(errors, ErrorList{});
    } else {
      EXPECT_EQ(errors, (ErrorList{{"N.floatValue", "Value out of range"}}));
    }
    // One check serves both outcomes, since rejected rows list the starting value as the one
    // stored.
    EXPECT_EQ(scalars.floatValue, row.stored);
  }
}

// For an optional, null is a proper value meaning empty, while a plain string field rejects it.
TEST(OptionalReadingTest, NullEmptiesAndAValueFillsInPlace) {
  Event event;
  event.message = "old";
  EXPECT_EQ(readText(event, R"({"message":null})"), ErrorList{});
  EXPECT_FALSE(event.message.has_value());
  // The optional is empty at this point, so a value has to be created in it before the text can be
  // read.
  EXPECT_EQ(readText(event, R"({"message":"new"})"), ErrorList{});
  EXPECT_EQ(event.message, "new");
  // The contained value is read under the optional's own path.
  EXPECT_EQ(readText(event, R"({"message":5})"), (ErrorList{{"N.message", "Expected string value"}}));
}

TEST(ArrayReadingTest, TakesTheLengthOfTheJsonArray) {
  Containers value;
  value.numbers = {1, 2, 3};
  EXPECT_EQ(readText(value, R"({"numbers":[7,8]})"), ErrorList{});
  EXPECT_EQ(value.numbers, (std::vector<int>{7, 8}));
  EXPECT_EQ(readText(value, R"({"numbers":[7,8,9,10]})"), ErrorList{});
  EXPECT_EQ(value.numbers, (std::vector<int>{7, 8, 9, 10}));
  // An empty array is a valid length of zero and empties the vector, whereas the object further
  // down is an error and leaves it whole.
  EXPECT_EQ(readText(value, R"({"numbers":[]})"), ErrorList{});
  EXPECT_TRUE(value.numbers.empty());
  value.numbers = {5};
  EXPECT_EQ(readText(value, R"({"numbers":{"a":1}})"), (ErrorList{{"N.numbers", "Expected array"}}));
  EXPECT_EQ(value.numbers, (std::vector<int>{5}));
}

TEST(ArrayReadingTest, ElementErrorsCarryTheirPathAndTheArrayStillResizes) {
  Containers value;
  value.numbers = {1, 2, 3};
  EXPECT_EQ(readText(value, R"({"numbers":[9,"x",true,4]})"),
            (ErrorList{{"N.numbers[1]", "Expected integer"}, {"N.numbers[2]", "Expected integer"}}));
  // Elements are read in place after the resize from three to four: index 0 becomes 9, indices 1
  // and 2 are rejected and keep the old 2 and 3, and index 3 is new and takes 4.
  EXPECT_EQ(value.numbers, (std::vector<int>{9, 2, 3, 4}));
}

TEST(ArrayReadingTest, NestedRecordPathsAndBits) {
  Containers value;
  EXPECT_EQ(readText(value, R"({"replies":[{"id":"a"},{"m":1}],"bits":[true,false,1]})"),
            (ErrorList{{"N.bits[2]", "Expected boolean value"}, {"N.replies[1].m", "Unknown key"}}));
  ASSERT_EQ(value.replies.size(), 2u);
  EXPECT_EQ(value.replies[0].id, "a");
  // The third bit was added by the resize as false and stays so, because the number 1 is not
  // accepted as a boolean.
  EXPECT_EQ(value.bits, (std::vector<bool>{true, false, false}));
}

TEST(ArrayReadingTest, ElementErrorsAreKeptApartUntilTheArrayIsDone) {
  // The array's elements share a scope of their own: an error recorded
  // earlier at the root does not stop counting inside them.
  Containers value;
  EXPECT_EQ(readText(value, R"({"A":1,"replies":[{"ID":"a","id":"b"}]})"),
            (ErrorList{{"N.A", "Unknown key"}, {"N.replies[0].id", "Field has multiple values"}}));
  // The second member still wins when the repetition is reported: "ID" stored "a" first, then "id"
  // stored "b".
  EXPECT_EQ(value.replies[0].id, "b");
  // Once the array is done its errors are in the root's set, so the two later
  // members for one field are no longer counted.
  EXPECT_EQ(readText(value, R"({"Bits":[1],"coloUr":"red","colour":"green"})"),
            (ErrorList{{"N.Bits[0]", "Expected boolean value"}}));
  // Upper case sorts first in byte order, so "Bits" is finished before either colour member, and
  // "coloUr" is read before "colour", which leaves green. The error path spells "Bits" as the JSON
  // does, not as the field is registered.
  EXPECT_EQ(value.colour, Colour::Green);
}

// The old keys are a and b, the new ones b and c: a is erased, b is updated where it is, and c is
// added. The existing element of b keeps its message because the JSON gives it only a level.
TEST(MapReadingTest, EndsWithExactlyTheObjectsKeysAndUpdatesInPlace) {
  Event event;
  event.breadcrumbs["a"].resize(1);
  event.breadcrumbs["b"].resize(1);
  event.breadcrumbs["b"][0].message = "kept";
  EXPECT_EQ(readText(event, R"({"breadcrumbs":{"b":[{"level":"error"}],"c":[]}})"), ErrorList{});
  ASSERT_EQ(event.breadcrumbs.size(), 2u);
  // Looked up with count, as operator[] would insert the key whose absence is being checked.
  EXPECT_EQ(event.breadcrumbs.count("a"), 0u);
  ASSERT_EQ(event.breadcrumbs["b"].size(), 1u);
  EXPECT_EQ(event.breadcrumbs["b"][0].message, "kept");
  EXPECT_EQ(event.breadcrumbs["b"][0].level, "error");
  EXPECT_TRUE(event.breadcrumbs["c"].empty());
}

TEST(MapReadingTest, EntryErrorsUseTheKeyAndNonObjectsLeaveTheMapWhole) {
  Event event;
  event.extra["kept"] = "yes";
  EXPECT_EQ(readText(event, R"({"extra":[1]})"), (ErrorList{{"N.extra", "Expected object"}}));
  EXPECT_EQ(event.extra.size(), 1u);
  EXPECT_EQ(readText(event, R"({"extra":{"x":1,"a.b]":"ok"},"breadcrumbs":{"k":[{"m":0}]}})"),
            (ErrorList{{"N.breadcrumbs[k][0].m", "Unknown key"}, {"N.extra[x]", "Expected string value"}}));
  // The entry for x is created before its value is read, so the rejected number leaves an empty
  // string behind. The old key "kept" is gone because the object does not have it.
  EXPECT_EQ(event.extra, (std::map<std::string, std::string>{{"a.b]", "ok"}, {"x", ""}}));
}

// Enumeration names are matched with their letter case, unlike member names, so "Blue" is refused
// where "blue" is accepted. A number is refused too, whatever the underlying type. The colour read
// before stays in place.
TEST(EnumReadingTest, ReadsNamesAndRejectsOthers) {
  Containers value;
  EXPECT_EQ(readText(value, R"({"colour":"blue","tiny":"minusOne"})"), ErrorList{});
  EXPECT_EQ(value.colour, Colour::Blue);
  EXPECT_EQ(value.tiny, Tiny::MinusOne);
  EXPECT_EQ(readText(value, R"({"colour":"Blue","tiny":2})"),
            (ErrorList{{"N.colour", "Invalid enum value"}, {"N.tiny", "Expected enum name"}}));
  EXPECT_EQ(value.colour, Colour::Blue);
}

// Set elements are const and cannot be updated in place as array elements are. Each is read into a
// temporary and inserted, so the repeated "b" collapses into one, and the rejected 4 goes in as
// the empty string.
TEST(CollectionReadingTest, IsEmptiedAndRefilledElementByElement) {
  Containers value;
  value.names = {"old"};
  EXPECT_EQ(readText(value, R"({"names":["b","a","b"]})"), ErrorList{});
  EXPECT_EQ(value.names, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(readText(value, R"({"names":["c",4]})"), (ErrorList{{"N.names[1]", "Expected string value"}}));
  // An element is inserted whether or not it read cleanly.
  EXPECT_EQ(value.names, (std::set<std::string>{"", "c"}));
  EXPECT_EQ(readText(value, R"({"names":"c"})"), (ErrorList{{"N.names", "Expected array"}}));
  // The set is emptied only once the JSON is known to be an array, so a plain string leaves the
  // earlier content.
  EXPECT_EQ(value.names, (std::set<std::string>{"", "c"}));
}

TEST(CollectionReadingTest, CollectionsOfPrimitivesReadBackWhatWasWritten) {
  bindingtest::PrimitiveSets original;
  original.flags = {false, true};
  // Braced initialization refuses narrowing, so -128 compiles only where plain char is signed.
  original.chars = {-128, 'a', 127};
  original.signedChars = {-128, 0, 127};
  original.unsignedChars = {0, 255};
  original.shorts = {-32768, 32767};
  original.unsignedShorts = {0, 65535};
  original.ints = {5};
  original.unsignedInts = {4294967295u};
  original.int64s = {std::numeric_limits<std::int64_t>::min(), 7};
  original.uint64s = {std::numeric_limits<std::uint64_t>::max()};
  original.floats = {-0.5f, 0.1f, std::numeric_limits<float>::max()};
  original.doubles = {-1e300, 0.1, 2.5};
  original.texts = {"", "t"};

  bindingtest::PrimitiveSets copy;
  // The old elements 1 and 2 are not in the original, so the comparison of ints also shows that
  // they were dropped.
  copy.ints = {1, 2};
  ReadContext root([] { return std::string("N"); });
  // The JSON value is handed over without passing through text. Floats travel as doubles, which
  // represent each float exactly, so the sets can be compared for equality.
  fromJson(copy, toJson(original), root);
  EXPECT_EQ(bindingtest::errorList(root), ErrorList{});
  EXPECT_EQ(copy.flags, original.flags);
  EXPECT_EQ(copy.chars, original.chars);
  EXPECT_EQ(copy.signedChars, original.signedChars);
  EXPECT_EQ(copy.unsignedChars, original.unsignedChars);
  EXPECT_EQ(copy.shorts, original.shorts);
  EXPECT_EQ(copy.unsignedShorts, original.unsignedShorts);
  EXPECT_EQ(copy.ints, original.ints);
  EXPECT_EQ(copy.unsignedInts, original.unsignedInts);
  EXPECT_EQ(copy.int64s, original.int64s);
  EXPECT_EQ(copy.uint64s, original.uint64s);
  EXPECT_EQ(copy.floats, original.floats);
  EXPECT_EQ(copy.doubles, original.doubles);
  EXPECT_EQ(copy.texts, original.texts);
}

TEST(CollectionReadingTest, PrimitiveElementErrorsCarryTheirPathAndTheElementIsStillInserted) {
  bindingtest::PrimitiveSets value;
  value.ints = {9};
  value.floats = {1.0f};
  // The ints are read as 5, 0, 0, 5, with 0 standing in for both rejected elements, and collapse
  // to two. The floats become 0 and 2. The previous contents, 9 and 1.0, are dropped even though
  // some elements fail.
  EXPECT_EQ(readText(value, R"({"ints":[5,"x",2147483648,5],"floats":[1e39,2]})"),
            (ErrorList{{"N.floats[0]", "Value out of range"},
                       {"N.ints[1]", "Expected integer"},
                       {"N.ints[2]", "Value out of range"}}));
  // A rejected element keeps the default value of the temporary element.
  EXPECT_EQ(value.ints, (std::set<int>{0, 5}));
  EXPECT_EQ(value.floats, (std::set<float>{0.0f, 2.0f}));
  EXPECT_EQ(readText(value, R"({"ints":{"a":1}})"), (ErrorList{{"N.ints", "Expected array"}}));
  EXPECT_EQ(value.ints, (std::set<int>{0, 5}));
  // Unlike the object above, an empty array is valid input and clears the set.
  EXPECT_EQ(readText(value, R"({"ints":[]})"), ErrorList{});
  EXPECT_TRUE(value.ints.empty());
}

// The element type, a plain address, is not one the binding can build, so a read has no temporary
// element to fill.
struct WithUnregisteredElementSet {
  std::set<const void*> addresses;
  WithUnregisteredElementSet() {
    registerFieldOnce<&WithUnregisteredElementSet::addresses>(this, "addresses");
  }
};

TEST(CollectionReadingTest, ElementTypeThatCannotBeBuiltLeavesTheCollectionAlone) {
  WithUnregisteredElementSet value;
  // The record's own address serves merely as a recognizable non-null element.
  value.addresses = {&value};
  // The element type has to be checked before the set is cleared, or the old address would be lost
  // with nothing to replace it. No error is reported either.
  EXPECT_EQ(readText(value, R"({"addresses":[null]})"), ErrorList{});
  EXPECT_EQ(value.addresses, (std::set<const void*>{&value}));
}

// A type that was never registered gives the binding no fields to fill, so the read returns
// without touching the object or recording an error, even though the JSON has a member named like
// its field.
TEST(UnregisteredTypeReadingTest, IsSkippedSilently) {
  struct Unknown {
    int x = 0;
  };
  Unknown unknown;
  ReadContext root([] { return std::string("N"); });
  fromJson(unknown, bindingtest::parsed(R"({"x":1})"), root);
  EXPECT_FALSE(root.hasErrors());
  EXPECT_EQ(unknown.x, 0);
}

}  // namespace
