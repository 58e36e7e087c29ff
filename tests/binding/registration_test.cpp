/*
 * Checks what registration leaves behind in the type descriptors and in the field lists of record
 * types. A test either calls registerType directly or builds a record whose constructor registers
 * its members, then reads the result back through typeDescriptor or componentType. Descriptors are
 * shared by the whole process and nothing resets them between tests, so the checks on blank
 * descriptors use types that no other test here registers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binding/ComponentType.h"
#include "binding/KindTraits.h"
#include "binding/Registration.h"
#include "test_records.h"

namespace {

using namespace quarvel::binding;
using bindingtest::Crumb;
using bindingtest::Event;
using bindingtest::Reply;

// Keep this type out of other tests: a registration made earlier in the same process would fill
// the descriptor that the first test expects to find blank.
struct NeverRegistered {
  int x = 0;
};
struct OnlyInsideAVector {
  std::string a;
};

// The pointer is taken before registration and compared again after it, which shows that the
// descriptor is filled in place and that a pointer obtained early stays usable.
TEST(TypeDescriptorTest, IsEmptyUntilRegisteredAndKeepsItsAddress) {
  TypeDescriptor* first = typeDescriptor<NeverRegistered>();
  EXPECT_EQ(first, typeDescriptor<NeverRegistered>());
  // Plain is also the kind of a registered std::string, so the kind alone does not mark a blank
  // descriptor; the zero size does.
  EXPECT_EQ(first->kind, TypeKind::Plain);
  EXPECT_EQ(first->size, 0u);
  EXPECT_EQ(first->alignment, 0u);
  EXPECT_EQ(first->traits, nullptr);
  // The buffer has the size and alignment of the type, though nothing is built in it: calling an
  // empty std::function throws before any target runs.
  alignas(NeverRegistered) unsigned char storage[sizeof(NeverRegistered)];
  EXPECT_THROW(first->construct(storage), std::bad_function_call);

  registerType<NeverRegistered>();
  EXPECT_EQ(first, typeDescriptor<NeverRegistered>());
  EXPECT_EQ(first->kind, TypeKind::Component);
  EXPECT_EQ(first->size, sizeof(NeverRegistered));
  EXPECT_EQ(first->alignment, alignof(NeverRegistered));
}

TEST(TypeDescriptorTest, SecondRegistrationChangesNothing) {
  registerType<std::vector<OnlyInsideAVector>>();
  const TypeDescriptor* descriptor = typeDescriptor<std::vector<OnlyInsideAVector>>();
  // Comparing addresses rather than contents also catches a second call that builds equal traits
  // and swaps them in.
  const void* traits = descriptor->traits;
  registerType<std::vector<OnlyInsideAVector>>();
  EXPECT_EQ(descriptor->traits, traits);
  EXPECT_EQ(descriptor->kind, TypeKind::Array);
}

// The element's own descriptor keeps size 0 here, so code that walks the vector has to take the
// element size from ArrayTraits.
TEST(TypeDescriptorTest, SequenceRegistrationLeavesItsElementEmpty) {
  struct Element {
    int y = 0;
  };
  registerType<std::vector<Element>>();
  // static_cast checks nothing at run time. The kind of the descriptor tells which traits type is
  // the right one, ArrayTraits for a vector.
  const auto* traits =
      static_cast<const ArrayTraits*>(typeDescriptor<std::vector<Element>>()->traits);
  EXPECT_EQ(traits->elementType, typeDescriptor<Element>());
  EXPECT_EQ(traits->elementSize, sizeof(Element));
  EXPECT_EQ(typeDescriptor<Element>()->kind, TypeKind::Plain);
  EXPECT_EQ(typeDescriptor<Element>()->size, 0u);
}

TEST(TypeDescriptorTest, OptionalNamesItsValueType) {
  registerType<std::optional<std::string>>();
  const auto* traits = static_cast<const OptionalTraits*>(
      typeDescriptor<std::optional<std::string>>()->traits);
  ASSERT_NE(traits, nullptr);
  EXPECT_EQ(traits->valueType, typeDescriptor<std::string>());
}

TEST(TypeDescriptorTest, PrimitivesAreNeverRegistered) {
  registerType<int>();
  registerType<bool>();
  // double is reached only as an element type, int and bool directly; both routes must leave the
  // primitive's descriptor blank.
  registerType<std::vector<double>>();
  for (const TypeDescriptor* primitive :
       {typeDescriptor<int>(), typeDescriptor<bool>(), typeDescriptor<double>()}) {
    EXPECT_EQ(primitive->size, 0u);
    EXPECT_FALSE(primitive->construct);
  }
}

TEST(FieldRegistrationTest, FirstRecordRegistersFieldsInMemberOrder) {
  // The object is built only for its constructor, which registers the field.
  const Reply reply;
  const ComponentType* type = componentType<Reply>();
  ASSERT_EQ(type->fields.size(), 1u);
  EXPECT_EQ(type->fields[0].name, "id");
  EXPECT_EQ(type->fields[0].type, typeDescriptor<std::string>());
  EXPECT_EQ(type->fields[0].secondaryType, typeDescriptor<std::string>());
  EXPECT_EQ(type->fields[0].offset, 0u);
  // Unlike int or double, std::string gets its size filled in although its kind stays Plain.
  EXPECT_EQ(typeDescriptor<std::string>()->kind, TypeKind::Plain);
  EXPECT_EQ(typeDescriptor<std::string>()->size, sizeof(std::string));

  // The constructor runs again for each object, so the list must still hold one field afterwards.
  const Reply second;
  EXPECT_EQ(componentType<Reply>()->fields.size(), 1u);
}

TEST(FieldRegistrationTest, OffsetsAreMeasuredOnTheObject) {
  const Crumb crumb;
  const ComponentType* type = componentType<Crumb>();
  ASSERT_EQ(type->fields.size(), 3u);
  // Expected offsets are address differences within a real object, so padding and the library's
  // string size need no constants. With a 32-byte std::string they are 0, 32 and 40.
  const char* base = reinterpret_cast<const char*>(&crumb);
  EXPECT_EQ(type->fields[0].offset, reinterpret_cast<const char*>(&crumb.level) - base);
  EXPECT_EQ(type->fields[1].offset, reinterpret_cast<const char*>(&crumb.timestamp) - base);
  EXPECT_EQ(type->fields[2].offset, reinterpret_cast<const char*>(&crumb.message) - base);
  EXPECT_EQ(type->fields[1].type, typeDescriptor<std::int64_t>());
}

TEST(FieldRegistrationTest, FirstEventRegistersNestedRecordAndEveryContainer) {
  const Event event;
  const ComponentType* type = componentType<Event>();
  std::vector<std::string> names;
  for (const FieldDescriptor& field : type->fields) names.push_back(field.name);
  // The extra parentheses, here and around the map types below, stop the preprocessor from
  // splitting the macro arguments at commas inside braces and template arguments.
  EXPECT_EQ(names, (std::vector<std::string>{"release", "message", "tags", "breadcrumbs", "extra"}));
  // The nested record's fields are complete although no Crumb was built here.
  EXPECT_EQ(componentType<Crumb>()->fields.size(), 3u);
  EXPECT_EQ(typeDescriptor<Crumb>()->kind, TypeKind::Component);
  EXPECT_EQ(typeDescriptor<std::vector<Crumb>>()->kind, TypeKind::Array);
  EXPECT_EQ((typeDescriptor<std::map<std::string, std::vector<Crumb>>>()->kind), TypeKind::Map);
  EXPECT_EQ(typeDescriptor<std::vector<std::string>>()->kind, TypeKind::Array);
  EXPECT_EQ(typeDescriptor<std::vector<std::vector<std::string>>>()->kind, TypeKind::Array);
  EXPECT_EQ((typeDescriptor<std::map<std::string, std::string>>()->kind), TypeKind::Map);
  EXPECT_EQ(typeDescriptor<std::optional<std::string>>()->kind, TypeKind::Optional);
}

// The member pointer has a const std::string type, so const has to be dropped to arrive at the
// std::string descriptor.
struct WithConstMember {
  const std::string fixed = "x";
  WithConstMember() { registerFieldOnce<&WithConstMember::fixed>(this, "fixed"); }
};

TEST(FieldRegistrationTest, ConstMemberGetsTheDescriptorOfItsValueType) {
  const WithConstMember record;
  ASSERT_EQ(componentType<WithConstMember>()->fields.size(), 1u);
  EXPECT_EQ(componentType<WithConstMember>()->fields[0].type, typeDescriptor<std::string>());
}

TEST(FieldRegistrationTest, RecordNamesDropTheNamespace) {
  EXPECT_EQ(typeNameOf<Reply>(), "Reply");
  EXPECT_EQ(typeNameOf<bindingtest::Event>(), "Event");
  // typeNameOf above works from the type alone, but a descriptor's traits are null until
  // registration, so a Crumb is built before they are read.
  const Crumb crumb;
  const auto* info = static_cast<const ComponentInfo*>(typeDescriptor<Crumb>()->traits);
  EXPECT_EQ(info->typeName(), "Crumb");
  EXPECT_EQ(info->componentType, componentType<Crumb>());
}

}  // namespace
