#include "net/NetRequestManager.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace quarvel::net {

TransportBinding transportBinding;

void releaseTransferHandle(void* handle) {
  if (transportBinding.bound && transportBinding.releaseHandle) transportBinding.releaseHandle(handle);
}

void releaseTransferAuxHandle(void* handle) {
  if (transportBinding.bound && transportBinding.releaseAuxHandle)
    transportBinding.releaseAuxHandle(handle);
}

struct NetRequestManagerImpl {
  std::mutex mutex;
  int state = NetRequestManager::running;
  std::deque<NetTransfer*> queue;
  std::condition_variable queueChanged;
  // Transfers the worker took and has not given back yet; stop() waits for 0.
  std::size_t inFlight = 0;
  std::condition_variable inFlightChanged;
};

namespace {

// The finishing sequence shared by every path: the response is already filled.
void finish(NetTransfer* transfer) {
  std::shared_ptr<NetRequest> request = transfer->request;
  std::shared_ptr<NetHandler> handler = request->getHandler();
  struct Cleanup {
    NetTransfer* transfer;
    // Runs also when onComplete throws, so the transfer is never leaked and a
    // waiter on the completion is never left hanging.
    ~Cleanup() {
      std::shared_ptr<NetRequest> request = std::move(transfer->request);
      transfer->transferWords[0] = 0;
      transfer->transferWords[1] = 0;
      if (transfer->transportHandle) {
        releaseTransferHandle(transfer->transportHandle);
        transfer->transportHandle = nullptr;
      }
      if (transfer->auxTransportHandle) {
        releaseTransferAuxHandle(transfer->auxTransportHandle);
        transfer->auxTransportHandle = nullptr;
      }
      delete transfer;
      try {
        request->completion.set_value();
      } catch (const std::future_error&) {
        // Already satisfied: a request submitted twice. Nothing to add.
      }
    }
  } cleanup{transfer};
  if (handler) handler->onComplete(*request);
}

void finishAsStopped(NetTransfer* transfer) {
  transfer->request->response.result = netResult::managerStopped;
  finish(transfer);
}

}  // namespace

NetRequestManager::NetRequestManager() : impl(std::make_shared<NetRequestManagerImpl>()) {}

NetRequestManager::~NetRequestManager() {
  try {
    stop();
  } catch (...) {
    // A destructor must not throw; the remaining transfers are lost with it.
  }
}

void NetRequestManager::submit(std::shared_ptr<NetRequest> request) {
  auto* transfer = new NetTransfer;
  transfer->request = std::move(request);
  std::unique_lock<std::mutex> lock(impl->mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (...) {
    delete transfer;
    throw;
  }
  if (impl->state == running) {
    try {
      impl->queue.push_back(transfer);
    } catch (...) {
      delete transfer;
      throw;
    }
    transfer->manager = impl.get();
    impl->queueChanged.notify_one();
    return;
  }
  finishAsStopped(transfer);
}

void NetRequestManager::stop() {
  std::deque<NetTransfer*> abandoned;
  std::unique_lock<std::mutex> lock(impl->mutex);
  impl->state = stopped;
  abandoned.swap(impl->queue);
  impl->queueChanged.notify_all();
  lock.unlock();

  // Every transfer is finished even when one handler throws; the first
  // exception goes on to the caller afterwards.
  std::exception_ptr firstFailure;
  for (NetTransfer* transfer : abandoned) {
    try {
      finishAsStopped(transfer);
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }

  lock.lock();
  impl->inFlightChanged.wait(lock, [this] { return impl->inFlight == 0; });
  lock.unlock();
  if (firstFailure) std::rethrow_exception(firstFailure);
}

int NetRequestManager::state() const {
  std::lock_guard<std::mutex> lock(impl->mutex);
  return impl->state;
}

std::size_t NetRequestManager::queuedCount() const {
  std::lock_guard<std::mutex> lock(impl->mutex);
  return impl->queue.size();
}

NetTransfer* NetRequestManager::takeTransfer() {
  std::unique_lock<std::mutex> lock(impl->mutex);
  impl->queueChanged.wait(lock, [this] { return impl->state != running || !impl->queue.empty(); });
  if (impl->state != running) return nullptr;
  NetTransfer* transfer = impl->queue.front();
  impl->queue.pop_front();
  ++impl->inFlight;
  return transfer;
}

void NetRequestManager::finishTransfer(NetTransfer* transfer) {
  struct CountDone {
    NetRequestManagerImpl& impl;
    ~CountDone() {
      std::lock_guard<std::mutex> lock(impl.mutex);
      --impl.inFlight;
      impl.inFlightChanged.notify_all();
    }
  } countDone{*impl};
  finish(transfer);
}

}  // namespace quarvel::net
