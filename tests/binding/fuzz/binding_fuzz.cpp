// libFuzzer target: arbitrary bytes are parsed, read into a record holding a
// field of every kind, and written back. Beyond the sanitizers it checks that
// what the binding writes reads back without errors and writes the same JSON
// again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <json/writer.h>

#include "binding/Parsing.h"
#include "binding/ReadContext.h"
#include "binding/Reading.h"
#include "binding/Registration.h"
#include "binding/Writing.h"
#include "../test_records.h"

namespace {

using namespace quarvel::binding;

struct Everything {
  bindingtest::Scalars scalars;
  bindingtest::Containers containers;
  bindingtest::Event event;
  std::vector<bindingtest::Containers> list;
  std::map<std::string, bindingtest::Scalars> table;
  std::optional<bindingtest::Event> maybeEvent;
  Everything() {
    registerFieldOnce<&Everything::scalars>(this, "s");
    registerFieldOnce<&Everything::containers>(this, "c");
    registerFieldOnce<&Everything::event>(this, "e");
    registerFieldOnce<&Everything::list>(this, "list");
    registerFieldOnce<&Everything::table>(this, "table");
    registerFieldOnce<&Everything::maybeEvent>(this, "maybe");
  }
};

std::string text(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["commentStyle"] = "None";
  return Json::writeString(builder, value);
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "binding_fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadContext root([] { return std::string("input"); });
  const Json::Value parsed = parseJson(reinterpret_cast<const char*>(data), size, root);

  Everything value;
  fromJson(value, parsed, root);
  for (const auto& [path, message] : root.errors()) {
    if (path.rfind("input", 0) != 0 || message.empty()) fail("malformed error", path + ": " + message);
  }
  const Json::Value written = toJson(value);

  Everything copy;
  ReadContext again([] { return std::string("again"); });
  fromJson(copy, written, again);
  if (again.hasErrors()) {
    const auto& first = *again.errors().begin();
    fail("written JSON does not read back cleanly", first.first + ": " + first.second + "\n" + text(written));
  }
  const Json::Value rewritten = toJson(copy);
  if (rewritten != written) fail("round trip changed the JSON", text(written) + "\n" + text(rewritten));
  return 0;
}
