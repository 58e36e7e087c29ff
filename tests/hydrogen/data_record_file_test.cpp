// A data record all the way into "updateLog.txt" through the real file log
// and the Win32 filesystem.

#include <gtest/gtest.h>

#include <string>

#include "filesystem/path.h"
#include "filesystem/windows_filesystem.h"
#include "logging/DataRecord.h"
#include "logging/FileLog.h"
#include "logging/LogLine.h"
#include "logging/LogSystem.h"
#include "logging/recording_sink.h"
#include "support/temp_folder.h"

namespace {

// Sends one marked and one plain log line through the real file log and reads the file back, to
// show that the marked message appears only as a sealed record. The log system is reset before
// each test and again after it, so no sink outlives the test's folder.
class HydrogenDataRecordFile : public tidewell::test::TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        tidewell::test::resetLogSystem();
    }
    // The log file is closed before its folder goes.
    void TearDown() override {
        tidewell::test::resetLogSystem();
        TempFolderTest::TearDown();
    }
};

TEST_F(HydrogenDataRecordFile, MarkedLineIsInTheFileAsPrefixAndRecord) {
    quarvel::filesystem::windows_filesystem fs;
    const std::wstring file = inFolder(L"updateLog.txt");
    logging::initFileLogging(fs, quarvel::filesystem::path::from_native_wstring(file), false);

    logging::dataRecordStream(LogLine(LogLevel::Info, "Update.cpp", 12)) << "token=Zyx";
    LogLine(LogLevel::Info, "Update.cpp", 13).stream << "after";

    // The log is still open here, so both lines must have reached the file when their statements
    // ended.
    const std::string bytes = readBytes(file);
    const std::size_t lineEnd = bytes.find("\r\n");
    ASSERT_NE(lineEnd, std::string::npos) << bytes;
    const std::string line = bytes.substr(0, lineEnd);
    const std::string prefixEnd = ": Update.cpp(12)] ";
    const std::size_t recordStart = line.find(prefixEnd);
    ASSERT_NE(recordStart, std::string::npos) << line;
    EXPECT_EQ(line.rfind("[Info: ", 0), 0u) << line;
    const std::string record = line.substr(recordStart + prefixEnd.size());
    EXPECT_EQ(record.rfind("[DATA]", 0), 0u) << record;
    // 142 is 6 characters of tag, 64 hex digits of the 32-byte packet and 72 of the box's 36 extra
    // bytes. The nine message bytes add 18, giving 160.
    EXPECT_EQ(record.size(), 142u + 2 * std::string("token=Zyx").size()) << record;
    // The search starts at 6, behind the tag, whose brackets and capitals are not hex digits.
    EXPECT_EQ(record.find_first_not_of("0123456789abcdef", 6), std::string::npos) << record;
    EXPECT_EQ(bytes.find("Zyx"), std::string::npos) << "the message is in the clear";
    EXPECT_NE(bytes.find(")] after\r\n", lineEnd), std::string::npos) << bytes;
}

}  // namespace
