/*
 * Checks how JSON keys find record fields: first the case-folding comparison that orders the
 * index, then the lookup built on it. One lookup test uses a registered record; the others
 * assemble a ComponentType by hand with addField followed by indexField, using made-up offsets to
 * tell the fields apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "binding/ComponentType.h"
#include "binding/Registration.h"
#include "test_records.h"

namespace {

using namespace quarvel::binding;

TEST(CaseInsensitiveLessTest, FoldsOnlyAsciiLetters) {
  const CaseInsensitiveLess less;
  struct Row {
    std::string_view left, right;
    bool leftLess, rightLess;
  };
  // Each pair is compared in both directions; false both ways means the two names count as the
  // same key. The last row needs bytes compared as unsigned: 0xFF is 255 and sorts after 'z',
  // while as a signed char it would be -1 and sort before it.
  const Row rows[] = {
      {"id", "ID", false, false},
      {"Id", "iD", false, false},
      {"i", "id", true, false},
      {"", "a", true, false},
      {"a", "B", true, false},   // folded 'a' < 'b' although 'B' < 'a' in bytes
      {"[", "a", true, false},   // '[' (0x5B) is not folded onto '{'
      {"\xC3\x89", "\xC3\xA9", true, false},  // bytes above 127 stay as they are
      {"\xFF", "z", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.left) + " vs " + std::string(row.right));
    EXPECT_EQ(less(row.left, row.right), row.leftLess);
    EXPECT_EQ(less(row.right, row.left), row.rightLess);
  }
}

TEST(FieldLookupTest, FindsTheFieldUnderAnyCaseOfItsName) {
  const bindingtest::Reply reply;
  const ComponentType* type = componentType<bindingtest::Reply>();
  for (const char* key : {"id", "ID", "Id", "iD"}) {
    SCOPED_TRACE(key);
    ASSERT_NE(type->findField(key), nullptr);
    EXPECT_EQ(type->findField(key)->name, "id");
  }
  // A key must match in full: "i" is only a prefix of "id", and "idx" only starts with it.
  for (const char* key : {"i", "idx", "", "d"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(type->findField(key), nullptr);
  }
}

// Built by hand: the index rules do not depend on how a record registers.
TEST(FieldLookupTest, FieldsEqualAfterFoldingShareOneEntryAndTheLaterWins) {
  ComponentType type;
  type.indexField(type.addField("name", nullptr, nullptr, 0));
  type.indexField(type.addField("NAME", nullptr, nullptr, 8));
  // The entry keeps the spelling that created it, "name", while both spellings now lead to the
  // field at offset 8.
  ASSERT_EQ(type.fieldIndex.size(), 1u);
  EXPECT_EQ(type.fieldIndex.begin()->first, "name");
  EXPECT_EQ(type.findField("name")->offset, 8u);
  EXPECT_EQ(type.findField("NAME")->offset, 8u);
}

TEST(FieldLookupTest, OwnNameBeatsAnotherFieldsAlternateName) {
  ComponentType type;
  FieldDescriptor* first = type.addField("first", nullptr, nullptr, 0);
  // Set before indexField, so that the alternate name is indexed along with the field's own.
  first->alternateName = "second";
  type.indexField(first);
  type.indexField(type.addField("second", nullptr, nullptr, 4));
  FieldDescriptor* third = type.addField("third", nullptr, nullptr, 8);
  third->alternateName = "other";
  type.indexField(third);
  FieldDescriptor* fourth = type.addField("fourth", nullptr, nullptr, 12);
  fourth->alternateName = "OTHER";
  type.indexField(fourth);

  EXPECT_EQ(type.findField("second")->name, "second");
  EXPECT_EQ(type.findField("first")->name, "first");
  // Among alternate names alone, the first registered wins.
  EXPECT_EQ(type.findField("other")->name, "third");
  // The list under "second" is ordered by preference, not by registration. The field at position 1
  // comes first because the key is its own name (nameKind 0); the field at position 0, registered
  // earlier, follows because the key is only its alternate name (nameKind 1).
  const auto& list = type.fieldIndex.find("second")->second;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].position, 1u);
  EXPECT_EQ(list[0].nameKind, 0u);
  EXPECT_EQ(list[1].position, 0u);
  EXPECT_EQ(list[1].nameKind, 1u);
}

TEST(FieldLookupTest, KeyMissingHereIsLookedUpInTheBase) {
  ComponentType base;
  base.indexField(base.addField("inherited", nullptr, nullptr, 0));
  ComponentType derived;
  derived.indexField(derived.addField("own", nullptr, nullptr, 16));
  derived.base = &base;
  EXPECT_EQ(derived.findField("own")->offset, 16u);
  // Compares addresses, so the result must be the base's own descriptor and not a copy; case is
  // folded in the base as well.
  EXPECT_EQ(derived.findField("INHERITED"), &base.fields[0]);
  EXPECT_EQ(derived.findField("neither"), nullptr);
}

}  // namespace
