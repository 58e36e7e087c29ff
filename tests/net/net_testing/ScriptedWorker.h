#pragma once
// A transfer worker for tests: takes requests from a real NetRequestManager
// on its own thread and completes them from a script instead of the network,
// so the manager's real queue, locks and callbacks run.
//
// Each taken request is recorded (what a server would have received), then
// answered with the next scripted reply: the body chunks go to onData one by
// one (stopping as soon as the handler sets `cancelled`, which makes the
// result netResult::cancelled), then the response is filled and the transfer
// given back. When the script has run out, requests are answered with
// `defaultReply`.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/NetRequestManager.h"

namespace tidewell::test {

struct ScriptedReply {
  int result = quarvel::net::netResult::completed;
  int status = 200;
  std::map<std::string, std::string> headers;
  std::vector<std::string> bodyChunks{"{\"id\":\"0123456789abcdef0123456789abcdef\"}"};
  std::string text;
};

struct ReceivedRequest {
  std::string url;
  std::string userAgent;
  std::string body;
  std::map<std::string, std::string> headers;
  int method = 0;
  int timeoutMs = 0;
  bool hadHandler = false;
};

struct CompletedRequest {
  int result = 0;
  int status = 0;
  std::size_t chunksDelivered = 0;
};

class ScriptedWorker {
 public:
  // Starts the worker thread on `manager`, which must outlive the worker.
  explicit ScriptedWorker(quarvel::net::NetRequestManager& manager);
  // Stops the manager (finishing whatever is queued) and joins the thread.
  ~ScriptedWorker();
  ScriptedWorker(const ScriptedWorker&) = delete;
  ScriptedWorker& operator=(const ScriptedWorker&) = delete;

  void script(ScriptedReply reply);
  void setDefaultReply(ScriptedReply reply);

  // While held, the worker keeps the request it has taken (recorded, not yet
  // answered), so later requests stay in the manager's queue.
  void hold();
  void release();

  // Waits (bounded by `limit`) until `count` requests have been taken or
  // answered; false on time-out.
  bool waitUntilTaken(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));
  bool waitUntilCompleted(std::size_t count,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));

  std::vector<ReceivedRequest> received() const;
  std::vector<CompletedRequest> completed() const;

 private:
  void run();

  quarvel::net::NetRequestManager& manager;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<ScriptedReply> replies;
  ScriptedReply defaultReply;
  bool holding = false;
  std::vector<ReceivedRequest> receivedRequests;
  std::vector<CompletedRequest> completedRequests;
  std::thread thread;
};

}  // namespace tidewell::test
