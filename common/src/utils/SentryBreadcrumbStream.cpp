/*
 * Pairs a record's text with a breadcrumb that is filled in two stages. Construction fixes level,
 * time, category and type; the destructor supplies the message and appends the crumb to the
 * client's trail. Streamed text gathers in the stream member until a log line is attached and in
 * that line afterwards, so hasLogLine decides where the text is found at the end.
 */
#include "utils/SentryBreadcrumbStream.h"

#include <mutex>
#include <utility>

#include "filesystem/path.h"
#include "logging/SystemErrorKeeper.h"
#include "utils/RecordText.h"
#include "utils/SentryAPI.h"
#include "utils/SentryClock.h"

namespace sentry {

std::string sourceFileName(std::string_view sourceFile) {
  const auto path = quarvel::filesystem::path::from_native_string(std::string(sourceFile));
  return path.parts.empty() ? path.root : path.parts.back();
}

SentryBreadcrumbStream::SentryBreadcrumbStream(LogLevel level, std::string_view sourceFile,
                                               unsigned line, LogCategory category,
                                               const std::string& type) {
  if (level == LogLevel::Debug) {
    // Disabled: every << returns at once, and no prefix is ever formatted.
    stream.setstate(std::ios::badbit);
    return;
  }
  open(level, sourceFile, line, category, type);
}

void SentryBreadcrumbStream::open(LogLevel level, std::string_view sourceFile, unsigned line,
                                  LogCategory category, const std::string& type) {
  stream << '[' << level << ": " << sourceFileName(sourceFile) << '(' << line << ")] ";
  const auto categoryName = logCategoryNames.find(category);
  crumb.registerLevel();
  crumb.level = levelName(level);
  crumb.registerTimestamp();
  crumb.timestamp = currentTimeSeconds();
  crumb.registerMessage();
  crumb.message.clear();
  crumb.registerCategory();
  crumb.category = categoryName == logCategoryNames.end() ? "unknown" : categoryName->second;
  crumb.registerTypeField();
  crumb.type = type;
}

SentryBreadcrumbStream& SentryBreadcrumbStream::operator=(LogLine&& attached) {
  logLine = std::move(attached);
  hasLogLine = true;
  stream.str(std::string());
  // Resets the error flags too; later text goes to logLine.stream, so a Debug record's badbit is
  // no longer needed here.
  stream.clear();
  return *this;
}

SentryBreadcrumbStream::~SentryBreadcrumbStream() {
  handOver();
  // logLine ends after this body and writes the record.
}

void SentryBreadcrumbStream::handOver() noexcept {
  logging::detail::SystemErrorKeeper keepSystemError;
  try {
    // Lives to the end of the try block, so SentryClient::remove waits until the crumb is in the
    // trail.
    detail::ClientUse use;
    SentryClient* client = use.client();
    if (!client) return;
    std::string text = detail::recordText(stream, hasLogLine, logLine);
    if (text.empty()) return;
    crumb.registerMessage();
    // Scrubbing finishes before eventMutex is taken, because scrubMutex and eventMutex must not be
    // held together.
    crumb.message = client->scrubText(text);
    std::lock_guard<std::mutex> lock(client->eventMutex);
    client->eventTemplate.addBreadcrumb(std::move(crumb));
  } catch (...) {
    // The breadcrumb is lost; the log line is still written.
  }
}

}  // namespace sentry
