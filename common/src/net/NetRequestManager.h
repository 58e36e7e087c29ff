#pragma once
// Hands requests over to one transfer worker thread.
//
// A manager is made running. submit queues each request for the worker; the
// worker takes transfers with takeTransfer, carries out the exchange, fills
// NetRequest::response and gives each transfer back with finishTransfer,
// which makes the callbacks and satisfies the completion. Once stopped, the
// manager finishes every request at once with result netResult::managerStopped
// and no HTTP status.
//
// What a worker must do with a transfer it took (the transport is its own):
// send a request to `url` with `userAgent`, every entry of `headers`, and
// `body` as the content when `method` is netMethod::upload; give up after
// `timeoutMs`; pass the reply content to the handler's onData piece by piece
// (onProgress as it likes); abandon the exchange as soon as `cancelled` is
// non-zero; fill `response` (result, status, reply headers, a message in
// `text`); then call finishTransfer exactly once.
//
// Lifetime: stop() is the point after which no callback of any request of
// this manager runs any more; whoever owns something that handlers point to
// stops the manager before destroying it. The destructor stops the manager
// too, so a worker must have been joined (or must not touch the manager)
// once the manager is gone.
//
// Error contract: a mutex that cannot be locked throws std::system_error;
// allocation failures throw std::bad_alloc; what a handler's onComplete
// throws on the stopped path reaches the caller of submit or stop.

#include <cstdint>
#include <memory>

#include "net/NetRequest.h"

namespace quarvel::net {

class NetRequestManager;

// The per-request record of one queued or running transfer. Made by submit,
// freed by finishTransfer (or by submit itself on a stopped manager).
struct NetTransfer {
  std::shared_ptr<NetRequest> request;
  struct NetRequestManagerImpl* manager = nullptr;  // set when queued
  std::uint32_t transferWords[2] = {0, 0};           // the transport's; zeroed before release
  char errorBuffer[256] = {};
  void* transportHandle = nullptr;
  void* auxTransportHandle = nullptr;
};

// Optional release functions of a bound transport. Bind before the first
// submit; nothing here locks the table.
struct TransportBinding {
  bool bound = false;
  void (*releaseHandle)(void* handle) = nullptr;
  void (*releaseAuxHandle)(void* handle) = nullptr;
};
extern TransportBinding transportBinding;

void releaseTransferHandle(void* handle);
void releaseTransferAuxHandle(void* handle);

class NetRequestManager {
 public:
  static constexpr int running = 1;
  static constexpr int stopped = 2;

  NetRequestManager();
  // Stops the manager (see stop). Never throws; a handler's exception on the
  // way is dropped.
  ~NetRequestManager();
  NetRequestManager(const NetRequestManager&) = delete;
  NetRequestManager& operator=(const NetRequestManager&) = delete;

  // Running: queues the request at the back and wakes the worker. Stopped:
  // finishes it on the calling thread with the manager's mutex held, so the
  // handler's onComplete must not submit to this manager.
  void submit(std::shared_ptr<NetRequest> request);

  // Makes the manager stopped, finishes every transfer still queued (result
  // netResult::managerStopped, oldest first, on this thread, without the
  // manager's mutex held), wakes the worker and waits until it has given back
  // every transfer it took. Calling it again does nothing more. Must not be
  // called from the worker thread or from a callback of this manager's
  // requests: it would wait for itself.
  void stop();

  int state() const;
  std::size_t queuedCount() const;

  // Worker side. Waits while the queue is empty and the manager runs; then
  // returns the oldest queued transfer, which the caller now owns until it
  // calls finishTransfer, or null once the manager is stopped.
  NetTransfer* takeTransfer();

  // Worker side: finishes a transfer taken with takeTransfer whose response
  // has been filled: onComplete, handle release, the transfer freed, the
  // completion satisfied, in that order. Calls onComplete without any lock of
  // the manager held.
  void finishTransfer(NetTransfer* transfer);

 private:
  std::shared_ptr<NetRequestManagerImpl> impl;
};

}  // namespace quarvel::net
