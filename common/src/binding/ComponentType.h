#pragma once
// Structs bound to JSON objects ("components"): their fields, the index from
// JSON name to field that ignores ASCII letter case, and the payload that a
// component's TypeDescriptor points to.
//
// Error contract: nothing here validates its input. Empty names, names equal
// after case folding and alternate names equal to other fields' names are all
// accepted; lookups then resolve by the order rules of indexField.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include <json/value.h>

#include "binding/TypeDescriptor.h"

namespace quarvel::binding {

// Orders byte strings after folding 'A'-'Z' onto 'a'-'z'; no other byte is
// folded, whatever the locale. Two keys are equivalent exactly when they have
// the same length and equal bytes after folding.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view left, std::string_view right) const noexcept;
};

struct FieldDescriptor {
  std::string name;           // the JSON key, read and written
  std::string alternateName;  // a second key accepted when reading, or empty
  std::uint8_t flags = 0;     // free for customisers; the binding ignores it
  const TypeDescriptor* type = nullptr;
  const TypeDescriptor* secondaryType = nullptr;  // ignored by the binding
  std::uint32_t offset = 0;   // distance in bytes from the start of the struct
};

struct FieldRef {
  std::uint32_t position = 0;  // index into ComponentType::fields
  std::uint32_t nameKind = 0;  // 0: entered under its name, 1: its alternate name
  std::uint32_t reserved = 0;
};

struct ComponentType {
  std::vector<FieldDescriptor> fields;  // registration order, never reordered
  // A base struct whose fields belong to this one too, addressed from the same
  // object address (so the base part must lie at the start of the struct).
  const ComponentType* base = nullptr;
  // When set, a JSON string given for the component goes here instead of
  // being rejected.
  std::optional<std::function<void(void*, const std::string&)>> fromString;
  // Each is called with the component's JSON value before anything of it is read.
  std::vector<std::function<void(const Json::Value&)>> readHooks;
  std::map<std::string, std::vector<FieldRef>, CaseInsensitiveLess> fieldIndex;

  // Appends a field (empty alternate name, flags 0). The pointer stays valid
  // until the next field is added.
  FieldDescriptor* addField(std::string_view name, const TypeDescriptor* type,
                            const TypeDescriptor* secondaryType, std::uint32_t offset);

  // Enters the last field of `fields` (the one just added) into the index under
  // the given field's name, at the front of that name's list, and under its
  // alternate name, at the back. A list's first entry is the one a lookup
  // takes: an own name beats an alternate name, among own names the last
  // registered wins, among alternate names the first registered.
  FieldDescriptor* indexField(FieldDescriptor* field);

  // The field a JSON key reads into: this type's index first, then along the
  // chain of bases; null when no type in the chain knows the key.
  const FieldDescriptor* findField(std::string_view key) const;
};

struct ComponentInfo {
  ComponentType* componentType = nullptr;
  std::function<const std::string()> typeName;  // the struct's name without namespace
};

template <typename T>
ComponentType* componentType() {
  static ComponentType type;
  return &type;
}

namespace detail {
// The type's name as a reader would write it: demangled where the compiler
// mangles run-time names, with "struct " removed and the namespace dropped.
std::string unqualifiedTypeName(const std::type_info& type);
}  // namespace detail

template <typename T>
const std::string& typeNameOf() {
  static const std::string name = detail::unqualifiedTypeName(typeid(T));
  return name;
}

}  // namespace quarvel::binding
