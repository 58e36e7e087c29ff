#pragma once
// The integer types that the reader and the writer handle through their
// fixed-width twin (FixedWidthInteger): wchar_t, char16_t, char32_t, long,
// unsigned long, long long and unsigned long long. Each is a type of its own
// with a descriptor of its own, so a value is only ever accessed as its own
// type and converted to or from the twin by value.
//
// On every platform two of them are std::int64_t and std::uint64_t (long and
// unsigned long on 64-bit Linux, long long and unsigned long long on
// Windows); those are left out here and keep the fixed-width types' own
// handling. bool and plain char have rules of their own and are not listed.

#include <type_traits>

#include "binding/KindTraits.h"
#include "binding/TypeDescriptor.h"

namespace quarvel::binding::detail {

template <typename T>
struct TypeTag {
  using type = T;
};

template <typename... Types>
struct TypeList {
  template <typename T>
  static constexpr bool contains = (std::is_same_v<T, Types> || ...);
};

// The one list of these types; everything below is derived from it.
using OtherIntegerCandidates = TypeList<wchar_t, char16_t, char32_t, long, unsigned long,
                                        long long, unsigned long long>;

// FixedWidthInteger<T> refuses a non-integer T at compile time, so it is only
// asked about the listed types.
template <typename T, bool isListed = OtherIntegerCandidates::contains<T>>
struct IsOtherInteger : std::false_type {};
template <typename T>
struct IsOtherInteger<T, true> : std::bool_constant<!std::is_same_v<T, FixedWidthInteger<T>>> {};

template <typename T>
inline constexpr bool isOtherInteger = IsOtherInteger<T>::value;

template <typename Integer, typename Visit>
bool visitIfOtherIntegerTag(const TypeDescriptor* type, Visit& visit) {
  if constexpr (isOtherInteger<Integer>) {
    if (type != typeDescriptor<Integer>()) return false;
    visit(TypeTag<Integer>{});
    return true;
  } else {
    return false;
  }
}

template <typename Visit, typename... Candidates>
bool visitOtherIntegerAmong(TypeList<Candidates...>, const TypeDescriptor* type, Visit& visit) {
  return (visitIfOtherIntegerTag<Candidates>(type, visit) || ...);
}

// Calls visit(TypeTag<I>{}) for the other integer type I whose descriptor
// `type` is, and says whether there was one.
template <typename Visit>
bool visitOtherInteger(const TypeDescriptor* type, Visit&& visit) {
  return visitOtherIntegerAmong(OtherIntegerCandidates{}, type, visit);
}

}  // namespace quarvel::binding::detail
