#include "utils/SentryAPI.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <sstream>

#include <json/value.h>
#include <json/writer.h>

#include "binding/Parsing.h"
#include "binding/ReadContext.h"
#include "binding/Reading.h"
#include "binding/Writing.h"
#include "logging/LogLine.h"
#include "net/NetRequest.h"
#include "utils/SentryClock.h"

namespace sentry {

const std::string userAgent = "sentry-light-native/0.1";

std::mutex instanceMutex;
SentryClient* clientInstance = nullptr;

namespace {

// Streams that are using the installed client right now; guarded by
// instanceMutex. SentryClient::remove waits for it to drop to zero.
std::size_t clientUses = 0;

std::condition_variable& clientUsesChanged() {
  static std::condition_variable changed;
  return changed;
}

constexpr const char* scrubReplacement = "...";
constexpr const char* sentryProtocolVersion = "7";
constexpr int requestTimeoutMs = 20000;

// A reply is one small JSON object; anything longer is not the service's.
constexpr std::size_t maxReplyBytes = 64 * 1024;

constexpr std::int64_t defaultBackoffSeconds = 60;
constexpr std::int64_t maxBackoffSeconds = 3600;

bool equalIgnoringAsciiCase(const std::string& left, const std::string& right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(left[i]) != fold(right[i])) return false;
  }
  return true;
}

// HTTP header names are case-insensitive; an exact match wins over others.
const std::string* findHeader(const std::map<std::string, std::string>& headers,
                              const std::string& name) {
  if (auto exact = headers.find(name); exact != headers.end()) return &exact->second;
  for (const auto& [key, value] : headers) {
    if (equalIgnoringAsciiCase(key, name)) return &value;
  }
  return nullptr;
}

// The seconds of a "retry-after" value: a non-negative decimal number,
// rounded half up and clamped to [0, maxBackoffSeconds]. Anything else (a
// sign, an exponent, "inf", "nan", an HTTP date, nothing) is not a number of
// seconds and gives the default: the service wants us to wait, but did not
// say how long in a form we trust.
std::int64_t backoffSeconds(const std::string* value) {
  if (!value) return defaultBackoffSeconds;
  const std::string& text = *value;
  std::size_t pos = 0;
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  if (pos == text.size() || !isDigit(text[pos])) return defaultBackoffSeconds;
  std::int64_t seconds = 0;
  while (pos < text.size() && isDigit(text[pos])) {
    // Saturates well before overflow; the clamp below brings it down anyway.
    if (seconds <= maxBackoffSeconds) seconds = seconds * 10 + (text[pos] - '0');
    ++pos;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (pos == text.size() || !isDigit(text[pos])) return defaultBackoffSeconds;
    if (text[pos] >= '5') ++seconds;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
  }
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  if (pos != text.size()) return defaultBackoffSeconds;
  return seconds > maxBackoffSeconds ? maxBackoffSeconds : seconds;
}

std::string parseReplyContextName() { return "Deserializing account response"; }

// Reads a reply text into `out`; true when nothing but unknown members was
// found (those are only worth a warning).
bool parseReply(details::PostResponseBody& out, const std::string& text) {
  using namespace quarvel::binding;
  ReadContext context(&parseReplyContextName);
  const Json::Value json = parseJson(text.data(), text.size(), context);
  fromJson(out, json, context);
  bool failed = false;
  if (context.hasErrors()) {
    for (const auto& [path, message] : context.errors()) {
      if (message == readError::unknownKey) {
        LogLine(LogLevel::Warning, __FILE__, __LINE__).stream << path << ": " << message;
      } else {
        LogLine(LogLevel::Error, __FILE__, __LINE__).stream << path << ": " << message;
        failed = true;
      }
    }
  }
  return !failed;
}

// The reply handler of one posted event. It points at its client's back-off
// deadline: the client must outlive the request, which SentryClient::remove
// ensures by stopping the manager before the client can go.
class SentryHandler : public quarvel::net::NetHandler {
 public:
  explicit SentryHandler(std::atomic<std::int64_t>* backoffUntil) : backoffUntil(backoffUntil) {}

  int onComplete(quarvel::net::NetRequest& request) override {
    const quarvel::net::NetResponse& response = request.response;
    const int status = response.status;
    // The status decides first: a rejection also arrives as a completed
    // exchange, and only a success carries the reply object.
    const bool isSuccess = status >= 200 && status < 300;
    if (isSuccess && bodyTooLarge) {
      LogLine(LogLevel::Error, __FILE__, __LINE__).stream
          << "Reply larger than " << maxReplyBytes << " bytes, not read.";
      return 1;
    }
    if (isSuccess && response.result == quarvel::net::netResult::completed) {
      details::PostResponseBody reply;
      const bool ok = parseReply(reply, body);
      if (!ok) LogLine(LogLevel::Error, __FILE__, __LINE__).stream << "Deserialization failed";
      return ok ? 0 : 1;
    }
    if (status == 413) {
      LogLine(LogLevel::Error, __FILE__, __LINE__).stream << "Payload too large response.";
      return 1;
    }
    if (status == 429 || status == 503) {
      const std::int64_t seconds = backoffSeconds(findHeader(response.headers, "retry-after"));
      backoffUntil->store(currentTimeMs() + seconds * 1000);
      LogLine(LogLevel::Info, __FILE__, __LINE__).stream
          << "Rate limiting activated (" << status << "). Instructed to back off for " << seconds
          << " seconds.";
      return 1;
    }
    LogLine(LogLevel::Error, __FILE__, __LINE__).stream << status << " " << response.text;
    return 1;
  }

  int onData(quarvel::net::NetRequest& request, const char* data, std::size_t length) override {
    if (backoffUntil->load() >= currentTimeMs()) request.cancelled.exchange(1);
    if (length > maxReplyBytes - body.size()) {
      bodyTooLarge = true;
      request.cancelled.exchange(1);
      return 0;
    }
    body.append(data, length);
    return 0;
  }

  void onProgress(quarvel::net::NetRequest&, std::int64_t, std::int64_t, std::int64_t,
                  std::int64_t) override {}

 private:
  std::atomic<std::int64_t>* backoffUntil;
  std::string body;
  bool bodyTooLarge = false;
};

}  // namespace

SentryClient* SentryClient::instance() {
  std::lock_guard<std::mutex> lock(instanceMutex);
  return clientInstance;
}

void SentryClient::install(SentryClient* client) {
  std::lock_guard<std::mutex> lock(instanceMutex);
  clientInstance = client;
}

void SentryClient::remove() {
  std::unique_lock<std::mutex> lock(instanceMutex);
  SentryClient* client = clientInstance;
  if (!client) return;
  clientInstance = nullptr;
  clientUsesChanged().wait(lock, [] { return clientUses == 0; });
  lock.unlock();
  if (client->requestManager) client->requestManager->stop();
}

void SentryClient::sendEvent(const LogLevel& level, const std::string& text) {
  if (!enabled) return;
  if (backoffUntilMs.load() >= currentTimeMs()) return;

  auto request = std::make_shared<quarvel::net::NetRequest>(url);
  request->method = quarvel::net::netMethod::upload;
  request->setContentType("application/json");
  request->timeoutMs = requestTimeoutMs;
  request->userAgent = userAgent;
  request->headers["X-Sentry-Auth"] = makeAuthHeader(publicKey, userAgent);
  request->setHandler(std::make_shared<SentryHandler>(&backoffUntilMs));

  // Taken from the record's own text, where the file name and line stand at
  // known places, and scrubbed afterwards like everything else that leaves.
  const std::string rawCulprit = culpritOf(text);
  const std::string culprit = scrubText(rawCulprit);

  // The record's message begins after "] "; a text ending at its prefix has
  // none. The posted message is put together from the unscrubbed pieces and
  // scrubbed as the whole that is posted: scrubbing the pieces on their own
  // would miss an entry that spans the join ("(7) moving" in "Copy.cpp(7)" +
  // " " + "moving on").
  std::string message;
  const std::size_t bracket = text.find(']');
  if (bracket != std::string::npos && bracket + 2 < text.size()) {
    message = scrubText(rawCulprit + " " + text.substr(bracket + 2));
  } else {
    message = scrubText(text);
    if (message.empty()) message = culprit;
  }

  {
    std::lock_guard<std::mutex> lock(eventMutex);
    eventTemplate.resetEvent();
    eventTemplate.registerCulprit();
    eventTemplate.culprit = culprit;
    eventTemplate.registerMessage();
    eventTemplate.message = message;
    eventTemplate.registerLevel();
    eventTemplate.level = levelName(level);
    std::ostringstream json;
    json << quarvel::binding::toJson(eventTemplate);
    request->body = json.str();
  }
  requestManager->submit(std::move(request));
}

std::string SentryClient::scrubText(const std::string& text) {
  std::lock_guard<std::mutex> lock(scrubMutex);
  return scrubAll(text, scrubList, scrubReplacement);
}

std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  std::string result = text;
  std::size_t pos = 0;
  while ((pos = result.find(from, pos)) != std::string::npos) {
    result.replace(pos, from.size(), to);
    pos += to.size();
  }
  return result;
}

std::string scrubAll(const std::string& text, std::vector<std::string> list,
                     const std::string& replacement) {
  std::string result = text;
  for (const std::string& entry : list) result = replaceAll(result, entry, replacement);
  return result;
}

std::string levelName(const LogLevel& level) {
  const auto found = logLevelNames.find(static_cast<int>(level));
  return found == logLevelNames.end() ? "unknown" : found->second;
}

std::string makeAuthHeader(const std::string& key, const std::string& clientName) {
  return std::string("Sentry sentry_version=") + sentryProtocolVersion + ", sentry_key=" + key +
         ", sentry_client=" + clientName;
}

std::string culpritOf(const std::string& text) {
  const std::size_t bracket = text.find(']');
  if (bracket == std::string::npos || bracket < 2) return {};
  // The last ": " that ends at or before the "]": the time's own colons are
  // not followed by a blank.
  const std::size_t separator = text.rfind(": ", bracket - 2);
  if (separator == std::string::npos) return {};
  const std::size_t start = separator + 2;
  return text.substr(start, bracket - start);
}

namespace details {

void SentryMessage::resetEvent() {
  static constexpr char hexDigits[] = "0123456789abcdef";
  std::string id(32, '0');
  for (std::size_t i = 0; i < id.size(); ++i) {
    // Position 12 marks a version-4 (random) UUID.
    id[i] = i == 12 ? '4' : hexDigits[randomInt(0, 15)];
  }
  registerEventId();
  event_id = std::move(id);
  registerCulprit();
  culprit.clear();
  registerMessage();
  message.reset();
  registerTimestamp();
  timestamp = currentTimeSeconds();
}

}  // namespace details

namespace detail {

ClientUse::ClientUse() {
  std::lock_guard<std::mutex> lock(instanceMutex);
  used = clientInstance;
  if (used) ++clientUses;
}

ClientUse::~ClientUse() {
  if (!used) return;
  try {
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (--clientUses == 0) clientUsesChanged().notify_all();
  } catch (...) {
    // Only a broken mutex gets here; remove() would then wait for ever, which
    // is still better than letting an exception out of a destructor.
  }
}

}  // namespace detail

}  // namespace sentry
