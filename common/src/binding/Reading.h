#pragma once
// Reading a parsed JSON value into a live program value of a described type.
//
// Error contract: bad input never throws and never stops the reading. Each
// mismatch is recorded in `context` under the JSON path of the value concerned
// (messages in ReadContext.h), and the reading goes on with the next member,
// element or entry. A value whose reading reports a problem keeps its previous
// content. Reading updates in place: whatever the JSON does not mention keeps
// its content, except that containers given an array (or a map given an
// object) end with exactly the JSON's elements or keys. Read hooks, string
// forms and enumeration traits are the type's own code; what they throw, and
// the standard library's allocation errors, reach the caller.
//
// The type must be registered (a record is, once one value of it was built);
// reading through an empty descriptor reads nothing and reports nothing.
// Takes no lock.

#include <json/value.h>

#include "binding/ReadContext.h"
#include "binding/TypeDescriptor.h"

namespace quarvel::binding {

void fromJson(const TypeDescriptor* type, void* object, const Json::Value& json,
              ReadContext& context);

template <typename T>
void fromJson(T& object, const Json::Value& json, ReadContext& context) {
  fromJson(typeDescriptor<T>(), &object, json, context);
}

}  // namespace quarvel::binding
