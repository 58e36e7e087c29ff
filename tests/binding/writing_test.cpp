#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "binding/Parsing.h"
#include "binding/Writing.h"
#include "binding_test_support.h"
#include "support/no_access_page.h"
#include "test_records.h"

namespace {

using namespace quarvel::binding;
using bindingtest::Code;
using bindingtest::codeOf;
using bindingtest::Codes;
using bindingtest::Colour;
using bindingtest::Containers;
using bindingtest::Crumb;
using bindingtest::ErrorList;
using bindingtest::Event;
using bindingtest::Scalars;
using bindingtest::Tiny;
using tidewell::test::NoAccessPage;

// Gives one line without spaces. JsonCpp keeps object members sorted by key, so expected texts
// list them alphabetically and not in registration order.
std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  // Keeps any comments attached to a value out of the text, so that only the data is compared.
  builder["commentStyle"] = "None";
  return Json::writeString(builder, value);
}

TEST(WritingTest, EmptyContainersAndOptionals) {
  const Event event;
  // Empty vector: []; empty map and empty optional: left out; empty string kept.
  EXPECT_EQ(compact(toJson(event)), R"({"release":"","tags":[]})");
}

TEST(WritingTest, FilledEvent) {
  Event event;
  event.message = "boom";
  // The second inner list is empty and must still appear as [], since it is an element with a
  // position.
  event.tags = {{"a", "b"}, {}};
  // Only timestamp is set, so the expected text also shows the untouched level "info" and the
  // empty message.
  Crumb crumb;
  crumb.timestamp = 17;
  event.breadcrumbs["values"].push_back(crumb);
  event.extra["k"] = "v";
  EXPECT_EQ(compact(toJson(event)),
            R"({"breadcrumbs":{"values":[{"level":"info","message":"","timestamp":17}]},)"
            R"("extra":{"k":"v"},"message":"boom","release":"","tags":[["a","b"],[]]})");
}

TEST(WritingTest, MapOfOnlyEmptyValuesIsLeftOutAndNullElementsKeepTheirPlace) {
  Containers value;
  // The map has two entries but nothing to write, which is a different case from counts, which has
  // no entries at all.
  value.maybeTexts["a"] = std::nullopt;
  value.maybeTexts["b"] = std::nullopt;
  value.optionalTexts = {std::string("x"), std::nullopt};
  // Makes the optional hold a default Reply, so it is written as an object and not left out.
  value.maybeReply.emplace();
  const Json::Value written = toJson(value);
  // isMember is used because reading a missing key from a const value gives null, which would look
  // the same as a written null.
  EXPECT_FALSE(written.isMember("maybeTexts"));
  EXPECT_FALSE(written.isMember("counts"));
  EXPECT_EQ(compact(written["optionalTexts"]), R"(["x",null])");
  EXPECT_EQ(compact(written["maybeReply"]), R"({"id":""})");
  // With one value present the map comes back, holding "b" alone; the absent "a" is still skipped.
  value.maybeTexts["b"] = "y";
  EXPECT_EQ(compact(toJson(value)["maybeTexts"]), R"({"b":"y"})");
}

// Both members are of kinds that are left out when empty, so this record has no JSON members at
// all by default.
struct OnlyAbsentThings {
  std::optional<std::string> nothing;
  std::map<std::string, std::string> empty;
  OnlyAbsentThings() {
    registerFieldOnce<&OnlyAbsentThings::nothing>(this, "nothing");
    registerFieldOnce<&OnlyAbsentThings::empty>(this, "empty");
  }
};
struct HoldsAbsentThings {
  OnlyAbsentThings inner;
  HoldsAbsentThings() { registerFieldOnce<&HoldsAbsentThings::inner>(this, "inner"); }
};

// A nested record is kept as {} even when all its fields are left out, unlike an empty map, which
// disappears together with its key.
TEST(WritingTest, ComponentWithNothingToWriteIsAnEmptyObject) {
  const HoldsAbsentThings value;
  EXPECT_EQ(compact(toJson(value)), R"({"inner":{}})");
}

TEST(WritingTest, Scalars) {
  Scalars scalars;
  scalars.flag = true;
  scalars.plainChar = static_cast<char>(0xFF);
  scalars.signedChar = -128;
  scalars.unsignedChar = 0xFF;
  scalars.shortValue = -2;
  scalars.unsignedShort = 65535;
  // The literal 2147483648 does not fit an int, so the smallest int is reached by subtraction.
  scalars.intValue = -2147483647 - 1;
  scalars.unsignedInt = 4294967295u;
  scalars.int64 = INT64_MIN;
  scalars.uint64 = UINT64_MAX;
  scalars.floatValue = 0.1f;
  scalars.doubleValue = 0.1;
  const Json::Value written = toJson(scalars);
  // Comparing whole JSON values also compares their types, so a number 1 would not pass for true.
  EXPECT_EQ(written["flag"], Json::Value(true));
  EXPECT_EQ(written["plainChar"].asInt(), -1);
  EXPECT_EQ(written["signedChar"].asInt(), -128);
  EXPECT_EQ(written["unsignedChar"].asInt(), 255);
  EXPECT_EQ(written["shortValue"].asInt(), -2);
  EXPECT_EQ(written["unsignedShort"].asInt(), 65535);
  EXPECT_EQ(written["intValue"].asInt(), -2147483647 - 1);
  // asUInt would accept a signed 64-bit number with the same value too, so the stored type is
  // checked on its own.
  EXPECT_EQ(written["unsignedInt"].type(), Json::uintValue);
  EXPECT_EQ(written["unsignedInt"].asUInt(), 4294967295u);
  EXPECT_EQ(written["int64"].asInt64(), INT64_MIN);
  EXPECT_EQ(written["uint64"].asUInt64(), UINT64_MAX);
  // The float must be widened exactly, to about 0.1000000015, and not turned into the nearest
  // double to its decimal text.
  EXPECT_EQ(written["floatValue"].asDouble(), static_cast<double>(0.1f));
  EXPECT_NE(written["floatValue"].asDouble(), 0.1);
  EXPECT_EQ(written["doubleValue"].asDouble(), 0.1);
  EXPECT_EQ(written["text"], Json::Value(""));
}

TEST(WritingTest, EnumsBitsAndCollections) {
  Containers value;
  value.colour = Colour::Blue;
  value.tiny = Tiny::MinusOne;
  value.bits = {true, false, true};
  value.names = {"b", "a"};
  const Json::Value written = toJson(value);
  EXPECT_EQ(written["colour"], Json::Value("blue"));
  EXPECT_EQ(written["tiny"], Json::Value("minusOne"));
  EXPECT_EQ(compact(written["bits"]), "[true,false,true]");
  EXPECT_EQ(compact(written["names"]), R"(["a","b"])");
  // An empty set is written as [], like an empty vector and unlike an empty map.
  value.names.clear();
  EXPECT_EQ(compact(toJson(value)["names"]), "[]");
}

// Containers has no equality operator, so the original and the copy are compared by their written
// text.
TEST(WritingTest, WrittenValueReadsBackUnchanged) {
  Containers original;
  original.numbers = {1, -2};
  original.bits = {false, true};
  // The first reply keeps its empty id, which checks that an element with nothing but defaults is
  // not lost on the way.
  original.replies.resize(2);
  original.replies[1].id = "r";
  original.counts = {{"x", 3}};
  original.maybeTexts = {{"k", "v"}};
  original.optionalTexts = {std::string("o")};
  original.names = {"n"};
  original.colour = Colour::Green;
  Containers copy;
  // The callable supplies the name of the root, which is the path that errors at the top level are
  // filed under.
  ReadContext root([] { return std::string("N"); });
  fromJson(copy, toJson(original), root);
  EXPECT_FALSE(root.hasErrors());
  EXPECT_EQ(compact(toJson(copy)), compact(toJson(original)));
}

// A one-field record for each U, so the expected text is just {"code":"..."} around the name.
template <typename U>
struct CodeHolder {
  Code<U> code{};
  CodeHolder() { registerFieldOnce<&CodeHolder::code>(this, "code"); }
};

// Repeats the entries of CodeNames and has to be changed together with it; a name added only there
// would go untested. The first and last entries must differ, because the typed test uses them as
// two different starting values.
template <typename U>
std::vector<std::pair<Code<U>, std::string>> namedCodes() {
  using Limits = std::numeric_limits<U>;
  if constexpr (std::is_same_v<U, bool>) {
    return {{codeOf(false), "zero"}, {codeOf(true), "highest"}};
  } else if constexpr (Limits::is_signed) {
    return {{codeOf<U>(0), "zero"},
            {codeOf<U>(5), "five"},
            {codeOf(Limits::max()), "highest"},
            {codeOf(Limits::min()), "lowest"},
            {codeOf<U>(-1), "minusOne"}};
  } else {
    return {{codeOf<U>(0), "zero"}, {codeOf<U>(5), "five"}, {codeOf(Limits::max()), "highest"}};
  }
}

template <typename U>
class EnumUnderlyingTypeTest : public testing::Test {};

// Every integer type of the language, the ones whose width and signedness
// differ between platforms included.
using IntegerTypes =
    testing::Types<bool, char, signed char, unsigned char, short, unsigned short, int,
                   unsigned int, long, unsigned long, long long, unsigned long long, wchar_t,
                   char16_t, char32_t>;

struct IntegerTypeName {
  template <typename U>
  static std::string GetName(int) {
    if constexpr (std::is_same_v<U, bool>) return "bool";
    if constexpr (std::is_same_v<U, char>) return "char";
    if constexpr (std::is_same_v<U, signed char>) return "signedChar";
    if constexpr (std::is_same_v<U, unsigned char>) return "unsignedChar";
    if constexpr (std::is_same_v<U, short>) return "short";
    if constexpr (std::is_same_v<U, unsigned short>) return "unsignedShort";
    if constexpr (std::is_same_v<U, int>) return "int";
    if constexpr (std::is_same_v<U, unsigned int>) return "unsignedInt";
    if constexpr (std::is_same_v<U, long>) return "long";
    if constexpr (std::is_same_v<U, unsigned long>) return "unsignedLong";
    if constexpr (std::is_same_v<U, long long>) return "longLong";
    if constexpr (std::is_same_v<U, unsigned long long>) return "unsignedLongLong";
    if constexpr (std::is_same_v<U, wchar_t>) return "wchar_t";
    if constexpr (std::is_same_v<U, char16_t>) return "char16_t";
    if constexpr (std::is_same_v<U, char32_t>) return "char32_t";
    // Reached only by a type that was added to the list without a name above.
    return "unnamed";
  }
};

TYPED_TEST_SUITE(EnumUnderlyingTypeTest, IntegerTypes, IntegerTypeName);

TYPED_TEST(EnumUnderlyingTypeTest, EveryValueIsWrittenAndReadUnderItsOwnName) {
  // The loop keeps the returned temporary vector alive, so the references to its pairs stay valid
  // in the body.
  for (const auto& [value, name] : namedCodes<TypeParam>()) {
    const std::string text = R"({"code":")" + name + R"("})";
    SCOPED_TRACE(text);
    CodeHolder<TypeParam> holder;
    holder.code = value;
    EXPECT_EQ(compact(toJson(holder)), text);

    CodeHolder<TypeParam> read;
    read.code = namedCodes<TypeParam>().back().first;  // a value other than the default
    // For the last entry the starting value would equal the expected one, and a read that stored
    // nothing would pass. For unsigned char, reading "highest" therefore starts from 0, and the
    // other names start from 255.
    if (read.code == value) read.code = namedCodes<TypeParam>().front().first;
    EXPECT_EQ(bindingtest::readText(read, text), ErrorList{});
    EXPECT_EQ(read.code, value);
  }
}

TEST(WritingTest, EnumerationsOverPlatformDependentTypesKeepTheirNames) {
  Codes codes;
  codes.letter = codeOf<char>(5);
  codes.longCode = codeOf<long>(5);
  codes.longLongCode = codeOf<long long>(5);
  // With a 64-bit unsigned long these bits read as -1 in a signed 64-bit integer, with a 32-bit
  // one as 4294967295; either way the name must be "highest".
  codes.unsignedLongCode = codeOf(std::numeric_limits<unsigned long>::max());
  codes.wideCode = codeOf(std::numeric_limits<wchar_t>::min());
  const Json::Value written = toJson(codes);
  EXPECT_EQ(written["letter"], Json::Value("five"));
  EXPECT_EQ(written["longCode"], Json::Value("five"));
  EXPECT_EQ(written["longLongCode"], Json::Value("five"));
  EXPECT_EQ(written["unsignedLongCode"], Json::Value("highest"));
  // Where wchar_t is unsigned its minimum is 0, so the expected name depends on the platform.
  EXPECT_EQ(written["wideCode"], Json::Value(std::is_signed_v<wchar_t> ? "lowest" : "zero"));

  Codes copy;
  ReadContext root([] { return std::string("N"); });
  fromJson(copy, written, root);
  EXPECT_FALSE(root.hasErrors());
  EXPECT_EQ(compact(toJson(copy)), compact(written));
}

template <typename T>
struct PlainHolder {
  T value{};
  std::set<T> values;
  PlainHolder() {
    registerFieldOnce<&PlainHolder::value>(this, "value");
    registerFieldOnce<&PlainHolder::values>(this, "values");
  }
};

template <typename T>
std::string jsonText(T value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_signed_v<T>) {
    return std::to_string(static_cast<long long>(value));
  } else {
    return std::to_string(static_cast<unsigned long long>(value));
  }
}

// The limits, and for a type wider than 32 bits a value beyond them too.
template <typename T>
std::vector<T> valuesToKeep() {
  using Limits = std::numeric_limits<T>;
  std::vector<T> values{Limits::min(), Limits::max()};
  if constexpr (Limits::digits > 32 && Limits::is_signed) {
    values.push_back(static_cast<T>(-9000000000LL));
  } else if constexpr (Limits::digits > 32) {
    values.push_back(static_cast<T>(18000000000000000000ULL));
  }
  return values;
}

// max + 1 from max's digits, min - 1 from min's. None of the limits ends in
// 9, so only the last digit changes.
std::string oneFurtherFromZero(std::string digits) {
  EXPECT_NE(digits.back(), '9') << digits;
  ++digits.back();
  return digits;
}

template <typename T>
std::string belowMin() {
  using Limits = std::numeric_limits<T>;
  if constexpr (!Limits::is_signed) {
    return "-1";
  } else if constexpr (Limits::digits == 63) {
    // jsoncpp parses an integer below Int64's range as a double, and min - 1
    // rounds to min there: the first double below min stands in for it.
    return "-9223372036854777856";
  } else {
    return oneFurtherFromZero(jsonText(Limits::min()));
  }
}

struct RefusedValue {
  std::string json;
  std::string message;
};

template <typename T>
std::vector<RefusedValue> refusedValues() {
  using Limits = std::numeric_limits<T>;
  if constexpr (std::is_same_v<T, bool>) {
    return {{"1", "Expected boolean value"}, {"0", "Expected boolean value"}};
  } else {
    const std::string notANumber =
        Limits::is_signed ? "Expected integer" : "Expected non-negative integer";
    return {{oneFurtherFromZero(jsonText(Limits::max())), "Value out of range"},
            {belowMin<T>(), "Value out of range"},
            {R"("5")", notANumber}};
  }
}

template <typename T>
class PlainIntegerFieldTest : public testing::Test {};

TYPED_TEST_SUITE(PlainIntegerFieldTest, IntegerTypes, IntegerTypeName);

TYPED_TEST(PlainIntegerFieldTest, IsWrittenAsItsNumberAndReadBack) {
  using Limits = std::numeric_limits<TypeParam>;
  const std::vector<TypeParam> values = valuesToKeep<TypeParam>();
  const std::set<TypeParam> valueSet(values.begin(), values.end());
  std::string setText;
  for (const TypeParam element : valueSet) {
    setText += (setText.empty() ? "" : ",") + jsonText(element);
  }
  for (const TypeParam value : values) {
    const std::string text = R"({"value":)" + jsonText(value) + R"(,"values":[)" + setText + "]}";
    SCOPED_TRACE(text);
    PlainHolder<TypeParam> holder;
    holder.value = value;
    holder.values = valueSet;
    EXPECT_EQ(compact(toJson(holder)), text);

    PlainHolder<TypeParam> read;
    read.value = value == Limits::max() ? Limits::min() : Limits::max();
    EXPECT_EQ(bindingtest::readText(read, text), ErrorList{});
    EXPECT_EQ(read.value, value);
    EXPECT_EQ(read.values, valueSet);
  }
}

TYPED_TEST(PlainIntegerFieldTest, RefusedValueIsReportedAtItsPathAndLeavesTheFieldAlone) {
  constexpr TypeParam kept = 1;
  for (const RefusedValue& row : refusedValues<TypeParam>()) {
    const std::string text = R"({"value":)" + row.json + "}";
    SCOPED_TRACE(text);
    PlainHolder<TypeParam> holder;
    holder.value = kept;
    EXPECT_EQ(bindingtest::readText(holder, text), (ErrorList{{"N.value", row.message}}));
    EXPECT_EQ(holder.value, kept);
  }
}

// A record whose one field is never given a value by its constructor.
template <typename T>
struct UnsetField {
  T value;
  UnsetField() { registerFieldOnce<&UnsetField::value>(this, "value"); }
};

TYPED_TEST(PlainIntegerFieldTest, RefusedValueIsReadWithoutTouchingTheField) {
  // The field's old value may never have been set, so reading must not look
  // at it; a refused value must not write it either. The record lies in a
  // page that faults on any access while the value is read.
  NoAccessPage page;
  ASSERT_GE(page.size(), sizeof(UnsetField<TypeParam>));
  auto* record = ::new (page.address()) UnsetField<TypeParam>();
  for (const RefusedValue& row : refusedValues<TypeParam>()) {
    const std::string text = R"({"value":)" + row.json + "}";
    SCOPED_TRACE(text);
    page.forbidAccess();
    const ErrorList errors = bindingtest::readText(*record, text);
    page.allowAccess();
    EXPECT_EQ(errors, (ErrorList{{"N.value", row.message}}));
  }
  record->~UnsetField();
}

struct PlatformWidths {
  long l = 0;
  unsigned long ul = 0;
  long long ll = 0;
  unsigned long long ull = 0;
  PlatformWidths() {
    registerFieldOnce<&PlatformWidths::l>(this, "l");
    registerFieldOnce<&PlatformWidths::ul>(this, "ul");
    registerFieldOnce<&PlatformWidths::ll>(this, "ll");
    registerFieldOnce<&PlatformWidths::ull>(this, "ull");
  }
};

TEST(WritingTest, LongAndLongLongFieldsKeepTheirValues) {
  PlatformWidths value;
  value.l = -5;
  value.ul = 4000000000ul;
  value.ll = -9000000000ll;
  value.ull = 18000000000000000000ull;
  const std::string text = R"({"l":-5,"ll":-9000000000,"ul":4000000000,"ull":18000000000000000000})";
  EXPECT_EQ(compact(toJson(value)), text);

  PlatformWidths read;
  EXPECT_EQ(bindingtest::readText(read, text), ErrorList{});
  EXPECT_EQ(read.l, value.l);
  EXPECT_EQ(read.ul, value.ul);
  EXPECT_EQ(read.ll, value.ll);
  EXPECT_EQ(read.ull, value.ull);
}

// Looks up no name but records the integer that enumName passes to nameOf, so the conversion from
// stored bytes can be checked by itself.
class EnumTraitsProbe final : public EnumTraits {
 public:
  explicit EnumTraitsProbe(const TypeDescriptor* underlying) : underlying_(underlying) {}
  std::size_t valueCount() const override { return 0; }
  const TypeDescriptor* underlyingType() const override { return underlying_; }
  std::int64_t valueAt(std::size_t) const override { return 0; }
  std::string_view nameOf(std::int64_t value) const override {
    seen = value;
    return "seen";
  }
  bool parse(void*, std::string_view) const override { return false; }
  // Mutable because nameOf is const. The starting number matches no expected value in the table,
  // so a probe that was never asked fails the check.
  mutable std::int64_t seen = 12345;

 private:
  const TypeDescriptor* underlying_;
};

// The same bytes mean different numbers: 0xFF is -1 for signed char and 255 for unsigned char.
// UINT64_MAX comes out as -1 because the result is a signed 64-bit integer.
TEST(EnumNameTest, ReadsTheStoredIntegerByItsUnderlyingType) {
  struct Row {
    const TypeDescriptor* underlying;
    std::uint64_t stored;  // the low bytes are what the enumeration holds
    std::int64_t expected;
  };
  const Row rows[] = {
      {typeDescriptor<signed char>(), 0xFF, -1},
      {typeDescriptor<unsigned char>(), 0xFF, 255},
      {typeDescriptor<short>(), 0xFFFF, -1},
      {typeDescriptor<unsigned short>(), 0xFFFF, 65535},
      {typeDescriptor<int>(), 0xFFFFFFFF, -1},
      {typeDescriptor<unsigned int>(), 0x80000000u, 0x80000000LL},
      {typeDescriptor<std::int64_t>(), 5, 5},
      {typeDescriptor<std::uint64_t>(), UINT64_MAX, -1},
      {typeDescriptor<char>(), 7, 0},  // not a fixed-width integer type: reads as 0
  };
  int i = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(i++);
    // Eight bytes at 8-byte alignment suit the widest row, and the narrower types use only the
    // first bytes.
    alignas(8) unsigned char storage[8] = {};
    // Stores the lowest byte first, the little-endian layout: 0x80000000 becomes 00 00 00 80
    // followed by four zero bytes.
    for (int b = 0; b < 8; ++b) storage[b] = static_cast<unsigned char>(row.stored >> (8 * b));
    const EnumTraitsProbe probe(row.underlying);
    EXPECT_EQ(enumName(EnumRef(storage, &probe)), "seen");
    EXPECT_EQ(probe.seen, row.expected);
  }
}

TEST(ParsingTest, AcceptsWhatTheDefaultReaderAccepts) {
  struct Row {
    std::string text;
    std::string compactResult;
  };
  // Text after the first complete value is ignored, both comment styles are skipped, and the three
  // bytes EF BB BF are a UTF-8 byte order mark.
  const Row rows[] = {
      {"42", "42"},
      {R"("text")", R"("text")"},
      {R"({"a":1} trailing)", R"({"a":1})"},
      {"// comment\n{\"a\": /* inside */ 1}", R"({"a":1})"},
      {"\xEF\xBB\xBF[1]", "[1]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ReadContext root([] { return std::string("P"); });
    const Json::Value value = parseJson(row.text.data(), row.text.size(), root);
    EXPECT_FALSE(root.hasErrors());
    EXPECT_EQ(compact(value), row.compactResult);
  }
}

TEST(ParsingTest, FailuresAreRecordedAtTheContextsPath) {
  // A number beyond double's range is refused too, so no double or float
  // target is ever handed an infinity from text.
  for (const std::string text :
       {"", "{\"a\":1,\"a\":2}", "{'a':1}", "[NaN]", "{1:2}", "[1 2]", "[1e400]", "[-1e400]"}) {
    // The texts cover empty input, a repeated key, single quotes, NaN, a number as key, a missing
    // comma and numbers out of range in both directions.
    SCOPED_TRACE(text);
    ReadContext root([] { return std::string("P"); });
    parseJson(text.data(), text.size(), root);
    // Exactly one error is expected per text, keyed by the root's name and carrying a message that
    // is not empty.
    ASSERT_EQ(root.errors().size(), 1u);
    EXPECT_EQ(root.errors().begin()->first, "P");
    EXPECT_FALSE(root.errors().begin()->second.empty());
  }
}

TEST(ParsingTest, DuplicateKeyMessageNamesTheKey) {
  const std::string text = R"({"id":"a","id":"b"})";
  ReadContext root([] { return std::string("P"); });
  parseJson(text.data(), text.size(), root);
  ASSERT_EQ(root.errors().size(), 1u);
  // Only this part of the message is searched for, so the wording around it is free to vary.
  EXPECT_NE(root.errors().begin()->second.find("Duplicate key: 'id'"), std::string::npos)
      << root.errors().begin()->second;
}

// nestedArrays(2) gives [[0]]: the number lies one level deeper than the count of brackets.
std::string nestedArrays(int depth) {
  return std::string(depth, '[') + "0" + std::string(depth, ']');
}

// The two blocks sit on either side of the limit: a value at level 1000 is read, one at level 1001
// is refused.
TEST(ParsingTest, NestingLimitIsRecordedNotThrown) {
  {
    const std::string text = nestedArrays(999);  // the number is at level 1000
    ReadContext root([] { return std::string("P"); });
    parseJson(text.data(), text.size(), root);
    EXPECT_FALSE(root.hasErrors());
  }
  {
    const std::string text = nestedArrays(1000);  // level 1001
    ReadContext root([] { return std::string("P"); });
    // JsonCpp reports this limit by throwing, so parseJson has to turn the exception into an
    // ordinary error under the root's name.
    EXPECT_NO_THROW(parseJson(text.data(), text.size(), root));
    EXPECT_EQ(bindingtest::errorList(root),
              (ErrorList{{"P", "Exceeded stackLimit in readValue()."}}));
  }
}

}  // namespace
