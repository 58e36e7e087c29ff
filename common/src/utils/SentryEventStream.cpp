/*
 * Collects the text of a failure record and passes it to the installed client when the temporary
 * ends. The text lies in the stream member until a log line is attached, then in that line. A
 * missing client or an empty text ends the hand-over early.
 */
#include "utils/SentryEventStream.h"

#include <utility>

#include "logging/SystemErrorKeeper.h"
#include "utils/RecordText.h"
#include "utils/SentryAPI.h"
#include "utils/SentryBreadcrumbStream.h"

namespace sentry {

SentryEventStream::SentryEventStream(LogLevel level, std::string_view sourceFile, unsigned line) {
  if (level == LogLevel::Debug) {
    stream.setstate(std::ios::badbit);
    return;
  }
  open(level, sourceFile, line);
}

void SentryEventStream::open(LogLevel givenLevel, std::string_view sourceFile, unsigned line) {
  level = givenLevel;
  stream << '[' << givenLevel << ": " << sourceFileName(sourceFile) << '(' << line << ")] ";
}

SentryEventStream& SentryEventStream::operator=(LogLine&& attached) {
  logLine = std::move(attached);
  hasLogLine = true;
  stream.str(std::string());
  stream.clear();
  return *this;
}

// Members are destroyed after this body, so logLine is still intact while handOver reads its text.
SentryEventStream::~SentryEventStream() { handOver(); }

void SentryEventStream::handOver() noexcept {
  logging::detail::SystemErrorKeeper keepSystemError;
  try {
    // Held across sendEvent, so the client cannot be taken down before that call returns.
    detail::ClientUse use;
    SentryClient* client = use.client();
    if (!client) return;
    const std::string text = detail::recordText(stream, hasLogLine, logLine);
    if (text.empty()) return;
    // Unscrubbed: sendEvent scrubs it and needs the prefix for the culprit.
    client->sendEvent(level, text);
  } catch (...) {
    // The event is lost; the log line is still written.
  }
}

}  // namespace sentry
