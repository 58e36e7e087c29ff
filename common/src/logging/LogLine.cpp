#include "logging/LogLine.h"

#include "filesystem/path.h"
#include "logging/DataRecord.h"
#include "logging/LogSystem.h"
#include "logging/SystemErrorKeeper.h"

#include <date/date.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ratio>
#include <utility>

namespace logging {

namespace {

// The clock of this toolchain counts nanoseconds; the time of a line has
// exactly seven decimals, so it is cut down to 100-ns ticks first (rounded
// down, never up into the next tick).
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// The last part of the source path, or its root when it has no parts (a bare
// drive gives the letter; an empty path gives nothing).
std::string sourceFileName(std::string_view sourceFile) {
  auto source = quarvel::filesystem::path::from_native_string(std::string(sourceFile));
  if (source.parts.empty()) return std::move(source.root);
  return std::move(source.parts.back());
}

void disable(std::ostringstream& stream) { stream.setstate(std::ios::badbit); }

}  // namespace

LogLine::LogLine() { disable(stream); }

LogLine::LogLine(LogLevel level, std::string_view sourceFile, unsigned line) {
  if (level == LogLevel::Debug) {
    disable(stream);
    return;
  }
  // Logging never fails the code that logs: a line that cannot even be begun
  // (allocation failure) is dropped.
  try {
    writePrefix(level, sourceFile, line);
  } catch (...) {
    prefix.clear();
    disable(stream);
  }
}

void LogLine::writePrefix(LogLevel level, std::string_view sourceFile, unsigned line) {
  const auto now = std::chrono::floor<Ticks>(std::chrono::system_clock::now());
  stream << '[' << level << ": " << date::format("%F %T", now) << ": " << sourceFileName(sourceFile)
         << '(' << line << ")] ";
  prefix = stream.str();
}

LogLine::LogLine(LogLine&& other) : LogLine() { *this = std::move(other); }

LogLine& LogLine::operator=(LogLine&& other) {
  if (this == &other) return *this;
  stream.str(std::string());
  stream.swap(other.stream);
  // The source got this line's former state; whatever it was, a moved-from
  // line must not write (a pending target would otherwise leave an empty
  // record behind in the source).
  disable(other.stream);
  prefix = std::move(other.prefix);
  other.prefix.clear();
  sealedFrom = std::move(other.sealedFrom);
  other.sealedFrom.clear();
  sealedText = std::move(other.sealedText);
  other.sealedText.clear();
  dataRecord = other.dataRecord;
  return *this;
}

std::string LogLine::recordText() {
  std::string text = stream.str();
  if (!dataRecord) return text;
  if (sealedText.empty() || text != sealedFrom) {
    const std::size_t messageStart = std::min(prefix.size(), text.size());
    sealedText = prefix + sealDataRecord(text.substr(messageStart));
    sealedFrom = std::move(text);
  }
  return sealedText;
}

LogLine::~LogLine() { commit(); }

void LogLine::commit() noexcept {
  // The flag first: at exit it is cleared before logSystem is released, and
  // it is valid at every moment, while logSystem is not.
  if (!loggingEnabled) return;
  if (stream.fail()) return;
  const detail::SystemErrorKeeper keepSystemError;
  try {
    LogSystem* const system = logSystem.get();
    if (system == nullptr) return;  // during static initialisation
    system->write(recordText());
  } catch (...) {
    // Runs in a destructor, possibly during an update step: a failure to
    // allocate, to lock or inside the sink drops this line and nothing more.
  }
}

}  // namespace logging
