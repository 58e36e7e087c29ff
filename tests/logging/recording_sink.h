#pragma once
// A real sink that keeps every line it is given, for tests that must see
// exactly what reached the log system's sink.

#include "logging/LogSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::test {

class RecordingSink {
 public:
  // A sink that appends to lines(); copies of it share the same record.
  LogSink sink() const {
    auto record = lines_;
    return [record](std::string_view line) { record->emplace_back(line); };
  }
  const std::vector<std::string>& lines() const { return *lines_; }

 private:
  std::shared_ptr<std::vector<std::string>> lines_ = std::make_shared<std::vector<std::string>>();
};

// Puts the process-wide log system back into its start-up state: buffering,
// nothing held, logging enabled, no file log (its file is closed).
inline void resetLogSystem() {
  logging::loggingEnabled = true;
  logging::logSystem->setSink(&logging::bufferSink);
  logging::fileSinkHolder = nullptr;
  logging::earlyLines.clear();
}

// Resets the log system around each test.
class LogSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { resetLogSystem(); }
  void TearDown() override { resetLogSystem(); }
};

}  // namespace tidewell::test
