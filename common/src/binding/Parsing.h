#pragma once
// Parsing JSON text with jsoncpp's reader at its default settings, except that
// a key repeated within one object is an error.
//
// Error contract: never throws. A failed parse, the reader's nesting limit of
// 1000 levels included, is recorded in `context` at the context's own path
// with the reader's text as the message. The result is returned in every case;
// after a failure it holds whatever the reader had built (often null).

#include <cstddef>

#include <json/value.h>

#include "binding/ReadContext.h"

namespace quarvel::binding {

Json::Value parseJson(const char* text, std::size_t length, ReadContext& context);

}  // namespace quarvel::binding
