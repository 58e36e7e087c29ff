/*
 * Builds and searches the field table of a bound type, and supplies the key ordering and the type
 * names. Registration appends a field with addField, may then set its alternate name, and calls
 * indexField, which files the field's position under its names. findField resolves a key through
 * that index, then through the base types.
 */
#include "binding/ComponentType.h"

#include <cstdlib>
#include <memory>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace quarvel::binding {

namespace {

// Folding only 'A'-'Z' on unsigned bytes: the C library's tolower on a
// negative char is undefined, and other bytes must never compare equal.
unsigned char foldAsciiCase(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

std::string demangledName(const std::type_info& type) {
#if defined(__GNUG__)
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status == 0 && demangled) return demangled.get();
#endif
  return type.name();
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view left,
                                     std::string_view right) const noexcept {
  const std::size_t common = left.size() < right.size() ? left.size() : right.size();
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char l = foldAsciiCase(left[i]);
    const unsigned char r = foldAsciiCase(right[i]);
    if (l != r) return l < r;
  }
  // When the common part matches, the shorter key sorts first: "ab" precedes "ABC", while "Id" and
  // "ID" are equivalent.
  return left.size() < right.size();
}

FieldDescriptor* ComponentType::addField(std::string_view name, const TypeDescriptor* type,
                                         const TypeDescriptor* secondaryType,
                                         std::uint32_t offset) {
  FieldDescriptor& field = fields.emplace_back();
  field.name = std::string(name);
  field.type = type;
  field.secondaryType = secondaryType;
  field.offset = offset;
  return &field;
}

FieldDescriptor* ComponentType::indexField(FieldDescriptor* field) {
  // This is the position of the last field added, whatever the argument, so indexing must happen
  // before the next addField.
  const auto position = static_cast<std::uint32_t>(fields.size() - 1);
  auto listFor = [this](const std::string& key) -> std::vector<FieldRef>& {
    auto found = fieldIndex.find(key);
    if (found == fieldIndex.end()) found = fieldIndex.emplace(key, std::vector<FieldRef>{}).first;
    return found->second;
  };
  std::vector<FieldRef>& own = listFor(field->name);
  // findField takes the front entry, so own names go first and alternate names last. If field 0
  // has the alternate name "key" and field 1 is named "key", the list is 1, 0 and field 1 wins.
  own.insert(own.begin(), FieldRef{position, 0, 0});
  if (!field->alternateName.empty()) {
    listFor(field->alternateName).push_back(FieldRef{position, 1, 0});
  }
  return field;
}

const FieldDescriptor* ComponentType::findField(std::string_view key) const {
  for (const ComponentType* type = this; type != nullptr; type = type->base) {
    const auto found = type->fieldIndex.find(key);
    if (found != type->fieldIndex.end() && !found->second.empty()) {
      // Positions count within the type whose index matched, so a derived type's field hides a
      // base field with the same key.
      return &type->fields[found->second.front().position];
    }
  }
  return nullptr;
}

namespace detail {

std::string unqualifiedTypeName(const std::type_info& type) {
  std::string name = demangledName(type);
  static constexpr std::string_view structWord = "struct ";
  for (auto at = name.find(structWord); at != std::string::npos; at = name.find(structWord)) {
    name.erase(at, structWord.size());
  }
  const auto lastColon = name.rfind(':');
  if (lastColon != std::string::npos) name.erase(0, lastColon + 1);
  return name;
}

}  // namespace detail

}  // namespace quarvel::binding
