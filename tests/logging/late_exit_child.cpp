// A program whose global destructor logs after the log system has been
// released at exit. Run by the exit-order test:
//   logging_late_exit_child MODE LOG_FILE MARKER_FILE
// MODE "file" installs the file log on LOG_FILE; MODE "held" never installs
// it, so every line stays held in memory until exit. The late destructor
// writes to MARKER_FILE whether logging was still enabled when it ran, so the
// test can tell that it really ran after the log system was gone.
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"
#ifdef _WIN32
#include "filesystem/windows_filesystem.h"
#endif
#include "logging/FileLog.h"
#include "logging/LogLine.h"
#include "logging/LogSystem.h"

#include <cstdio>
#include <string>

namespace {

struct LateLogger {
  LateLogger() = default;
  LateLogger(const LateLogger&) = delete;
  LateLogger& operator=(const LateLogger&) = delete;
  ~LateLogger() {
    const bool enabledWhenDestroyed = logging::loggingEnabled;
    { LogLine(LogLevel::Error, __FILE__, __LINE__).stream << "late line from a global destructor"; }
    if (markerFile.empty()) return;
    if (std::FILE* marker = std::fopen(markerFile.c_str(), "wb")) {
      std::fputs(enabledWhenDestroyed ? "logging still enabled" : "logging disabled", marker);
      std::fclose(marker);
    }
  }
  std::string markerFile;
};

// Made before every global of default priority, the log system's included,
// so it is destroyed after all of them.
__attribute__((init_priority(101))) LateLogger lateLogger;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string mode = argv[1];
  lateLogger.markerFile = argv[3];

  { LogLine(LogLevel::Info, __FILE__, __LINE__).stream << "line before the file log"; }
  if (mode == "file") {
#ifdef _WIN32
    quarvel::filesystem::windows_filesystem fs;
    const auto logFile = quarvel::filesystem::path::from_native_string(argv[2]);
#else
    // The folder exists already; the interface's own answers suffice.
    quarvel::filesystem::base_filesystem fs;
    const auto logFile = quarvel::filesystem::path::from_portable_string(argv[2]);
#endif
    initFileLogging(fs, logFile, false);
  }
  { LogLine(LogLevel::Info, __FILE__, __LINE__).stream << "line during the run"; }
  return 0;
}
