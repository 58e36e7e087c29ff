#pragma once
// Writing a program value of a described type into a Json::Value.
//
// Never fails because of the data. Absence is null: an empty optional, a map
// without any non-null value and an unregistered plain type write null, and a
// component or map leaves null members out. Vectors and collections always
// write an array, an empty one included. Takes no lock and changes nothing.

#include <json/value.h>

#include "binding/TypeDescriptor.h"

namespace quarvel::binding {

Json::Value toJson(const TypeDescriptor* type, const void* object);

template <typename T>
Json::Value toJson(const T& object) {
  return toJson(typeDescriptor<T>(), &object);
}

}  // namespace quarvel::binding
