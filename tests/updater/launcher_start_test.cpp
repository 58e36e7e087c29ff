// The launcher's restart command line: how words are written, and that the
// launcher reads back exactly the words it was given, through the system's
// splitting and through the C run-time's.

#include "filesystem/windows_prelude.h"

#include "LauncherStart.h"
#include "harness/current_folder.h"
#include "harness/test_programs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <memory>

using tidewell::test::toUtf8;

namespace {

// CommandLineToArgvW returns one block that holds both the pointer array and the text, so a single
// LocalFree, run by the unique_ptr, releases everything. The words are copied into the vector
// before that happens. A failed split gives an empty vector, which the callers' size checks then
// report.
std::vector<std::wstring> splitBySystem(const std::wstring& commandLine) {
  int count = 0;
  std::unique_ptr<wchar_t*, decltype(&LocalFree)> words(CommandLineToArgvW(commandLine.c_str(), &count), &LocalFree);
  if (!words) return {};
  return std::vector<std::wstring>(words.get(), words.get() + count);
}

// Words that a naive quoting gets wrong, one per fault it would cause.
const std::vector<std::wstring> oddWords = {
    L"plain",
    L"--skipUpdate",
    L"",                       // would vanish
    L"with space",
    L"C:\\My Games\\",         // trailing backslash would escape the closing quote
    L"tab\there",              // would split
    L"line\nfeed",
    L"vertical\vtab",
    L"say \"hi\" --simulate_COMPLETE_FAILURE",  // quote would end the word early
    L"\"",
    L"\"\"",
    L"\\",
    L"\\\\server\\share",
    L"back\\\"quote",
    L"ends with backslashes\\\\",
    L"B\u00fccher \u2713 \U0001F600",
};

}  // namespace

// Pins the exact text, where the round-trip tests below would accept any quoting that reads back
// correctly. Words without white space or quotes must stay bare, even with backslashes in them.
TEST(QuoteArgument, WritesWordsAsTheSystemReadsThem) {
  struct Case {
    std::wstring word;
    std::wstring written;
  };
  const Case cases[] = {
      {L"C:\\Program Files\\x.exe", L"\"C:\\Program Files\\x.exe\""},
      {L"--skipUpdate", L"--skipUpdate"},
      {L"C:\\Games\\Launcher.exe", L"C:\\Games\\Launcher.exe"},
      {L"a\\\\b", L"a\\\\b"},  // backslashes not before a quote stay as they are
      {L"", L"\"\""},
      {L"tab\there", L"\"tab\there\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},                  // n backslashes before a quote: 2n+1
      {L"C:\\My Games\\", L"\"C:\\My Games\\\\\""},    // n before the closing quote: 2n
      {L"in\\ side", L"\"in\\ side\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("word: " + toUtf8(c.word));
    EXPECT_EQ(toUtf8(quoteArgument(c.word)), toUtf8(c.written));
  }
}

// A program name goes first because the system splits the first word by other rules, in which a
// backslash does not escape a quote. The size must be 2: an empty word that vanished would give 1,
// a word that split would give 3 or more.
TEST(QuoteArgument, EachOddWordRoundTripsThroughCommandLineToArgvW) {
  for (const std::wstring& word : oddWords) {
    SCOPED_TRACE("word: " + toUtf8(word));
    std::vector<std::wstring> words = splitBySystem(L"prog.exe " + quoteArgument(word));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(toUtf8(words[1]), toUtf8(word));
  }
}

// Joined words can fail where single ones pass: an unclosed quote or an escaped closing quote
// swallows the word after it. The 16 odd words and the added one make 17, so the split must give
// 18 with the program path in front.
TEST(QuoteArgument, AllOddWordsTogetherKeepTheirBoundaries) {
  std::vector<std::wstring> words = oddWords;
  words.push_back(L"--skipUpdate");  // last, as after a failed update
  std::vector<std::wstring> split = splitBySystem(buildLauncherCommandLine(L"C:/Games/Launcher.exe", words));
  ASSERT_EQ(split.size(), words.size() + 1);
  EXPECT_EQ(toUtf8(split[0]), "C:\\Games\\Launcher.exe");
  for (size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE("word " + std::to_string(i));
    EXPECT_EQ(toUtf8(split[i + 1]), toUtf8(words[i]));
  }
}

// The path is quoted by the same need as the words, here for the space in "Program Files". With no
// words, nothing may follow the path, not even a space.
TEST(BuildLauncherCommandLine, TurnsSlashesAndQuotesOnlyWhereNeeded) {
  EXPECT_EQ(toUtf8(buildLauncherCommandLine(L"C:/Games/Launcher.exe", {L"--a", L"b c"})),
            "C:\\Games\\Launcher.exe --a \"b c\"");
  EXPECT_EQ(toUtf8(buildLauncherCommandLine(L"C:/Program Files/Launcher.exe", {})),
            "\"C:\\Program Files\\Launcher.exe\"");
}

// The restart's program word: a path that the current folder or drive would
// change is made full, as the file moves resolved it; a full path stays
// exactly as it is, apart from its slashes.
class LauncherProgramTest : public tidewell::test::TempFolderTest {};

TEST_F(LauncherProgramTest, RelativePathsAreMadeFullAndFullOnesKept) {
  const tidewell::test::CurrentFolder inTheFolder(folder());
  const std::wstring drive = folder().substr(0, 2);
  const struct {
    std::wstring given, program;
  } cases[] = {
      {L"Quarvel Launcher.exe", folder() + L"\\Quarvel Launcher.exe"},
      {L"Games/Launcher.exe", folder() + L"\\Games\\Launcher.exe"},
      {L"Games\\..\\Launcher.exe", folder() + L"\\Launcher.exe"},
      {L"\\Games\\Launcher.exe", drive + L"\\Games\\Launcher.exe"},
      {drive + L"Launcher.exe", folder() + L"\\Launcher.exe"},
      {L"C:/Games/Launcher.exe", L"C:\\Games\\Launcher.exe"},
      {L"C:\\Games\\..\\Launcher.exe", L"C:\\Games\\..\\Launcher.exe"},
      {L"\\\\server\\share\\Launcher.exe", L"\\\\server\\share\\Launcher.exe"},
      {L"//server/share/Launcher.exe", L"\\\\server\\share\\Launcher.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(toUtf8(launcherProgram(c.given)), toUtf8(c.program)) << toUtf8(c.given);
}

class StartLauncherTest : public tidewell::test::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    record = inFolder(L"starts.jsonl");
    SetEnvironmentVariableW(L"TIDEWELL_LAUNCHER_RECORD", record.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"TIDEWELL_LAUNCHER_RECORD", nullptr);
    TempFolderTest::TearDown();
  }
  std::wstring record;
};

TEST_F(StartLauncherTest, LauncherReceivesEveryWordExactly) {
  ASSERT_TRUE(CreateDirectoryW(inFolder(L"Quarvel Games").c_str(), nullptr));
  const std::wstring launcher = inFolder(L"Quarvel Games\\Launcher.exe");
  tidewell::test::writeLauncherBuild(launcher, "current");
  // A separate copy, since startLauncher changes the string it is given; launcher keeps the
  // backslash form for the comparison and the wait.
  std::wstring executable = launcher;
  std::replace(executable.begin(), executable.end(), L'\\', L'/');

  std::vector<std::wstring> words = oddWords;
  words.push_back(L"--skipUpdate");
  startLauncher(executable, words);

  EXPECT_EQ(toUtf8(executable), toUtf8(launcher)) << "the caller's path has its slashes turned";
  // The record is read only after the process has ended, so that it is not missed or half written.
  ASSERT_TRUE(tidewell::test::waitUntilNoProcessRuns(launcher, 30000));
  std::vector<Json::Value> starts = tidewell::test::readJsonLines(record);
  ASSERT_EQ(starts.size(), 1u) << "the launcher was not started";
  EXPECT_EQ(starts[0]["build"].asString(), "current");
  // Both splittings are checked because they come from separate parsers, which may disagree on
  // unusual quoting.
  for (const char* splitter : {"arguments", "runtimeArguments"}) {
    SCOPED_TRACE(splitter);
    const Json::Value& seen = starts[0][splitter];
    ASSERT_EQ(seen.size(), words.size()) << starts[0]["commandLine"].asString();
    for (Json::ArrayIndex i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE("word " + std::to_string(i));
      EXPECT_EQ(seen[i].asString(), toUtf8(words[i]));
    }
  }
}
