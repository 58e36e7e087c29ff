// The one real unrecoverable update: the install fails for its 30 attempts and
// the rollback for its 120, with a pause of a second before each retry, so
// this run takes about two and a half minutes.

#include "harness/updater_run.h"
#include "update_run_expectations.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tidewell::test;

namespace {

class SlowUpdateRunTest : public UpdaterRunTest {};

TEST_F(SlowUpdateRunTest, UnrecoverableUpdateTellsTheUserAndOpensTheReinstallLink) {
  // The new file is held through the install; a folder stands at the
  // launcher's path from the back-up until the rollback has given up.
  startFileHolder({L"hold", newFile(), L"wait-log", L"Previous version has been backed up as", L"mkdir",
                   currentFile(), L"wait-log", L"Could not restore file by moving: ", L"release", newFile(),
                   L"rmdir", currentFile()});
  RunOutcome run = runUpdater(updateWords());
  expectHelpersSucceeded();

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(buildAt(currentFile()), "<missing>") << "nothing was put back";
  EXPECT_EQ(buildAt(backupFile()), "old build");
  EXPECT_EQ(buildAt(newFile()), "new build");
  EXPECT_TRUE(run.launcherStarts.empty());
  EXPECT_EQ(run.linksOpened, std::vector<std::vector<std::string>>{{productConfig.reinstallUrl}});

  std::vector<std::string> texts = run.texts(true);
  auto restoring = std::find(texts.begin(), texts.end(), "Info: Restoring the old version of the launcher...");
  ASSERT_NE(restoring, texts.end());
  std::vector<std::string> rest(restoring + 1, texts.end());
  ASSERT_EQ(rest.size(), 119u + 2u);
  const std::regex retry(R"(Error: (-?\d+), going for attempt (\d+)\.\.\.)");
  std::smatch match;
  int error = 0;
  for (size_t i = 0; i < 119; ++i) {
    ASSERT_TRUE(std::regex_match(rest[i], match, retry)) << rest[i];
    EXPECT_EQ(match[2], std::to_string(i + 2));
    error = std::stoi(match[1]);
  }
  EXPECT_EQ(rest[119], "Error: Could not restore file by moving: " + toUtf8(backupFile()) + " to " +
                           toUtf8(currentFile()) + "!!! This is a fatal error.");
  EXPECT_EQ(rest[120], "Error: Update failed completely and the launcher is unrecoverable!");
  EXPECT_EQ(run.count("Error", "32, going for attempt 30..."), 1u) << "the install's last retry";

  ASSERT_EQ(run.messageBoxes.size(), 1u);
  EXPECT_EQ(run.messageBoxes[0].text, messageTextC(error));
}

}  // namespace
