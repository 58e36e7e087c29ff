#pragma once
// Where reading JSON records its problems: each problem is a pair of the JSON
// path at which it was met and one of the fixed messages below. Reading never
// stops at a problem; the caller walks the collected errors afterwards.
//
// A caller makes one root context named after the operation, hands it to
// parseJson and fromJson, then looks at errors(). The readers make a child
// context for every member, element and map entry, and a scope context around
// every container, which keeps the container's errors apart until
// mergeIntoParent hands them on.
//
// Contexts point to their parents and to their own error sets, so they can be
// neither copied nor moved; a child or scope must not outlive its parent.
// Paths are composed only when something asks for them, at most once per
// context. Not thread-safe: one tree of contexts belongs to one thread.

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace quarvel::binding {

// Ordered by path, then message, bytes compared as unsigned; a pair is held once.
using ReadErrors = std::set<std::pair<std::string, std::string>>;

using PathSegment = std::function<std::string()>;

class ReadContext {
 public:
  struct Scope {};

  // A root: calls `name` once and takes its result as the path.
  explicit ReadContext(const std::function<std::string()>& name);
  // A child: its path is the parent's followed by the segment; its errors go
  // to the parent's set.
  ReadContext(PathSegment segment, ReadContext& parent);
  // A scope: a child with an error set of its own.
  ReadContext(Scope, PathSegment segment, ReadContext& parent);

  ReadContext(const ReadContext&) = delete;
  ReadContext& operator=(const ReadContext&) = delete;
  ReadContext(ReadContext&&) = delete;
  ReadContext& operator=(ReadContext&&) = delete;

  const std::string& path();
  void addError(const std::string& message);
  // Whether the set this context adds to holds anything, including errors
  // recorded earlier by other contexts sharing it.
  bool hasErrors() const;
  ReadErrors& errors();
  // For a scope: inserts its own errors into the parent's set.
  void mergeIntoParent();

 private:
  bool pathCached = false;
  std::string cachedPath;
  PathSegment segment;
  ReadContext* parent = nullptr;
  ReadErrors* errorSet = nullptr;
  ReadErrors ownErrors;
};

// Path segments. memberSegment and fieldSegment only refer to the name: the
// caller keeps it alive as long as the context that uses the segment.
PathSegment emptySegment();
PathSegment memberSegment(const std::string& name);  // "." + name
PathSegment fieldSegment(const std::string& name);   // "." + name
PathSegment indexSegment(std::size_t index);         // "[" + index + "]"
PathSegment collectionIndexSegment(std::size_t index);
PathSegment mapKeySegment(std::string key);          // "[" + key + "]", owns the key

// The messages the readers record; callers compare against these.
namespace readError {
extern const std::string unknownKey;                // "Unknown key"
extern const std::string fieldHasMultipleValues;    // "Field has multiple values"
extern const std::string invalidComponentEntryKey;  // "Invalid component entry key, expected string"
extern const std::string expectedObject;
extern const std::string expectedArray;
extern const std::string expectedBoolean;
extern const std::string expectedInteger;
extern const std::string expectedNonNegativeInteger;
extern const std::string valueOutOfRange;
extern const std::string expectedFloat;
extern const std::string expectedDouble;
extern const std::string expectedString;
extern const std::string expectedEnumName;
extern const std::string invalidEnumValue;
}  // namespace readError

}  // namespace quarvel::binding
