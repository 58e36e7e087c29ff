/*
 * Works on containers and records through the type-erased tables that registration attaches to a
 * TypeDescriptor, then inspects the real object to see what changed. Tests get a table from
 * registered or traitsOf, which register the type before looking it up, and either wrap object and
 * table in a Ref or call the table's functions directly. A Ref refers to the local object itself,
 * so a change made on one side shows on the other. The DescriptorOperationsTest cases use the
 * descriptor's own construct, destroy and assign functions instead of per-kind traits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binding/KindTraits.h"
#include "binding/Registration.h"
#include "test_records.h"

namespace {

using namespace quarvel::binding;
using StringMap = std::map<std::string, std::string>;
using CrumbMap = std::map<std::string, std::vector<bindingtest::Crumb>>;

// Registering before the lookup keeps a test from depending on another one having registered T
// first.
template <typename T>
const TypeDescriptor* registered() {
  registerType<T>();
  return typeDescriptor<T>();
}

// The cast from the untyped traits pointer is unchecked: Traits has to match the kind of T, such
// as MapTraits for a std::map, or the fields read through it are meaningless.
template <typename Traits, typename T>
const Traits& traitsOf() {
  return *static_cast<const Traits*>(registered<T>()->traits);
}

TEST(MapTraitsTest, InsertKeepsExistingValuesAndAddsEmptyOnes) {
  const auto& traits = traitsOf<MapTraits, StringMap>();
  StringMap map{{"present", "value"}};
  const MapRef ref(&map, &traits);
  ref.insert("present");
  ref.insert("new");
  EXPECT_EQ(map, (StringMap{{"new", ""}, {"present", "value"}}));
  // Comparing addresses shows that find yields the mapped value in place and not a copy.
  EXPECT_EQ(ref.find("present"), &map["present"]);
  ref.erase("present");
  ref.erase("absent");
  EXPECT_EQ(map, (StringMap{{"new", ""}}));
  EXPECT_EQ(traits.valueType, typeDescriptor<std::string>());
  EXPECT_EQ(traits.valueSize, sizeof(std::string));
}

TEST(MapTraitsTest, KeysComeInByteOrder) {
  const auto& traits = traitsOf<MapTraits, StringMap>();
  StringMap map;
  EXPECT_TRUE(MapRef(&map, &traits).keys().empty());
  // Keys compare as unsigned bytes: B is 0x42, a is 0x61, b is 0x62, and the two-byte character
  // starts with 0xC3, so it comes last. Signed comparison would put it first.
  map = {{"b", ""}, {"\xC3\xA9", ""}, {"B", ""}, {"a", ""}};
  EXPECT_EQ(MapRef(&map, &traits).keys(),
            (std::vector<std::string>{"B", "a", "b", "\xC3\xA9"}));
}

TEST(ArrayTraitsTest, ResizeEmplaceBackAndElementAt) {
  using Strings = std::vector<std::string>;
  const auto& traits = traitsOf<ArrayTraits, Strings>();
  Strings vector{"a", "b"};
  const ArrayRef ref(&vector, &traits);
  ref.resize(2);
  EXPECT_EQ(vector, (Strings{"a", "b"}));
  ref.resize(4);
  EXPECT_EQ(vector, (Strings{"a", "b", "", ""}));
  ref.resize(0);
  EXPECT_TRUE(vector.empty());
  // The result is the new element's index, which equals the size before the call: 0 here and 3 for
  // the three-element vector below.
  EXPECT_EQ(traits.emplaceBack(&vector), 0u);
  EXPECT_EQ(vector, (Strings{""}));
  EXPECT_EQ(ref.elementAt(0), &vector[0]);
  vector = {"x", "y", "z"};
  EXPECT_EQ(traits.emplaceBack(&vector), 3u);
  EXPECT_EQ(vector.size(), 4u);
  EXPECT_EQ(ref.size(), 4u);
}

TEST(ArrayTraitsTest, VectorOfBoolIsMarkedByItsElementType) {
  const auto& traits = traitsOf<ArrayTraits, std::vector<bool>>();
  // A std::vector<bool> packs its bits and has no bool objects to point at, so the element type is
  // what tells it apart from other vectors.
  EXPECT_EQ(traits.elementType, typeDescriptor<bool>());
}

TEST(OptionalTraitsTest, EmplaceResetAndHasValue) {
  using Optional = std::optional<std::string>;
  const auto& traits = traitsOf<OptionalTraits, Optional>();
  Optional optional = std::string("full");
  const OptionalRef ref(&optional, &traits);
  // Emplacing into a full optional replaces the old value with an empty string.
  ref.emplace();
  EXPECT_EQ(optional, std::string());
  EXPECT_TRUE(ref.hasValue());
  EXPECT_EQ(ref.value(), &*optional);
  // The second reset runs on an optional that is already empty and has to be harmless.
  ref.reset().reset();
  EXPECT_FALSE(ref.hasValue());
}

TEST(CollectionTraitsTest, InsertMovesAndElementsListsInIterationOrder) {
  using Names = std::set<std::string>;
  const auto& traits = traitsOf<CollectionTraits, Names>();
  Names names{"b", "a"};
  const CollectionRef ref(&names, &traits);
  const std::vector<const void*> elements = ref.elements();
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(*static_cast<const std::string*>(elements[0]), "a");
  std::string element = "c";
  // The element's type is erased, so the address must be that of a real std::string; a pointer to
  // characters would be misread.
  ref.insert(&element);
  EXPECT_EQ(ref.size(), 3u);
  ref.clear();
  EXPECT_EQ(ref.size(), 0u);
}

TEST(DescriptorOperationsTest, ConstructAndDestroyInRawStorage) {
  const TypeDescriptor* int64 = registered<std::int64_t>();
  alignas(std::int64_t) unsigned char storage[sizeof(std::int64_t)];
  // The pattern makes sure that the 0 expected below comes from construct and was not in the
  // storage already.
  std::fill(std::begin(storage), std::end(storage), 0xAB);
  int64->construct(storage);
  EXPECT_EQ(*std::launder(reinterpret_cast<std::int64_t*>(storage)), 0);
  int64->destroy(storage);

  const bindingtest::Crumb first;
  const TypeDescriptor* crumb = typeDescriptor<bindingtest::Crumb>();
  EXPECT_EQ(crumb->size, sizeof(bindingtest::Crumb));
  EXPECT_EQ(crumb->alignment, alignof(bindingtest::Crumb));
  alignas(bindingtest::Crumb) unsigned char record[sizeof(bindingtest::Crumb)];
  crumb->construct(record);
  EXPECT_EQ(std::launder(reinterpret_cast<bindingtest::Crumb*>(record))->level, "info");
  // The byte array runs no destructor for the record built in it, so it has to be destroyed by
  // hand.
  crumb->destroy(record);
}

// Needs a non-empty value, since the final state of the move source is told by empty(). That check
// asks for more than the standard, which leaves a moved-from string valid but unspecified.
template <typename T>
void expectAssignmentsKeepSelfAndMoveEmptiesOther(const T& filled) {
  const TypeDescriptor* type = registered<T>();
  T value = filled;
  type->copyAssign(&value, &value);
  EXPECT_EQ(value, filled);
  type->moveAssign(&value, &value);
  EXPECT_EQ(value, filled);
  T other = filled;
  T target;
  type->moveAssign(&target, &other);
  EXPECT_EQ(target, filled);
  EXPECT_TRUE(other.empty());
  T copyTarget;
  type->copyAssign(&copyTarget, &target);
  EXPECT_EQ(copyTarget, filled);
  EXPECT_EQ(target, filled);
}

TEST(DescriptorOperationsTest, AssigningToItselfChangesNothing) {
  {
    SCOPED_TRACE("string");
    // Forty characters exceed the inline buffer of the common string implementations, so heap
    // storage is involved.
    expectAssignmentsKeepSelfAndMoveEmptiesOther<std::string>(std::string(40, 'x'));
  }
  {
    SCOPED_TRACE("vector");
    expectAssignmentsKeepSelfAndMoveEmptiesOther<std::vector<std::string>>({"a", "b"});
  }
  {
    SCOPED_TRACE("map");
    expectAssignmentsKeepSelfAndMoveEmptiesOther<StringMap>({{"k", "v"}});
  }
  {
    SCOPED_TRACE("set");
    expectAssignmentsKeepSelfAndMoveEmptiesOther<std::set<std::string>>({"a"});
  }
}

TEST(DescriptorOperationsTest, MapOfRecordsMoveAndCopy) {
  const TypeDescriptor* type = registered<CrumbMap>();
  CrumbMap source;
  source["values"].resize(2);
  source["values"][1].message = "second";
  CrumbMap destination;
  destination["stale"].resize(1);
  type->copyAssign(&destination, &source);
  // The size is checked before indexing, because operator[] would add a missing key; one entry
  // means that "stale" is gone.
  ASSERT_EQ(destination.size(), 1u);
  EXPECT_EQ(destination["values"][1].message, "second");
  CrumbMap moved;
  type->moveAssign(&moved, &source);
  EXPECT_TRUE(source.empty());
  EXPECT_EQ(moved["values"].size(), 2u);
}

}  // namespace
