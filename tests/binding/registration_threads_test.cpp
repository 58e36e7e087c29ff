// Only this case may run in this exe: it needs a process in which no record
// has been built yet.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "binding/Registration.h"

namespace {

using namespace quarvel::binding;

// Leaf is reached in two ways, through its own constructor and as an element type inside Root, and
// must end up with the same four fields in either case.
struct Leaf {
  std::string a, b, c;
  std::int64_t d = 0;
  Leaf() {
    registerFieldOnce<&Leaf::a>(this, "a");
    registerFieldOnce<&Leaf::b>(this, "b");
    registerFieldOnce<&Leaf::c>(this, "c");
    registerFieldOnce<&Leaf::d>(this, "d");
  }
};

struct Root {
  std::string first;
  std::optional<std::string> second;
  // This member and sixth both lead to Leaf, so registering a single Root meets the nested record
  // twice.
  std::map<std::string, std::vector<Leaf>> third;
  std::vector<std::vector<std::string>> fourth;
  std::int64_t fifth = 0;
  std::vector<Leaf> sixth;
  Root() {
    registerFieldOnce<&Root::first>(this, "first");
    registerFieldOnce<&Root::second>(this, "second");
    registerFieldOnce<&Root::third>(this, "third");
    registerFieldOnce<&Root::fourth>(this, "fourth");
    registerFieldOnce<&Root::fifth>(this, "fifth");
    registerFieldOnce<&Root::sixth>(this, "sixth");
  }
};

std::vector<std::string> fieldNames(const ComponentType* type) {
  std::vector<std::string> names;
  for (const FieldDescriptor& field : type->fields) names.push_back(field.name);
  return names;
}

TEST(RegistrationThreadsTest, ThreadsBuildingTheFirstRecordsRegisterEachFieldOnceInOrder) {
  ASSERT_TRUE(componentType<Root>()->fields.empty()) << "this exe must build no record before";
  constexpr int threadCount = 8;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    // t is captured by value because the loop goes on changing it; ready is shared by reference.
    threads.emplace_back([&ready, t] {
      // Each thread counts itself in and waits for all eight, so the constructors start close
      // together. Without this the first thread could finish registering before the last one
      // exists.
      ready.fetch_add(1);
      while (ready.load() < threadCount) std::this_thread::yield();
      // Half start from the nested record, half from the outer one.
      if (t % 2 == 0) {
        const Leaf leaf;
      }
      const Root root;
    });
  }
  // Joining first means the field lists are read with no writer left, and keeps ready alive for as
  // long as a thread uses it.
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(fieldNames(componentType<Root>()),
            (std::vector<std::string>{"first", "second", "third", "fourth", "fifth", "sixth"}));
  EXPECT_EQ(fieldNames(componentType<Leaf>()), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Six keys alone would not rule out a field indexed twice under one name, so the length of each
  // entry is checked as well.
  EXPECT_EQ(componentType<Root>()->fieldIndex.size(), 6u);
  for (const auto& [name, refs] : componentType<Root>()->fieldIndex) {
    EXPECT_EQ(refs.size(), 1u) << name;
  }
  EXPECT_EQ(typeDescriptor<Leaf>()->kind, TypeKind::Component);
  EXPECT_EQ(typeDescriptor<std::vector<Leaf>>()->kind, TypeKind::Array);
  EXPECT_EQ((typeDescriptor<std::map<std::string, std::vector<Leaf>>>()->kind), TypeKind::Map);
}

}  // namespace
