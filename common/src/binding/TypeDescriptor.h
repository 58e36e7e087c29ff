#pragma once
// Run-time description of one program type for the JSON binding. The readers
// and writers handle a value only through its address and its descriptor; the
// address of a type's descriptor is the type's whole identity.
//
// Error contract: nothing here checks its arguments or reports anything.
// Calling an operation of a descriptor that was never defined throws
// std::bad_function_call.

#include <cstdint>
#include <functional>

namespace quarvel::binding {

enum class TypeKind : std::uint32_t {
  Plain = 0,       // a scalar chosen by the descriptor's identity
  Enum = 1,        // traits: const EnumTraits*
  Optional = 2,    // traits: const OptionalTraits*
  Component = 3,   // traits: const ComponentInfo*
  Array = 4,       // traits: const ArrayTraits*
  Map = 5,         // traits: const MapTraits*
  Collection = 6,  // traits: const CollectionTraits*
};

struct TypeDescriptor {
  // Builds a value-initialised value in raw storage of `size` bytes.
  std::function<void(void*)> construct;
  std::function<void(void*)> destroy;
  // Both assignments leave a value assigned to itself unchanged.
  std::function<void(void*, const void*)> copyAssign;
  std::function<void(void*, void*)> moveAssign;
  TypeKind kind = TypeKind::Plain;
  const void* traits = nullptr;
  std::uint32_t size = 0;
  std::uint32_t alignment = 0;
};

// The process-wide descriptor of T: created empty (kind Plain, no operations,
// size 0) on the first call, filled at most once by registerType<T>() and
// otherwise never changed. Every call returns the same address.
template <typename T>
TypeDescriptor* typeDescriptor() {
  static TypeDescriptor descriptor;
  return &descriptor;
}

// Overwrites every member of `descriptor`. Takes no lock: its callers hold
// the type's registration mutex.
void defineType(TypeDescriptor* descriptor, std::function<void(void*)> construct,
                std::function<void(void*)> destroy,
                std::function<void(void*, const void*)> copyAssign,
                std::function<void(void*, void*)> moveAssign, std::uint32_t size,
                std::uint32_t alignment, TypeKind kind, const void* traits);

}  // namespace quarvel::binding
