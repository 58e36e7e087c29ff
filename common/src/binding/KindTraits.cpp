/*
 * Finds the name of an enumeration value by trying eight integer types against the handle's
 * underlying descriptor, and assembles the optional payload from the functions moved into it.
 */
#include "binding/KindTraits.h"

#include <utility>

namespace quarvel::binding {

OptionalTraits::OptionalTraits(const TypeDescriptor* valueType,
                               std::function<bool(const void*)> hasValue,
                               std::function<void*(void*)> value,
                               std::function<void(void*)> reset,
                               std::function<void(void*)> emplace)
    : hasValue(std::move(hasValue)),
      value(std::move(value)),
      reset(std::move(reset)),
      emplace(std::move(emplace)),
      valueType(valueType) {}

namespace {

template <typename Stored>
bool readIfStoredAs(const EnumRef& enumeration, std::int64_t& value) {
  // Descriptors are matched by address, and a mismatch leaves `value` untouched.
  if (enumeration.underlying != typeDescriptor<Stored>()) return false;
  // A std::uint64_t above 2^63 - 1 arrives negative: 2^64 - 1 becomes -1, and nameOf is asked for
  // that.
  value = static_cast<std::int64_t>(*static_cast<const Stored*>(enumeration.object));
  return true;
}

}  // namespace

std::string enumName(const EnumRef& enumeration) {
  std::int64_t value = 0;
  // The chain stops at the first match: unsigned char 200 fails the signed char test, then yields
  // 200.
  readIfStoredAs<signed char>(enumeration, value) ||
      readIfStoredAs<unsigned char>(enumeration, value) ||
      readIfStoredAs<short>(enumeration, value) ||
      readIfStoredAs<unsigned short>(enumeration, value) ||
      readIfStoredAs<int>(enumeration, value) ||
      readIfStoredAs<unsigned int>(enumeration, value) ||
      readIfStoredAs<std::int64_t>(enumeration, value) ||
      readIfStoredAs<std::uint64_t>(enumeration, value);
  return std::string(enumeration.traits->nameOf(value));
}

}  // namespace quarvel::binding
