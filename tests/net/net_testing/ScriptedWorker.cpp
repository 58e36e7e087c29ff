/*
 * Stands in for a network worker: its thread takes transfers from the manager, records each
 * request, plays back a reply and finishes the transfer. One mutex guards the replies, the records
 * and the holding flag, and a condition variable announces changes to them. The loop ends when
 * takeTransfer gives null.
 */
#include "net_testing/ScriptedWorker.h"

namespace tidewell::test {

using namespace quarvel::net;

// The thread may enter run() at once, so the members it uses must be declared ahead of it.
ScriptedWorker::ScriptedWorker(NetRequestManager& manager)
    : manager(manager), thread([this] { run(); }) {}

// The order matters: stop() waits for a taken transfer, which a held worker would never finish,
// and join() needs the loop to have ended.
ScriptedWorker::~ScriptedWorker() {
  release();
  manager.stop();
  thread.join();
}

void ScriptedWorker::script(ScriptedReply reply) {
  std::lock_guard<std::mutex> lock(mutex);
  replies.push_back(std::move(reply));
}

void ScriptedWorker::setDefaultReply(ScriptedReply reply) {
  std::lock_guard<std::mutex> lock(mutex);
  defaultReply = std::move(reply);
}

void ScriptedWorker::hold() {
  std::lock_guard<std::mutex> lock(mutex);
  holding = true;
}

void ScriptedWorker::release() {
  std::lock_guard<std::mutex> lock(mutex);
  holding = false;
  changed.notify_all();
}

// The count covers all requests since the start, and false means that the limit passed first.
bool ScriptedWorker::waitUntilTaken(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, limit, [&] { return receivedRequests.size() >= count; });
}

bool ScriptedWorker::waitUntilCompleted(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, limit, [&] { return completedRequests.size() >= count; });
}

std::vector<ReceivedRequest> ScriptedWorker::received() const {
  std::lock_guard<std::mutex> lock(mutex);
  return receivedRequests;
}

std::vector<CompletedRequest> ScriptedWorker::completed() const {
  std::lock_guard<std::mutex> lock(mutex);
  return completedRequests;
}

void ScriptedWorker::run() {
  while (NetTransfer* transfer = manager.takeTransfer()) {
    NetRequest& request = *transfer->request;
    ScriptedReply reply;
    {
      std::unique_lock<std::mutex> lock(mutex);
      receivedRequests.push_back({request.url, request.userAgent, request.body, request.headers,
                                  request.method, request.timeoutMs, request.handler != nullptr});
      changed.notify_all();
      // Waiting gives up the mutex, so a test can still add a reply for this request while the
      // worker is held.
      changed.wait(lock, [this] { return !holding; });
      if (!replies.empty()) {
        reply = std::move(replies.front());
        replies.pop_front();
      } else {
        reply = defaultReply;
      }
    }
    std::shared_ptr<NetHandler> handler = request.getHandler();
    std::size_t delivered = 0;
    int result = reply.result;
    for (const std::string& chunk : reply.bodyChunks) {
      if (request.cancelled.load() != 0) break;
      if (handler) handler->onData(request, chunk.data(), chunk.size());
      ++delivered;
    }
    // Checked again after the loop, because the last chunk's callback may have cancelled.
    if (request.cancelled.load() != 0) result = netResult::cancelled;
    request.response.result = result;
    request.response.status = reply.status;
    request.response.headers = reply.headers;
    request.response.text = reply.text;
    handler.reset();
    // The request may be gone after this call, so the record below uses local values only. It is
    // added last, so waitUntilCompleted returns only after the transfer has been finished.
    manager.finishTransfer(transfer);
    std::lock_guard<std::mutex> lock(mutex);
    completedRequests.push_back({result, reply.status, delivered});
    changed.notify_all();
  }
}

}  // namespace tidewell::test
