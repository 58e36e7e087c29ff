#pragma once
// Reading helpers shared by the binding tests.

#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "binding/Parsing.h"
#include "binding/ReadContext.h"
#include "binding/Reading.h"

namespace bindingtest {

using ErrorList = std::vector<std::pair<std::string, std::string>>;

inline ErrorList errorList(quarvel::binding::ReadContext& context) {
  return ErrorList(context.errors().begin(), context.errors().end());
}

inline Json::Value parsed(const std::string& text) {
  quarvel::binding::ReadContext root([] { return std::string("parse"); });
  Json::Value value = quarvel::binding::parseJson(text.data(), text.size(), root);
  if (root.hasErrors()) ADD_FAILURE() << "test input does not parse: " << text;
  return value;
}

// Reads `text` into `value` under a root named "N" and returns the errors in set order.
template <typename T>
ErrorList readText(T& value, const std::string& text) {
  quarvel::binding::ReadContext root([] { return std::string("N"); });
  quarvel::binding::fromJson(value, parsed(text), root);
  return errorList(root);
}

}  // namespace bindingtest
