// Sums up one run of scripts/demo for a reader: the log with its repeated
// retries folded, which build stands where, the words the restarted launcher
// received, each message box as it appeared, whether the reinstall link
// opened, and a closing verdict line. The summary goes to a file as UTF-8, so
// that the console's code page plays no part.
//
// Usage: demo_report LAUNCHER NEW_BUILD LOG LOG_AS_SHOWN RECORDS EXIT_CODE SUMMARY
//   LAUNCHER, NEW_BUILD  the two paths the updater was given
//   LOG                  the updater's log file; LOG_AS_SHOWN is its name for
//                        the reader (the Unix path)
//   RECORDS              the folder of launcher-starts.jsonl, links-opened.jsonl
//                        and message-boxes.json
//   EXIT_CODE            the updater's exit code as the shell saw it
// Run it after the updater has ended: it first waits for the programs that
// the updater started to end, so that their records are complete.

#include "filesystem/windows_prelude.h"

#include "harness/run_summary.h"
#include "harness/test_programs.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

using namespace tidewell::test;

namespace {

std::string buildDescription(const std::wstring& file) {
  const std::string build = buildAt(file);
  if (build == "<missing>") return "nothing";
  if (build.empty()) return "an untagged file";
  if (build == "<folder>") return "a folder";
  return "build " + build;
}

// Words one to a line, numbered, so that spaces inside a word show.
void listWords(std::ostream& out, const Json::Value& words) {
  unsigned number = 0;
  for (const Json::Value& word : words) {
    const std::string text = word.asString();
    out << "  " << ++number << ". " << (text.empty() ? "(an empty word)" : text) << "\n";
  }
}

std::string boxText(const Json::Value& text) {
  if (text.isString()) return text.asString();
  std::string joined;
  for (const Json::Value& part : text) joined += (joined.empty() ? "" : "\n") + part.asString();
  return joined;
}

int writeSummary(wchar_t* argv[]) {
  const std::wstring launcher = argv[1];
  const std::wstring newBuild = argv[2];
  const std::wstring log = argv[3];
  const std::string logAsShown = toUtf8(argv[4]);
  const std::wstring records = std::wstring(argv[5]) + L"\\";
  const std::string exitCode = toUtf8(argv[6]);
  const std::wstring summaryFile = argv[7];

  // What the updater started exists by the time it ended; once it is gone,
  // its records are complete.
  const bool launcherEnded = waitUntilNoProcessRuns(launcher, 30000);
  const bool linkRecorderEnded = waitUntilNoProcessRuns(testProgram(L"link_recorder"), 30000);

  const std::vector<std::string> logLines = linesOf(readSharedFile(log));
  const std::optional<LoggedUpdate> update = resultInLog(logLines);
  const bool unrecoverable = update && update->result == UpdateResult::COMPLETE_FAILURE;
  bool simulated = false;
  bool simulationMatched = false;
  for (const std::string& line : logLines) {
    simulated = simulated || line.find("] Simulating update run...") != std::string::npos;
    simulationMatched = simulationMatched ||
                        line.find("] Simulation successful, result matched the expected result.") != std::string::npos;
  }

  std::ostringstream out;
  out << "== Log, shortened (in full: " << logAsShown << ")\n";
  if (logLines.empty()) out << "(no log)\n";
  for (const std::string& line : foldRetryRuns(logLines)) out << line << "\n";

  out << "\n== Files" << (simulated ? " (a simulation: nothing was moved)" : "") << "\n"
      << "launcher's path:  " << buildDescription(launcher) << "\n"
      << "new build's path: " << buildDescription(newBuild) << "\n"
      << "backup:           " << buildDescription(launcher + L".backup") << "\n";

  out << "\n== Launcher started again by the updater\n";
  std::vector<Json::Value> restarts;
  for (const Json::Value& start : readJsonLines(records + L"launcher-starts.jsonl"))
    if (start["holdsMutexMs"].asUInt() == 0) restarts.push_back(start);
  if (restarts.empty()) {
    if (unrecoverable) {
      out << "not started: an unrecoverable update opens the reinstall link instead\n";
    } else {
      out << (simulated ? "not started: a simulation only logs the start\n" : "not started\n");
    }
  }
  for (const Json::Value& start : restarts) {
    const Json::Value& words = start["arguments"];
    out << "build " << start["build"].asString() << ", with " << words.size()
        << (words.size() == 1 ? " word" : " words") << (words.empty() ? "\n" : ":\n");
    listWords(out, words);
    if (start["runtimeArguments"] != words) {
      out << "  but its C run-time read them as:\n";
      listWords(out, start["runtimeArguments"]);
    }
  }
  if (!launcherEnded) out << "(the launcher was still running after 30 s; its record may be missing)\n";

  out << "\n== Message boxes\n";
  Json::Value boxes(Json::arrayValue);
  try {
    boxes = readJsonFile(records + L"message-boxes.json");
    if (boxes.empty()) out << "no message box\n";
  } catch (const std::exception&) {
    out << "unknown: the watcher left no record of them\n";
  }
  for (const Json::Value& box : boxes) {
    out << "\"" << box["title"].asString() << "\", with the buttons";
    for (const Json::Value& button : box["buttons"]) out << " [" << button.asString() << "]";
    out << ":\n";
    for (const std::string& line : linesOf(boxText(box["text"]))) out << "  | " << line << "\n";
  }

  out << "\n== Reinstall link\n";
  const std::vector<Json::Value> links = readJsonLines(records + L"links-opened.jsonl");
  if (links.empty()) out << "not opened\n";
  for (const Json::Value& link : links) {
    const Json::Value& words = link["arguments"];
    out << "opened in the browser: " << (words.empty() ? std::string("(no address)") : words[0].asString()) << "\n";
  }
  if (!linkRecorderEnded) out << "(the browser was still running after 30 s; its record may be missing)\n";

  std::string verdict;
  if (!update) {
    verdict = "the log names no result";
  } else {
    verdict = describeResult(*update);
    if (simulated) {
      verdict = std::string("a simulation, nothing was moved for real; it ended ") +
                (simulationMatched ? "as asked: " : "NOT as asked: ") + verdict;
    }
    if (!restarts.empty()) {
      verdict += "; the launcher was started again (build " + restarts.back()["build"].asString() + ")";
    } else if (!unrecoverable) {
      verdict += simulated ? "; the launcher's start was only logged" : "; but the launcher was NOT started again";
    }
    if (!links.empty()) {
      verdict += "; the reinstall link opened";
    } else if (unrecoverable) {
      verdict += "; the reinstall link did not open";
    }
  }
  verdict += "; exit code " + exitCode;
  // Wine hands the exit code on modulo 256.
  if (exitCode == "255") verdict += " (the updater's -1: fewer than two paths)";
  out << "\n== Verdict: " << verdict << "\n";

  const std::string summary = out.str();
  HANDLE file =
      CreateFileW(summaryFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL wrote = WriteFile(file, summary.data(), static_cast<DWORD>(summary.size()), &written, nullptr);
  CloseHandle(file);
  return wrote && written == summary.size() ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 8) return 2;
  try {
    return writeSummary(argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "demo_report: %s\n", error.what());
    return 1;
  }
}
