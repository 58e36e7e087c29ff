#pragma once
// The client of an error-reporting service that speaks the Sentry protocol.
//
// One SentryClient per process, reached only through clientInstance. It keeps
// an event template whose breadcrumb trail collects the newest 300 log
// records (fed by the breadcrumb streams), and turns a record written through
// an event stream into an event that it posts at once through its request
// manager. When the service asks it to slow down (429, 503) it posts nothing
// until the back-off deadline has passed; breadcrumbs are still collected.
//
// Setting up: whoever creates the client fills url, publicKey, enabled,
// requestManager (with a worker taking its requests), the scrub list and,
// if it likes, the template's release, platform, tags and extra; then calls
// SentryClient::install. Taking it down: SentryClient::remove, then destroy
// the client (see there: this order is what keeps the reply handlers, which
// point into the client, from outliving it).
//
// Error contract: sendEvent, scrubText and the install functions throw
// std::system_error when a mutex cannot be locked and std::bad_alloc when
// memory runs out; the outcome of a post is never reported to the caller
// (only the reply handler sees it, and logs it).
//
// Thread-safety: every operation may be called from any thread. eventMutex
// guards eventTemplate, scrubMutex the scrub list; they are never held
// together, and instanceMutex is released before either is taken.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "logging/LogLevel.h"
#include "net/NetRequestManager.h"
#include "utils/SentryRecords.h"

namespace sentry {

// The client's name: the user agent of every request and the sentry_client
// of the authentication header.
extern const std::string userAgent;

class SentryClient {
 public:
  SentryClient() = default;
  SentryClient(const SentryClient&) = delete;
  SentryClient& operator=(const SentryClient&) = delete;

  // The installed client, or null. The pointer is only safe to use while the
  // client cannot be removed; the streams use detail::ClientUse instead.
  static SentryClient* instance();

  // Makes `client` the process-wide client. It must stay alive until remove
  // has returned.
  static void install(SentryClient* client);

  // Takes the installed client down, in the order that makes destroying it
  // safe afterwards: clears clientInstance (no new stream reaches it), waits
  // until no stream still uses it, then stops its request manager for good,
  // which finishes every queued request (result 6) and waits for the one the
  // worker is carrying out, so no reply handler is left pointing at the
  // client's back-off deadline. Must not be called from a stream, a handler
  // or the transfer worker. Does nothing when no client is installed.
  static void remove();

  // Posts one event for a record's text (unscrubbed; the log-line form
  // "[Level: time: file(line)] message" gives the culprit "file(line)").
  // Drops it silently while disabled or backed off.
  void sendEvent(const LogLevel& level, const std::string& text);

  // The text with every scrub-list entry replaced by "...".
  std::string scrubText(const std::string& text);

  std::string publicKey;
  std::string url;
  bool enabled = false;
  quarvel::net::NetRequestManager* requestManager = nullptr;  // not owned
  // Milliseconds since 1970; nothing is posted while the current time is at
  // or before it. Written by the reply handlers.
  std::atomic<std::int64_t> backoffUntilMs{0};
  details::SentryMessage eventTemplate;
  std::mutex eventMutex;
  std::vector<std::string> scrubList;  // guarded by scrubMutex
  std::mutex scrubMutex;
};

// Guards clientInstance. Constant-initialised.
extern std::mutex instanceMutex;
// The installed client; null unless something installs one. Read and written
// only under instanceMutex.
extern SentryClient* clientInstance;

std::string replaceAll(const std::string& text, const std::string& from, const std::string& to);
// Applies replaceAll for each entry in list order; later entries see the
// replacements made for earlier ones.
std::string scrubAll(const std::string& text, std::vector<std::string> list,
                     const std::string& replacement);
// The lower-case name of a level ("info"), or "unknown".
std::string levelName(const LogLevel& level);
// "Sentry sentry_version=7, sentry_key=<key>, sentry_client=<clientName>".
std::string makeAuthHeader(const std::string& key, const std::string& clientName);

// The file name and line of a record's text: what lies between the last ": "
// before the first "]" and that "]"; empty when there is no such part.
std::string culpritOf(const std::string& text);

namespace detail {

// One use of the installed client by a stream: reads clientInstance and, when
// a client is installed, keeps SentryClient::remove waiting until the use
// ends. Costs one lock of instanceMutex when no client is installed.
class ClientUse {
 public:
  ClientUse();
  ~ClientUse();
  ClientUse(const ClientUse&) = delete;
  ClientUse& operator=(const ClientUse&) = delete;

  SentryClient* client() const { return used; }

 private:
  SentryClient* used = nullptr;
};

}  // namespace detail

}  // namespace sentry

using sentry::SentryClient;
