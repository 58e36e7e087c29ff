#include "logging/FileLog.h"

#include "logging/LogSystem.h"

#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

namespace logging {

namespace {

// Text mode (no std::ios::binary): the run-time turns each '\n' into CR LF.
// On Windows the stream opens through the run-time's wide-name open, which
// denies other processes neither reading nor writing (_SH_DENYNO).
void openLogStream(std::ofstream& stream, const quarvel::filesystem::path& logFile, std::ios::openmode mode) {
#ifdef _WIN32
  stream.open(logFile.native_wstring().c_str(), mode);
#else
  stream.open(logFile.generic_string(), mode);
#endif
}

}  // namespace

void initFileLogging(quarvel::filesystem::base_filesystem& fs, const quarvel::filesystem::path& logFile,
                     bool append) {
  // A folder that cannot be made is not reported: the open below then fails
  // and the sink discards everything.
  std::error_code ignored;
  fs.create_directories(logFile.parent_path(), ignored);

  auto stream = std::make_shared<std::ofstream>();
  openLogStream(*stream, logFile, append ? std::ios::app : std::ios::out);

  LogSink fileSink = [stream](std::string_view text) {
    stream->write(text.data(), static_cast<std::streamsize>(text.size()));
    stream->put(stream->widen('\n'));
    // Each record is in the file when the logging call returns, even if the
    // process ends abruptly afterwards.
    stream->flush();
  };
  fileSinkHolder = fileSink;
  logSystem->setSink(std::move(fileSink));
}

}  // namespace logging
