// Stands in for the browser: registered as the handler of https links in the
// test prefix, it appends the words it was started with, one JSON line per
// start, to the file named by TIDEWELL_LINK_RECORD (default:
// links-opened.jsonl beside the exe).

#include "program_support.h"

using namespace tidewell::programs;

int wmain(int, wchar_t*[]) {
  Json::Value record;
  record["commandLine"] = toUtf8(GetCommandLineW());
  record["arguments"] = toJsonArray(systemSplitCommandLine(), 1);
  return appendLine(reportFile(L"TIDEWELL_LINK_RECORD", L"links-opened.jsonl"), toJsonLine(record)) ? 0 : 1;
}
