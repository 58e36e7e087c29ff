#pragma once
// One asynchronous HTTP request together with its reply.
//
// A request is always owned through std::shared_ptr: the caller, a queued
// transfer and a running callback each hold a reference, so a request stays
// alive while it waits in a queue even when its caller has let it go.
//
// Error contract: nothing here reports errors; a URL that does not look like
// http(s)://host... just leaves `host` empty. Allocation failures throw.
//
// Thread-safety: the fields are plain data written by the caller before
// submit and by the transfer worker afterwards; only `cancelled` may be
// touched by two threads at once.

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "net/NetHandler.h"

namespace quarvel::net {

// Values of NetResponse::result.
namespace netResult {
constexpr int pending = 0;         // not finished
constexpr int completed = 1;       // the exchange completed: status and reply are valid
constexpr int cancelled = 2;       // abandoned because `cancelled` was set
constexpr int transportFailed = 3; // no complete exchange (time-out, connection, ...)
constexpr int managerStopped = 6;  // never sent: the manager was stopped
}  // namespace netResult

// Values of NetRequest::method.
namespace netMethod {
constexpr int get = 0;
constexpr int upload = 1;  // sends `body` (an HTTP POST)
}  // namespace netMethod

constexpr int noHttpStatus = -100;

struct NetResponse {
  int result = netResult::pending;
  int status = noHttpStatus;
  std::string text;  // a message about the outcome, for the log
  // Reply header names exactly as the transport stored them; look names up
  // without regard to case, as HTTP requires.
  std::map<std::string, std::string> headers;
};

class NetRequest {
 public:
  explicit NetRequest(const std::string& url);
  NetRequest(const NetRequest&) = delete;
  NetRequest& operator=(const NetRequest&) = delete;

  std::shared_ptr<NetHandler> getHandler() const { return handler; }
  void setHandler(std::shared_ptr<NetHandler> newHandler) { handler = std::move(newHandler); }
  void setContentType(const std::string& value) { headers["Content-Type"] = value; }

  std::string url;
  std::string host;  // from url; empty when url is not http(s)://[user@]host...
  std::string userAgent;
  std::string body;
  // Request headers; keys compare byte by byte, so "Content-Type" and
  // "content-type" are two entries.
  std::map<std::string, std::string> headers;
  int method = netMethod::get;
  std::atomic<int> cancelled{0};
  std::shared_ptr<NetHandler> handler;
  int timeoutMs = 0;
  NetResponse response;
  // Satisfied once the request is finished, after onComplete has returned.
  std::promise<void> completion;
};

// The host part of an http or https URL (after an optional "user@", up to
// the first '/' or ':'); empty for anything else. The scheme is
// case-sensitive.
std::string hostOfUrl(const std::string& url);

}  // namespace quarvel::net
