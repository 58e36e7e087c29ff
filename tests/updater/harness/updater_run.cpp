#include "filesystem/windows_prelude.h"

#include "harness/updater_run.h"

#include <shlobj.h>

#include <algorithm>
#include <cstddef>
#include <regex>

namespace tidewell::test {

std::wstring UpdaterRunTest::savedLinkHandler_;
// Tells a handler with an empty command from none at all, and decides whether TearDownTestSuite
// writes one back.
bool UpdaterRunTest::linkHandlerSaved_ = false;

namespace {

// Where the shell looks up the program that opens https links.
const wchar_t linkHandlerKey[] = L"Software\\Classes\\https\\shell\\open\\command";

bool readLinkHandler(std::wstring& value) {
  wchar_t buffer[2048];
  // Counted in bytes, as the registry call expects. RegGetValueW makes sure the text ends with a
  // null, so the buffer can be assigned as a string below.
  DWORD size = sizeof buffer;
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, linkHandlerKey, nullptr, RRF_RT_REG_SZ, &type, buffer, &size) != ERROR_SUCCESS)
    return false;
  value = buffer;
  return true;
}

bool writeLinkHandler(const std::wstring& value) {
  HKEY key = nullptr;
  // Opens the key, or creates it with any missing parents.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, linkHandlerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // A null name means the key's default value. The size is in bytes and includes the terminating
  // null: two characters give (2 + 1) * 2 = 6.
  LONG status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// A member missing from the record arrives as JSON null, which iterates as empty and gives an
// empty list.
std::vector<std::string> toStrings(const Json::Value& array) {
  std::vector<std::string> strings;
  for (const Json::Value& item : array) strings.push_back(item.asString());
  return strings;
}

}  // namespace

// In a line whose header ends with "main.cpp(42)] Done", the file is "main.cpp", the line "42" and
// the text "Done". The text part uses [\s\S] because a dot would not match a stray CR. The record
// is left untouched when the line does not fit.
bool parseLogLine(const std::string& line, LogRecord& record) {
  static const std::regex form(
      R"(^\[([A-Za-z]+): (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{7}): ([^()]*)\((\d+)\)\] ([\s\S]*)$)");
  std::smatch match;
  if (!std::regex_match(line, match, form)) return false;
  record = {match[1], match[2], match[3], match[4], match[5]};
  return true;
}

std::vector<std::string> RunOutcome::texts(bool withLevel) const {
  std::vector<std::string> result;
  for (const LogRecord& record : records) result.push_back(withLevel ? record.level + ": " + record.text : record.text);
  return result;
}

size_t RunOutcome::count(const std::string& level, const std::string& text) const {
  size_t found = 0;
  // Each comparison adds 1 or 0; level and text must both match in full.
  for (const LogRecord& record : records) found += record.level == level && record.text == text;
  return found;
}

void UpdaterRunTest::SetUpTestSuite() {
  // Read before the next statement overwrites it, or the old handler would be lost.
  linkHandlerSaved_ = readLinkHandler(savedLinkHandler_);
  // The inner quotes keep a path with spaces in one piece, and the shell puts the link in place of
  // %1.
  ASSERT_TRUE(writeLinkHandler(L"\"" + testProgram(L"link_recorder") + L"\" \"%1\""))
      << "cannot register the link recorder";
}

void UpdaterRunTest::TearDownTestSuite() {
  if (linkHandlerSaved_) writeLinkHandler(savedLinkHandler_);
}

void UpdaterRunTest::SetUp() {
  TempFolderTest::SetUp();
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"Quarvel Games").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"downloads").c_str(), nullptr));
  writeLauncherBuild(currentFile(), "old build");
  writeLauncherBuild(newFile(), "new build");
  // Set before any program starts, because a child process gets a copy of the environment as it is
  // at that moment.
  SetEnvironmentVariableW(L"TIDEWELL_LAUNCHER_RECORD", inFolder(L"launcher-starts.jsonl").c_str());
  SetEnvironmentVariableW(L"TIDEWELL_LINK_RECORD", inFolder(L"links-opened.jsonl").c_str());
}

void UpdaterRunTest::TearDown() {
  helpers_.clear();  // ends any helper still running, so its files can go
  for (void* event : events_) CloseHandle(event);
  events_.clear();
  SetEnvironmentVariableW(L"TIDEWELL_LAUNCHER_RECORD", nullptr);
  SetEnvironmentVariableW(L"TIDEWELL_LINK_RECORD", nullptr);
  TempFolderTest::TearDown();
}

std::vector<std::wstring> UpdaterRunTest::updateWords(const std::vector<std::wstring>& extra) const {
  std::vector<std::wstring> words = {currentFile(), newFile(), L"--workdir", workDir()};
  words.insert(words.end(), extra.begin(), extra.end());
  return words;
}

RunOutcome UpdaterRunTest::runUpdater(const std::vector<std::wstring>& words, const std::wstring& log) {
  // An empty cut-off text lets the updater run to its end.
  return runUpdaterUntil(words, log, {});
}

RunOutcome UpdaterRunTest::runUpdaterCutOff(const std::vector<std::wstring>& words, const std::string& cutOffText) {
  return runUpdaterUntil(words, {}, cutOffText);
}

RunOutcome UpdaterRunTest::runUpdaterUntil(const std::vector<std::wstring>& words, const std::wstring& log,
                                           const std::string& cutOffText) {
  RunOutcome outcome;
  const std::wstring stopName = uniqueObjectName(L"tidewell-watcher-stop");
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stopName.c_str());
  const std::wstring report = inFolder(L"message-boxes.json");
  // A second before OK is pressed lets a helper that waits for the box's
  // record finish its step first, as a user would be slower still.
  ChildProcess watcher(testProgram(L"message_box_watcher"), {report, stopName, L"1000"});
  EXPECT_TRUE(watcher.started()) << "cannot start the message-box watcher";

  ChildProcess updater(updaterProgram, words);
  if (updater.started() && !cutOffText.empty()) {
    // Polled often enough to land within the second's pause that follows
    // most records.
    const ULONGLONG giveUp = GetTickCount64() + 400000;
    while (readSharedFile(logFile()).find(cutOffText) == std::string::npos) {
      if (updater.waitForExit(10) || GetTickCount64() > giveUp) {
        ADD_FAILURE() << "the updater never wrote \"" << cutOffText << "\"";
        break;
      }
    }
    updater.terminate();
  }
  if (!updater.started()) {
    ADD_FAILURE() << "cannot start the updater: " << GetLastError();
  } else if (!updater.waitForExit(400000)) {
    ADD_FAILURE() << "the updater did not end";
  }
  outcome.exitCode = updater.exitCode();

  SetEvent(stop);
  EXPECT_TRUE(watcher.waitForExit(30000)) << "the message-box watcher did not end";
  CloseHandle(stop);
  for (const Json::Value& box : readJsonFile(report)) {
    const Json::Value& text = box["text"];
    outcome.messageBoxes.push_back(
        {box["title"].asString(), text.isString() ? text.asString() : text.toStyledString(), toStrings(box["buttons"])});
  }

  // Processes that the updater started have been created by the time it
  // ended; once they are gone, their records are complete.
  EXPECT_TRUE(waitUntilNoProcessRuns(currentFile(), 30000)) << "the launcher keeps running";
  EXPECT_TRUE(waitUntilNoProcessRuns(testProgram(L"link_recorder"), 30000)) << "the link recorder keeps running";

  for (const Json::Value& start : readJsonLines(inFolder(L"launcher-starts.jsonl"))) {
    if (start["holdsMutexMs"].asUInt() != 0) continue;  // the launcher a test had running before
    outcome.launcherStarts.push_back({start["commandLine"].asString(), toStrings(start["arguments"]),
                                      toStrings(start["runtimeArguments"]), start["build"].asString()});
  }
  for (const Json::Value& link : readJsonLines(inFolder(L"links-opened.jsonl")))
    outcome.linksOpened.push_back(toStrings(link["arguments"]));

  for (const std::string& line : linesOf(readSharedFile(log.empty() ? logFile() : log))) {
    outcome.logLines.push_back(line);
    LogRecord record;
    if (parseLogLine(line, record)) {
      outcome.records.push_back(record);
    } else {
      ADD_FAILURE() << "log line without the log-line form: " << line;
    }
  }
  return outcome;
}

// Steps are pairs of name and argument, and the ready signal goes in before the first wait. From
// {A, x, wait-log, t}, firstWait ends at 2 and the words become --log, the log's path, A, x,
// signal, ready, wait-log, t. Placed after the wait, the signal could depend on a log text that
// appears only once the updater runs, which is after this method returns.
void UpdaterRunTest::startFileHolder(std::vector<std::wstring> steps) {
  const std::wstring ready = uniqueObjectName(L"tidewell-holder-ready");
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
  // Only step names stand at even places; a step's argument is never taken
  // for one.
  size_t firstWait = 0;
  while (firstWait < steps.size() && steps[firstWait] != L"wait-log" && steps[firstWait] != L"wait-event")
    firstWait += 2;
  // With an odd number of steps firstWait can pass the end: three steps give 4, which min brings
  // back to 3.
  steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(std::min(firstWait, steps.size())), {L"signal", ready});
  steps.insert(steps.begin(), {L"--log", logFile()});
  helpers_.emplace_back(testProgram(L"file_holder"), steps);
  ASSERT_TRUE(helpers_.back().started()) << "cannot start the file holder";
  // Returning only after the signal makes sure the steps before the first wait are done when the
  // test goes on.
  EXPECT_EQ(WaitForSingleObject(event, 30000), WAIT_OBJECT_0) << "the file holder did not get ready";
  CloseHandle(event);
}

void UpdaterRunTest::setEvent(const std::wstring& name) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(event, nullptr) << "cannot make the event " << toUtf8(name);
  // A named event disappears with its last handle, so it stays open until TearDown for a helper
  // that looks for it later. Being manual-reset, it also stays set for every waiter.
  events_.push_back(event);
  SetEvent(event);
}

// Starts the old build itself as a running launcher and returns once it has signalled ready.
// runUpdaterUntil waits at most 30 seconds after the updater's end for this exe to stop, so the
// hold time must be over by then.
void UpdaterRunTest::startRunningLauncher(unsigned holdMilliseconds) {
  const std::wstring ready = uniqueObjectName(L"tidewell-launcher-ready");
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, ready.c_str());
  helpers_.emplace_back(currentFile(),
                        std::vector<std::wstring>{L"--hold-mutex", std::to_wstring(holdMilliseconds), L"--ready-event", ready});
  ASSERT_TRUE(helpers_.back().started()) << "cannot start the running launcher";
  EXPECT_EQ(WaitForSingleObject(event, 30000), WAIT_OBJECT_0) << "the running launcher never held the mutex";
  CloseHandle(event);
}

// A helper that is still running after a minute fails both checks, as its exit code is then
// STILL_ACTIVE. Call this before TearDown, which ends the helpers and forgets them.
void UpdaterRunTest::expectHelpersSucceeded() {
  for (ChildProcess& helper : helpers_) {
    EXPECT_TRUE(helper.waitForExit(60000)) << "a helper did not end";
    EXPECT_EQ(helper.exitCode(), 0) << "a helper failed";
  }
}

std::wstring UpdaterRunTest::roamingAppDataFolder() {
  // SHGetFolderPathW takes no buffer size and expects room for MAX_PATH characters. The create
  // flag makes the folder when it does not exist yet; on failure the result is empty.
  wchar_t folder[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
    return {};
  return folder;
}

}  // namespace tidewell::test
