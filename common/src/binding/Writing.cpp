#include "binding/Writing.h"

#include <cstdint>
#include <string>
#include <vector>

#include "binding/ComponentType.h"
#include "binding/KindTraits.h"
#include "binding/OtherIntegers.h"

namespace quarvel::binding {

namespace {

Json::Value writeValue(const void* object, const TypeDescriptor* type);

// The handles take a mutable address because the readers share them; the
// writer only ever calls their reading operations.
void* handleAddress(const void* object) { return const_cast<void*>(object); }

Json::Value writePrimitive(const void* object, const TypeDescriptor* type);

template <typename Integer>
Json::Value writeThroughTwin(const void* object) {
  using Twin = FixedWidthInteger<Integer>;
  const auto twin = static_cast<Twin>(*static_cast<const Integer*>(object));
  return writePrimitive(&twin, typeDescriptor<Twin>());
}

Json::Value writePrimitive(const void* object, const TypeDescriptor* type) {
  if (type == typeDescriptor<std::string>()) {
    return Json::Value(*static_cast<const std::string*>(object));
  }
  if (type == typeDescriptor<std::int64_t>()) {
    return Json::Value(static_cast<Json::Int64>(*static_cast<const std::int64_t*>(object)));
  }
  if (type == typeDescriptor<bool>()) return Json::Value(*static_cast<const bool*>(object));
  if (type == typeDescriptor<char>()) {
    return Json::Value(static_cast<Json::Int>(static_cast<signed char>(*static_cast<const char*>(object))));
  }
  if (type == typeDescriptor<signed char>()) {
    return Json::Value(static_cast<Json::Int>(*static_cast<const signed char*>(object)));
  }
  if (type == typeDescriptor<unsigned char>()) {
    return Json::Value(static_cast<Json::Int>(*static_cast<const unsigned char*>(object)));
  }
  if (type == typeDescriptor<short>()) {
    return Json::Value(static_cast<Json::Int>(*static_cast<const short*>(object)));
  }
  if (type == typeDescriptor<unsigned short>()) {
    return Json::Value(static_cast<Json::Int>(*static_cast<const unsigned short*>(object)));
  }
  if (type == typeDescriptor<int>()) {
    return Json::Value(static_cast<Json::Int>(*static_cast<const int*>(object)));
  }
  if (type == typeDescriptor<unsigned int>()) {
    return Json::Value(static_cast<Json::UInt>(*static_cast<const unsigned int*>(object)));
  }
  if (type == typeDescriptor<std::uint64_t>()) {
    return Json::Value(static_cast<Json::UInt64>(*static_cast<const std::uint64_t*>(object)));
  }
  if (type == typeDescriptor<float>()) {
    return Json::Value(static_cast<double>(*static_cast<const float*>(object)));
  }
  if (type == typeDescriptor<double>()) return Json::Value(*static_cast<const double*>(object));
  Json::Value written;
  detail::visitOtherInteger(type, [&](auto tag) {
    written = writeThroughTwin<typename decltype(tag)::type>(object);
  });
  return written;
}

Json::Value writeComponent(const void* object, const ComponentRef& component) {
  Json::Value result(Json::objectValue);
  // Fields of the type itself come first, then those of its bases. If a base repeats a name, its
  // non-null value replaces the one already written.
  for (const ComponentType* type = component.componentType(); type != nullptr;
       type = type->base) {
    for (const FieldDescriptor& field : type->fields) {
      Json::Value written =
          writeValue(static_cast<const char*>(object) + field.offset, field.type);
      // An unset optional therefore leaves no key at all, but a record without any written field
      // is still an empty object.
      if (!written.isNull()) result[field.name] = std::move(written);
    }
  }
  return result;
}

Json::Value writeArray(const ArrayRef& array) {
  Json::Value result(Json::arrayValue);
  const unsigned count = array.size();
  for (unsigned i = 0; i < count; ++i) {
    // Nulls are appended too: the optionals 1, unset, 3 give [1, null, 3].
    result.append(writeValue(array.elementAt(i), array.elementType()));
  }
  return result;
}

// std::vector<bool> packs its bits, so its elements have no address to hand to writeValue.
Json::Value writeBoolArray(const std::vector<bool>& bits) {
  Json::Value result(Json::arrayValue);
  for (const bool bit : bits) result.append(Json::Value(bit));
  return result;
}

Json::Value writeMap(const MapRef& map) {
  // Starts as null and becomes an object at the first key stored, so a map that is empty or holds
  // only unset optionals yields null, and an enclosing record omits it.
  Json::Value result;
  for (const std::string& key : map.keys()) {
    Json::Value written = writeValue(map.find(key), map.valueType());
    if (!written.isNull()) result[key] = std::move(written);
  }
  return result;
}

Json::Value writeCollection(const CollectionRef& collection) {
  Json::Value result(Json::arrayValue);
  const std::vector<const void*> elements = collection.elements();
  // Sizing the array first lets the loop assign by index; an empty collection stays an empty
  // array, not null.
  result.resize(collection.size());
  Json::ArrayIndex position = 0;
  for (const void* element : elements) {
    result[position++] = writeValue(element, collection.elementType());
  }
  return result;
}

Json::Value writeValue(const void* object, const TypeDescriptor* type) {
  switch (type->kind) {
    case TypeKind::Enum:
      return Json::Value(
          enumName(EnumRef(handleAddress(object), static_cast<const EnumTraits*>(type->traits))));
    case TypeKind::Optional: {
      const OptionalRef optional(handleAddress(object), type->traits);
      if (!optional.hasValue()) return Json::Value();
      // Nested optionals collapse: a set outer one around an unset inner one gives null, just like
      // an unset outer one.
      return writeValue(optional.value(), optional.valueType());
    }
    case TypeKind::Component:
      return writeComponent(object, ComponentRef(handleAddress(object), type->traits));
    case TypeKind::Array: {
      const ArrayRef array(handleAddress(object), type->traits);
      // Must be tested before writeArray, since the traits of a bool vector have no elementAt.
      if (array.elementType() == typeDescriptor<bool>()) {
        return writeBoolArray(*static_cast<const std::vector<bool>*>(object));
      }
      return writeArray(array);
    }
    case TypeKind::Map:
      return writeMap(MapRef(handleAddress(object), type->traits));
    case TypeKind::Collection:
      return writeCollection(CollectionRef(handleAddress(object), type->traits));
    case TypeKind::Plain:
    default:
      return writePrimitive(object, type);
  }
}

}  // namespace

// At the top level null is not dropped, so an unset optional or an empty map passed here comes
// back as null.
Json::Value toJson(const TypeDescriptor* type, const void* object) {
  return writeValue(object, type);
}

}  // namespace quarvel::binding
