/*
 * Builds JSON paths on demand by walking up the chain of contexts, and files each message under
 * its full path in the set the context points to. A child borrows its parent's set while a root or
 * scope points to its own, so a scope's errors reach the parent only through mergeIntoParent.
 * Segments are closures that run when path() first needs them.
 */
#include "binding/ReadContext.h"

namespace quarvel::binding {

namespace readError {
const std::string unknownKey = "Unknown key";
const std::string fieldHasMultipleValues = "Field has multiple values";
const std::string invalidComponentEntryKey = "Invalid component entry key, expected string";
const std::string expectedObject = "Expected object";
const std::string expectedArray = "Expected array";
const std::string expectedBoolean = "Expected boolean value";
const std::string expectedInteger = "Expected integer";
const std::string expectedNonNegativeInteger = "Expected non-negative integer";
const std::string valueOutOfRange = "Value out of range";
const std::string expectedFloat = "Expected floating-point number";
const std::string expectedDouble = "Expected double-precision floating-point number";
const std::string expectedString = "Expected string value";
const std::string expectedEnumName = "Expected enum name";
const std::string invalidEnumValue = "Invalid enum value";
}  // namespace readError

// Marking the path as cached keeps path() away from the null parent and the empty segment.
ReadContext::ReadContext(const std::function<std::string()>& name)
    : pathCached(true), cachedPath(name()), errorSet(&ownErrors) {}

ReadContext::ReadContext(PathSegment segment, ReadContext& parent)
    : segment(std::move(segment)), parent(&parent), errorSet(parent.errorSet) {}

ReadContext::ReadContext(Scope, PathSegment segment, ReadContext& parent)
    : segment(std::move(segment)), parent(&parent), errorSet(&ownErrors) {}

const std::string& ReadContext::path() {
  if (!pathCached) {
    std::string own = segment();
    // The recursion caches ancestors too, so siblings reuse the prefix: "root" with ".items" and
    // "[2]" gives "root.items[2]".
    cachedPath = parent->path() + own;
    pathCached = true;
  }
  return cachedPath;
}

void ReadContext::addError(const std::string& message) {
  errorSet->emplace(path(), message);
}

bool ReadContext::hasErrors() const { return !errorSet->empty(); }

ReadErrors& ReadContext::errors() { return *errorSet; }

void ReadContext::mergeIntoParent() {
  // Paths are already complete, so the pairs are copied unchanged. A root has no parent and must
  // not call this.
  parent->errorSet->insert(ownErrors.begin(), ownErrors.end());
}

PathSegment emptySegment() {
  return [] { return std::string(); };
}

PathSegment memberSegment(const std::string& name) {
  // Holding a pointer avoids copying the name for a path that may not be requested.
  const std::string* referenced = &name;
  return [referenced] { return "." + *referenced; };
}

PathSegment fieldSegment(const std::string& name) {
  const std::string* referenced = &name;
  return [referenced] { return "." + *referenced; };
}

PathSegment indexSegment(std::size_t index) {
  return [index] { return "[" + std::to_string(index) + "]"; };
}

PathSegment collectionIndexSegment(std::size_t index) {
  return [index] { return "[" + std::to_string(index) + "]"; };
}

PathSegment mapKeySegment(std::string key) {
  return [key = std::move(key)] { return "[" + key + "]"; };
}

}  // namespace quarvel::binding
