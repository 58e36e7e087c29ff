#pragma once
// Registration of program types and record fields with the JSON binding.
//
// A record binds itself: its default constructor calls registerFieldOnce for
// each member, in member order, right after the member is initialised:
//
//   struct Reply {
//     std::string id;
//     Reply() { quarvel::binding::registerFieldOnce<&Reply::id>(this, "id"); }
//   };
//
// The first value of a record that is built registers the record's type, each
// field, each field's type and every record nested in them; later values only
// take and release one mutex per field. Until then the descriptors are empty,
// and reading or writing through an empty descriptor does nothing.
//
// Supported types: std::string and std::int64_t (plain), the primitive scalars
// (identity tags only, never registered), std::optional, std::vector,
// std::map with std::string keys, std::set (a collection), enumerations that
// specialise EnumBinding, and any other class type as a record. The primitive
// scalars are bool, float, double and every integer type but std::int64_t.
// bool is a JSON boolean and plain char has the range of signed char on every
// platform; long, long long, wchar_t, char16_t and char32_t are read and
// written as their fixed-width twin (FixedWidthInteger), so a long on Windows
// has the range and the error texts of int. An integer type with no twin,
// such as __int128, and a C array (use std::vector) are refused at compile
// time. Pointers are ignored: such a field is neither read nor written.
//
// Thread safety: any function here may be called from any thread at any time.
// Each type registers under its own mutex and each field under its own; a
// field's registration takes the type mutexes one at a time, and a nested
// record's field mutexes inside it. A record must therefore never contain
// itself, directly or through the elements of its fields.
//
// Error contract: nothing is validated. A failing mutex throws
// std::system_error and exhausted memory std::bad_alloc, both to the record's
// constructor; a type or field whose registration failed stays unregistered
// for the rest of the process, since its once-only flag was flipped first.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/ComponentType.h"
#include "binding/KindTraits.h"
#include "binding/OtherIntegers.h"
#include "binding/TypeDescriptor.h"

namespace quarvel::binding {

// An enumeration binds itself by specialising this with
//   static const EnumTraits& traits();
// returning an object that lives as long as the process (EnumNameTable helps).
template <typename E>
struct EnumBinding;

// Enumeration traits from a fixed table of (value, name) pairs. Names are
// matched exactly; a value without a name is written as the empty string.
template <typename E>
class EnumNameTable final : public EnumTraits {
 public:
  using Underlying = std::underlying_type_t<E>;

  EnumNameTable(std::initializer_list<std::pair<E, std::string_view>> entries)
      : entries_(entries) {}

  std::size_t valueCount() const override { return entries_.size(); }
  // Plain char, long, wchar_t and the like are named by their fixed-width
  // twin: the name lookup knows only those.
  const TypeDescriptor* underlyingType() const override {
    return typeDescriptor<FixedWidthInteger<Underlying>>();
  }
  std::int64_t valueAt(std::size_t index) const override {
    return static_cast<std::int64_t>(static_cast<Underlying>(entries_.at(index).first));
  }
  std::string_view nameOf(std::int64_t value) const override {
    for (const auto& [entry, name] : entries_) {
      if (static_cast<std::int64_t>(static_cast<Underlying>(entry)) == value) return name;
    }
    return {};
  }
  bool parse(void* object, std::string_view name) const override {
    for (const auto& [entry, entryName] : entries_) {
      if (entryName == name) {
        *static_cast<E*>(object) = entry;
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::pair<E, std::string_view>> entries_;
};

// Receives a new field before it is indexed; may set its alternate name or flags.
using FieldCustomiser = void (*)(FieldDescriptor&);
inline void keepFieldAsRegistered(FieldDescriptor&) {}

template <typename T>
void registerType();

namespace detail {

// Values that must stay alive until a field's nested registrations are done.
using KeepAlive = std::vector<std::shared_ptr<void>>;

// The four descriptor operations of T.
template <typename T>
void constructValue(void* at) {
  ::new (at) T();
}
template <typename T>
void destroyValue(void* at) {
  static_cast<T*>(at)->~T();
}
template <typename T>
void copyAssignValue(void* to, const void* from) {
  // Guarded: a container's assignment to itself may empty it first.
  if (to != from) *static_cast<T*>(to) = *static_cast<const T*>(from);
}
template <typename T>
void moveAssignValue(void* to, void* from) {
  // Guarded: libstdc++'s self-move of strings and containers loses the value.
  if (to != from) *static_cast<T*>(to) = std::move(*static_cast<T*>(from));
}

template <typename T>
void defineWithOperations(TypeKind kind, const void* traits) {
  std::function<void(void*, const void*)> copyAssign;
  std::function<void(void*, void*)> moveAssign;
  if constexpr (std::is_copy_assignable_v<T>) copyAssign = &copyAssignValue<T>;
  if constexpr (std::is_move_assignable_v<T>) moveAssign = &moveAssignValue<T>;
  defineType(typeDescriptor<T>(), &constructValue<T>, &destroyValue<T>, std::move(copyAssign),
             std::move(moveAssign), static_cast<std::uint32_t>(sizeof(T)),
             static_cast<std::uint32_t>(alignof(T)), kind, traits);
}

template <typename T>
inline constexpr bool isIdentityOnlyPrimitive =
    std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
    std::is_same_v<T, unsigned char> || std::is_same_v<T, short> ||
    std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned int> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double> || isOtherInteger<T>;

// Binding<T>::define fills T's descriptor (under T's registration mutex);
// Binding<T>::registerNested registers T and every type inside it, innermost
// first. The primary template covers records and types the binding ignores.
template <typename T, typename Enable = void>
struct Binding {
  // numeric_limits rather than is_integral: under -std=c++17 libstdc++ does
  // not count __int128 as integral, and it would be ignored like a pointer.
  static_assert(std::is_class_v<T> || !std::numeric_limits<T>::is_integer,
                "an integer type the binding reads and writes needs a fixed-width twin "
                "of 8, 16, 32 or 64 bits");
  static constexpr bool isRegistered = std::is_class_v<T>;

  static void define() {
    static ComponentInfo info{componentType<T>(), [] {
                                static const std::string name = typeNameOf<T>();
                                return name;
                              }};
    defineWithOperations<T>(TypeKind::Component, &info);
  }
  static void registerNested(KeepAlive& keepAlive) {
    if constexpr (isRegistered) {
      registerType<T>();
      // Building one value runs the record's constructor, which registers its fields.
      keepAlive.push_back(std::make_shared<T>());
    }
  }
};

template <typename T>
inline constexpr bool alwaysFalse = false;

// A C array has no operations of its own the descriptors could take (it can
// be neither assigned nor destroyed as one value), so such a field is refused
// here rather than deep inside the standard library. This specialisation also
// keeps an array from the primary template, whose integer check would ask
// std::numeric_limits about it.
template <typename T>
struct Binding<T, std::enable_if_t<std::is_array_v<T>>> {
  static_assert(alwaysFalse<T>, "a C array field cannot be bound to JSON: use std::vector");
  static constexpr bool isRegistered = false;
  static void define() {}
  static void registerNested(KeepAlive&) {}
};

template <typename T>
struct Binding<T, std::enable_if_t<isIdentityOnlyPrimitive<T>>> {
  static constexpr bool isRegistered = false;
  static void define() {}
  static void registerNested(KeepAlive&) {}
};

template <typename T>
struct Binding<T, std::enable_if_t<std::is_same_v<T, std::string> ||
                                   std::is_same_v<T, std::int64_t>>> {
  static constexpr bool isRegistered = true;
  static void define() { defineWithOperations<T>(TypeKind::Plain, nullptr); }
  static void registerNested(KeepAlive&) { registerType<T>(); }
};

template <typename E>
struct Binding<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool isRegistered = true;
  // Refuses, when the enumeration is registered, an underlying type that the
  // name lookup could only read as 0.
  static_assert(sizeof(FixedWidthInteger<std::underlying_type_t<E>>) == sizeof(E));
  static void define() { defineWithOperations<E>(TypeKind::Enum, &EnumBinding<E>::traits()); }
  static void registerNested(KeepAlive&) { registerType<E>(); }
};

template <typename V>
struct Binding<std::optional<V>> {
  static constexpr bool isRegistered = true;
  static void define() {
    using Optional = std::optional<V>;
    static const std::unique_ptr<OptionalTraits> traits = std::make_unique<OptionalTraits>(
        typeDescriptor<V>(),
        [](const void* o) { return static_cast<const Optional*>(o)->has_value(); },
        [](void* o) -> void* { return &**static_cast<Optional*>(o); },
        [](void* o) { static_cast<Optional*>(o)->reset(); },
        [](void* o) { static_cast<Optional*>(o)->emplace(); });
    defineWithOperations<Optional>(TypeKind::Optional, traits.get());
  }
  static void registerNested(KeepAlive& keepAlive) {
    Binding<V>::registerNested(keepAlive);
    registerType<std::optional<V>>();
  }
};

template <typename E>
struct Binding<std::vector<E>> {
  static constexpr bool isRegistered = true;
  static void define() {
    using Vector = std::vector<E>;
    static const ArrayTraits traits = [] {
      ArrayTraits t;
      t.elementType = typeDescriptor<E>();
      t.elementSize = static_cast<std::uint32_t>(sizeof(E));
      t.size = [](const void* v) {
        return static_cast<unsigned>(static_cast<const Vector*>(v)->size());
      };
      if constexpr (!std::is_same_v<E, bool>) t.elementAt = &elementAt<E>;
      t.emplaceBack = [](void* v) {
        auto& vector = *static_cast<Vector*>(v);
        const auto index = static_cast<unsigned>(vector.size());
        vector.emplace_back();
        return index;
      };
      t.resize = [](void* v, unsigned count) { static_cast<Vector*>(v)->resize(count); };
      return t;
    }();
    defineWithOperations<Vector>(TypeKind::Array, &traits);
  }
  static void registerNested(KeepAlive& keepAlive) {
    Binding<E>::registerNested(keepAlive);
    registerType<std::vector<E>>();
  }
};

template <typename V>
struct Binding<std::map<std::string, V>> {
  using Map = std::map<std::string, V>;
  static constexpr bool isRegistered = true;
  static void copyAssign(void* to, const void* from) {
    if (to == from) return;
    auto& destination = *static_cast<Map*>(to);
    destination.clear();
    destination = *static_cast<const Map*>(from);
  }
  static void moveAssign(void* to, void* from) {
    if (to == from) return;
    auto& destination = *static_cast<Map*>(to);
    destination.clear();
    destination.swap(*static_cast<Map*>(from));
  }
  static void define() {
    static const MapTraits traits = [] {
      MapTraits t;
      t.valueType = typeDescriptor<V>();
      t.valueSize = static_cast<std::uint32_t>(sizeof(V));
      t.find = [](void* m, const std::string& key) -> void* {
        auto& map = *static_cast<Map*>(m);
        const auto found = map.find(key);
        return found == map.end() ? nullptr : &found->second;
      };
      t.insert = [](void* m, const std::string& key) { static_cast<Map*>(m)->try_emplace(key); };
      t.erase = [](void* m, const std::string& key) { static_cast<Map*>(m)->erase(key); };
      t.keys = [](const void* m) {
        std::vector<std::string> keys;
        const auto& map = *static_cast<const Map*>(m);
        keys.reserve(map.size());
        for (const auto& entry : map) keys.push_back(entry.first);
        return keys;
      };
      return t;
    }();
    std::function<void(void*, const void*)> copy;
    std::function<void(void*, void*)> move;
    if constexpr (std::is_copy_assignable_v<Map>) copy = &copyAssign;
    move = &moveAssign;
    defineType(typeDescriptor<Map>(), &constructValue<Map>, &destroyValue<Map>, std::move(copy),
               std::move(move), static_cast<std::uint32_t>(sizeof(Map)),
               static_cast<std::uint32_t>(alignof(Map)), TypeKind::Map, &traits);
  }
  static void registerNested(KeepAlive& keepAlive) {
    Binding<V>::registerNested(keepAlive);
    registerType<Map>();
  }
};

template <typename E>
struct Binding<std::set<E>> {
  using Set = std::set<E>;
  static constexpr bool isRegistered = true;
  static void define() {
    static const CollectionTraits traits = [] {
      CollectionTraits t;
      t.elementType = typeDescriptor<E>();
      t.elementSize = static_cast<std::uint32_t>(sizeof(E));
      t.size = [](const void* s) {
        return static_cast<unsigned>(static_cast<const Set*>(s)->size());
      };
      t.elements = [](const void* s) {
        std::vector<const void*> addresses;
        for (const E& element : *static_cast<const Set*>(s)) addresses.push_back(&element);
        return addresses;
      };
      t.clear = [](void* s) { static_cast<Set*>(s)->clear(); };
      t.insert = [](void* s, void* element) {
        static_cast<Set*>(s)->insert(std::move(*static_cast<E*>(element)));
      };
      return t;
    }();
    defineWithOperations<Set>(TypeKind::Collection, &traits);
  }
  static void registerNested(KeepAlive& keepAlive) {
    Binding<E>::registerNested(keepAlive);
    registerType<Set>();
  }
};

template <typename Member>
struct MemberPointerTraits;
template <typename Class, typename Member>
struct MemberPointerTraits<Member Class::*> {
  using Owner = Class;
  using Value = std::remove_cv_t<Member>;
};

}  // namespace detail

// Registers T once per process; later calls take and release T's mutex only.
// Never registers the types inside T. The primitive scalars are never
// registered: their descriptors are identity tags.
template <typename T>
void registerType() {
  using Type = std::remove_cv_t<T>;
  if constexpr (detail::Binding<Type>::isRegistered) {
    static std::mutex registrationMutex;
    static bool pending = true;
    std::lock_guard<std::mutex> lock(registrationMutex);
    if (!pending) return;
    pending = false;
    detail::Binding<Type>::define();
  }
}

// Registers one field of Owner whose member has type T and lies `offset`
// bytes into the struct, then T and every type nested in it, innermost first.
template <typename Owner, typename T>
void registerField(std::uint32_t offset, std::string_view name,
                   FieldCustomiser customiser = &keepFieldAsRegistered) {
  using Value = std::remove_cv_t<T>;
  registerType<Owner>();
  ComponentType* owner = componentType<Owner>();
  FieldDescriptor* field = owner->addField(name, typeDescriptor<Value>(),
                                           typeDescriptor<Value>(), offset);
  customiser(*field);
  owner->indexField(field);
  detail::KeepAlive keepAlive;
  detail::Binding<Value>::registerNested(keepAlive);
}

// The once-only registration of the member `Member` of the record at `self`
// (the record's constructor passes `this`). The offset is measured on the
// object itself: records holding standard containers are not standard-layout,
// so offsetof is not reliable for them.
template <auto Member>
void registerFieldOnce(const typename detail::MemberPointerTraits<decltype(Member)>::Owner* self,
                       std::string_view name,
                       FieldCustomiser customiser = &keepFieldAsRegistered) {
  using Traits = detail::MemberPointerTraits<decltype(Member)>;
  static std::mutex fieldMutex;
  static bool done = false;
  std::lock_guard<std::mutex> lock(fieldMutex);
  if (done) return;
  done = true;
  const auto offset = static_cast<std::uint32_t>(
      reinterpret_cast<const char*>(&(self->*Member)) - reinterpret_cast<const char*>(self));
  registerField<typename Traits::Owner, typename Traits::Value>(offset, name, customiser);
}

}  // namespace quarvel::binding
