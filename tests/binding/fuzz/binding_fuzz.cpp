// libFuzzer target: arbitrary bytes are parsed, read into a record holding a
// field of every kind (floats, enumerations over every integer type that may
// underlie one, collections of primitives and of strings among them), and
// written back. Beyond the sanitizers it checks that what the binding writes
// parses again as the same JSON, reads back without errors and writes the
// same JSON again.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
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
  bindingtest::Codes codes;
  bindingtest::PrimitiveSets sets;
  std::vector<bindingtest::PrimitiveSets> setList;
  std::set<bindingtest::Code<char>> letters;
  std::set<std::set<int>> nestedSets;
  std::map<std::string, std::set<float>> floatSetTable;
  std::optional<float> maybeFloat;
  Everything() {
    registerFieldOnce<&Everything::scalars>(this, "s");
    registerFieldOnce<&Everything::containers>(this, "c");
    registerFieldOnce<&Everything::event>(this, "e");
    registerFieldOnce<&Everything::list>(this, "list");
    registerFieldOnce<&Everything::table>(this, "table");
    registerFieldOnce<&Everything::maybeEvent>(this, "maybe");
    registerFieldOnce<&Everything::codes>(this, "codes");
    registerFieldOnce<&Everything::sets>(this, "sets");
    registerFieldOnce<&Everything::setList>(this, "setList");
    registerFieldOnce<&Everything::letters>(this, "letters");
    registerFieldOnce<&Everything::nestedSets>(this, "nestedSets");
    registerFieldOnce<&Everything::floatSetTable>(this, "floatSetTable");
    registerFieldOnce<&Everything::maybeFloat>(this, "maybeFloat");
  }
};

// Strings are printed byte for byte: jsoncpp's default escaping reads bytes
// that are not UTF-8 as some other character (or U+FFFD), so two keys can
// print alike, which is the printer's loss, not the binding's.
std::string text(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["commentStyle"] = "None";
  builder["emitUTF8"] = true;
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

  // The round trip goes through the text, as a stored or posted value does,
  // and compares texts: jsoncpp tells a number written as unsigned from the
  // same number parsed back as signed.
  const std::string writtenText = text(written);
  ReadContext reparse([] { return std::string("reparse"); });
  const Json::Value reparsed = parseJson(writtenText.data(), writtenText.size(), reparse);
  if (reparse.hasErrors()) {
    const auto& first = *reparse.errors().begin();
    fail("written JSON does not parse", first.second + "\n" + writtenText);
  }

  Everything copy;
  ReadContext again([] { return std::string("again"); });
  fromJson(copy, reparsed, again);
  if (again.hasErrors()) {
    const auto& first = *again.errors().begin();
    fail("written JSON does not read back cleanly", first.first + ": " + first.second + "\n" + writtenText);
  }
  const std::string rewrittenText = text(toJson(copy));
  if (rewrittenText != writtenText) fail("round trip changed the JSON", writtenText + "\n" + rewrittenText);
  return 0;
}
