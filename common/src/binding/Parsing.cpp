#include "binding/Parsing.h"

#include <exception>
#include <memory>
#include <string>

#include <json/reader.h>

namespace quarvel::binding {

Json::Value parseJson(const char* text, std::size_t length, ReadContext& context) {
  Json::Value result;
  std::string errorText;
  bool parsed = false;
  try {
    Json::CharReaderBuilder builder;
    builder["rejectDupKeys"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    parsed = reader->parse(text, text + length, &result, &errorText);
  } catch (const std::exception& failure) {
    // jsoncpp throws instead of failing when the nesting limit is exceeded
    // ("Exceeded stackLimit in readValue()."); callers rely on never seeing it.
    errorText = failure.what();
    parsed = false;
  }
  if (!parsed) context.addError(errorText);
  return result;
}

}  // namespace quarvel::binding
