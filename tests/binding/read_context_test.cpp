/*
 * Checks how a chain of ReadContexts composes paths and where errors end up. A context takes a
 * callable for its own segment and a parent, and its path is the parent's path followed by that
 * segment. Errors go to a set shared with the root, except beneath a Scope, which holds them until
 * mergeIntoParent.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "binding/ReadContext.h"
#include "binding_test_support.h"

namespace {

using namespace quarvel::binding;
using bindingtest::ErrorList;

TEST(ReadContextTest, RootNameIsComputedOnceAndIsTheRootsPath) {
  int calls = 0;
  ReadContext root([&calls] {
    ++calls;
    return std::string("N");
  });
  // The same message at the same path counts once, and the name is kept after its first use.
  root.addError("first");
  root.addError("first");
  EXPECT_EQ(root.path(), "N");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bindingtest::errorList(root), (ErrorList{{"N", "first"}}));
}

TEST(ReadContextTest, ChildPathsAreComposedLazilyAndOnce) {
  ReadContext root([] { return std::string("N"); });
  int segmentCalls = 0;
  ReadContext child(
      [&segmentCalls] {
        ++segmentCalls;
        return std::string(".k");
      },
      root);
  ReadContext grandChild(indexSegment(0), child);
  // Creating contexts builds no strings, so a read without errors need not pay for paths.
  EXPECT_EQ(segmentCalls, 0);
  grandChild.addError("a");
  child.addError("b");
  EXPECT_EQ(segmentCalls, 1);
  EXPECT_EQ(grandChild.path(), "N.k[0]");
}

TEST(ReadContextTest, ErrorsComeInPathThenMessageOrder) {
  ReadContext root([] { return std::string("N"); });
  const std::string b = "b", a = "a", k = "k", empty;
  ReadContext memberB(memberSegment(b), root);
  ReadContext memberA(memberSegment(a), root);
  ReadContext memberK(memberSegment(k), root);
  ReadContext element(indexSegment(0), memberK);
  ReadContext nested(memberSegment(std::string("m")), memberK);
  ReadContext emptyName(memberSegment(empty), root);
  // The key goes between the brackets unescaped, so "x.y]" gives N.k[x.y]].
  ReadContext mapEntry(mapKeySegment("x.y]"), memberK);
  memberB.addError("z");
  memberA.addError("z");
  element.addError("y");
  memberK.addError("y");
  memberK.addError("x");
  emptyName.addError("w");
  mapEntry.addError("v");
  EXPECT_EQ(bindingtest::errorList(root), (ErrorList{{"N.", "w"},
                                                     {"N.a", "z"},
                                                     {"N.b", "z"},
                                                     {"N.k", "x"},
                                                     {"N.k", "y"},
                                                     {"N.k[0]", "y"},
                                                     {"N.k[x.y]]", "v"}}));
}

TEST(ReadContextTest, ScopeKeepsItsErrorsUntilMerged) {
  ReadContext root([] { return std::string("N"); });
  const std::string k = "k";
  ReadContext member(memberSegment(k), root);
  // An empty segment leaves the path unchanged: element 3 reports at N.k[3], with no trace of the
  // scope.
  ReadContext scope(ReadContext::Scope{}, emptySegment(), member);
  ReadContext element(indexSegment(3), scope);
  element.addError("bad");
  EXPECT_EQ(scope.path(), "N.k");
  EXPECT_TRUE(scope.hasErrors());
  EXPECT_FALSE(member.hasErrors());
  EXPECT_FALSE(root.hasErrors());
  scope.mergeIntoParent();
  EXPECT_EQ(bindingtest::errorList(root), (ErrorList{{"N.k[3]", "bad"}}));
}

TEST(ReadContextTest, FreshChildSeesErrorsOfItsSiblings) {
  ReadContext root([] { return std::string("N"); });
  const std::string a = "a", b = "b";
  {
    // The block destroys the first context before the second exists, so its error must live on in
    // the shared set.
    ReadContext first(memberSegment(a), root);
    first.addError("bad");
  }
  ReadContext second(memberSegment(b), root);
  // The answer covers the shared set, not just what this context added.
  EXPECT_TRUE(second.hasErrors());
}

}  // namespace
