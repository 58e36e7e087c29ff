#pragma once
// The payload records that a TypeDescriptor of kind Enum, Optional, Array, Map
// or Collection points to, and the handles through which the reader and the
// writer call them. Every operation takes the whole value (the optional, the
// vector, the map, ...) by untyped address and hands elements back by address;
// every stored function is stateless, so holding it costs no allocation.
//
// Error contract: a handle operation whose function was never filled throws
// std::bad_function_call; container growth and allocation failures throw the
// standard library's exceptions. Nothing else is reported.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "binding/ComponentType.h"
#include "binding/TypeDescriptor.h"

namespace quarvel::binding {

struct OptionalTraits {
  OptionalTraits(const TypeDescriptor* valueType, std::function<bool(const void*)> hasValue,
                 std::function<void*(void*)> value, std::function<void(void*)> reset,
                 std::function<void(void*)> emplace);

  std::function<bool(const void*)> hasValue;
  std::function<void*(void*)> value;  // unchecked: only for an optional that holds a value
  std::function<void(void*)> reset;
  std::function<void(void*)> emplace;  // destroys a held value, then holds a default one
  const TypeDescriptor* valueType;
};

// An ArrayTraits whose elementType is typeDescriptor<bool>() stands for
// std::vector<bool>: the reader and writer handle its bits themselves and call
// none of its functions.
struct ArrayTraits {
  const TypeDescriptor* elementType = nullptr;
  std::uint32_t elementSize = 0;
  std::function<unsigned(const void*)> size;
  std::function<void*(void*, unsigned)> elementAt;  // no bound check, no growth
  std::function<unsigned(void*)> emplaceBack;       // returns the new element's index
  std::function<void(void*, unsigned)> resize;
};

template <typename T>
void* elementAt(void* vector, unsigned index) {
  return static_cast<std::vector<T>*>(vector)->data() + index;
}

struct MapTraits {
  const TypeDescriptor* valueType = nullptr;
  std::uint32_t valueSize = 0;
  // Defined only for a key that is in the map.
  std::function<void*(void*, const std::string&)> find;
  // Adds a default value under a missing key; an existing entry keeps its value.
  std::function<void(void*, const std::string&)> insert;
  std::function<void(void*, const std::string&)> erase;
  std::function<std::vector<std::string>(const void*)> keys;  // ascending byte order
};

// A container without index access, emptied and refilled element by element.
struct CollectionTraits {
  const TypeDescriptor* elementType = nullptr;
  std::uint32_t elementSize = 0;  // not read by the binding
  std::function<unsigned(const void*)> size;
  std::function<std::vector<const void*>(const void*)> elements;  // iteration order
  std::function<void(void*)> clear;
  // Adds the element at the given address; may move from it. The caller still
  // destroys that element afterwards.
  std::function<void(void*, void*)> insert;
};

// The integer type among the eight that enumName recognises (signed char,
// unsigned char, short, unsigned short, int, unsigned int, std::int64_t,
// std::uint64_t) with the size and signedness of `Integer`. Plain char,
// wchar_t, char16_t, char32_t, bool, long and long long are distinct types
// whose descriptors enumName does not know, and which of them is std::int64_t
// differs between platforms (long on 64-bit Linux, long long on Windows).
template <typename Integer>
struct FixedWidthIntegerOf {
  static_assert(std::is_integral_v<Integer>, "an enumeration's underlying type is an integer");
  static_assert(sizeof(short) == 2 && sizeof(int) == 4, "short and int are 16 and 32 bits");
  static constexpr bool isSigned = std::is_signed_v<Integer>;
  using type = std::conditional_t<
      sizeof(Integer) == 1, std::conditional_t<isSigned, signed char, unsigned char>,
      std::conditional_t<
          sizeof(Integer) == 2, std::conditional_t<isSigned, short, unsigned short>,
          std::conditional_t<
              sizeof(Integer) == 4, std::conditional_t<isSigned, int, unsigned int>,
              std::conditional_t<sizeof(Integer) == 8,
                                 std::conditional_t<isSigned, std::int64_t, std::uint64_t>,
                                 void>>>>;
  static_assert(!std::is_void_v<type>, "no integer type of 8, 16, 32 or 64 bits fits");
};
template <typename Integer>
using FixedWidthInteger = typename FixedWidthIntegerOf<Integer>::type;

class EnumTraits {
 public:
  virtual ~EnumTraits() = default;
  virtual std::size_t valueCount() const = 0;
  // One of the eight descriptors that enumName recognises: for an enumeration
  // over U, typeDescriptor<FixedWidthInteger<U>>(). Any other descriptor makes
  // every value be written under the name of 0.
  virtual const TypeDescriptor* underlyingType() const = 0;
  virtual std::int64_t valueAt(std::size_t index) const = 0;
  // The name of a value; the writer writes whatever comes back, also for a
  // value that has no name.
  virtual std::string_view nameOf(std::int64_t value) const = 0;
  // Stores the value named `name` into the enumeration at `object`; false,
  // leaving it alone, when no value has that name.
  virtual bool parse(void* object, std::string_view name) const = 0;
};

// A handle on one value and its kind's payload. It owns neither.
struct TraitsRef {
  TraitsRef(void* object, const void* traits) : object(object), traits(traits) {}
  void* object;
  const void* traits;
};

struct OptionalRef : TraitsRef {
  using TraitsRef::TraitsRef;
  const OptionalTraits& record() const { return *static_cast<const OptionalTraits*>(traits); }
  bool hasValue() const { return record().hasValue(object); }
  void* value() const { return record().value(object); }
  const TypeDescriptor* valueType() const { return record().valueType; }
  void emplace() const { record().emplace(object); }
  OptionalRef reset() const {
    record().reset(object);
    return *this;
  }
};

struct ArrayRef : TraitsRef {
  using TraitsRef::TraitsRef;
  const ArrayTraits& record() const { return *static_cast<const ArrayTraits*>(traits); }
  unsigned size() const { return record().size(object); }
  void* elementAt(unsigned index) const { return record().elementAt(object, index); }
  void resize(unsigned count) const { record().resize(object, count); }
  const TypeDescriptor* elementType() const { return record().elementType; }
};

struct MapRef : TraitsRef {
  using TraitsRef::TraitsRef;
  const MapTraits& record() const { return *static_cast<const MapTraits*>(traits); }
  std::vector<std::string> keys() const { return record().keys(object); }
  void* find(const std::string& key) const { return record().find(object, key); }
  void insert(const std::string& key) const { record().insert(object, key); }
  void erase(const std::string& key) const { record().erase(object, key); }
  const TypeDescriptor* valueType() const { return record().valueType; }
};

struct CollectionRef : TraitsRef {
  using TraitsRef::TraitsRef;
  const CollectionTraits& record() const {
    return *static_cast<const CollectionTraits*>(traits);
  }
  unsigned size() const { return record().size(object); }
  std::vector<const void*> elements() const { return record().elements(object); }
  void clear() const { record().clear(object); }
  void insert(void* element) const { record().insert(object, element); }
  const TypeDescriptor* elementType() const { return record().elementType; }
};

struct ComponentRef : TraitsRef {
  using TraitsRef::TraitsRef;
  const ComponentInfo& record() const { return *static_cast<const ComponentInfo*>(traits); }
  const ComponentType* componentType() const { return record().componentType; }
  bool hasStringForm() const { return componentType()->fromString.has_value(); }
  void assignFromString(const std::string& text) const {
    (*componentType()->fromString)(object, text);
  }
};

struct EnumRef {
  EnumRef(void* object, const EnumTraits* traits)
      : object(object), traits(traits), underlying(traits->underlyingType()) {}
  bool parse(const std::string& name) const { return traits->parse(object, name); }

  void* object;
  const EnumTraits* traits;
  const TypeDescriptor* underlying;
};

// The name of the enumeration value at the handle's object. The stored integer
// is read by the underlying descriptor's identity among the eight fixed-width
// integer types; any other underlying type reads as 0.
std::string enumName(const EnumRef& enumeration);

}  // namespace quarvel::binding
