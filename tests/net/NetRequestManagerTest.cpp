/*
 * Follows requests through the manager from submit to completion. A stopped manager finishes a
 * request on the submitting thread; a running one queues it until a worker takes it.
 * ScriptedWorker supplies that worker on a thread of its own, and holding it pins a request in its
 * hands so that the queue can be examined in a known state. The manager is declared before the
 * worker in each test that has both, because the worker's destructor still uses it.
 */
#include "net/NetRequestManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net_testing/ScriptedWorker.h"

namespace {

using namespace quarvel::net;
using tidewell::test::ScriptedReply;
using tidewell::test::ScriptedWorker;

// Records every callback it receives.
class RecordingHandler : public NetHandler {
 public:
  struct Completion {
    int result;
    int status;
    std::thread::id thread;
    std::string body;
  };

  // Runs on whichever thread finishes the request, so the lock protects the records from the test
  // thread, and the thread id is kept for the tests to compare. The body is copied as gathered so
  // far.
  int onComplete(NetRequest& request) override {
    std::lock_guard<std::mutex> lock(mutex);
    completions.push_back({request.response.result, request.response.status,
                           std::this_thread::get_id(), body});
    // A waiter on the completion must not have been woken yet.
    completionReadyDuringOnComplete =
        completionFuture.valid() &&
        completionFuture.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    return 0;
  }
  int onData(NetRequest& request, const char* data, std::size_t length) override {
    std::lock_guard<std::mutex> lock(mutex);
    body.append(data, length);
    // Cancels from inside the callback, on the delivering thread; the worker looks at the flag
    // before it hands over the next chunk.
    if (cancelAfterFirstChunk) request.cancelled.store(1);
    return 0;
  }
  void onProgress(NetRequest&, std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}

  std::mutex mutex;
  std::vector<Completion> completions;
  std::string body;
  bool cancelAfterFirstChunk = false;
  // Set only by the test that checks the order of callback and future. Left unset it is not valid,
  // and the check in onComplete gives false.
  std::shared_future<void> completionFuture;
  bool completionReadyDuringOnComplete = false;
};

std::shared_ptr<NetRequest> makeRequest(const std::shared_ptr<NetHandler>& handler,
                                        const std::string& body = "{}") {
  auto request = std::make_shared<NetRequest>("https://example.com/api/1/store/");
  request->method = netMethod::upload;
  request->body = body;
  request->setHandler(handler);
  return request;
}

// submit must have done everything by the time it returns, so the results are read at once,
// without waiting or locking.
TEST(NetRequestManager, StoppedManagerFinishesOnTheSubmittingThread) {
  NetRequestManager manager;
  manager.stop();
  auto handler = std::make_shared<RecordingHandler>();
  auto request = makeRequest(handler);
  // Must be taken before the request is moved away. It is shared because the handler tests it
  // during onComplete and the test again afterwards.
  handler->completionFuture = request->completion.get_future().share();
  std::weak_ptr<NetRequest> requestWatch = request;

  // Moving gives up the test's only reference, so the weak pointer expires as soon as the manager
  // lets go.
  manager.submit(std::move(request));

  ASSERT_EQ(handler->completions.size(), 1u);
  EXPECT_EQ(handler->completions[0].result, netResult::managerStopped);
  // -100 is the status a new request starts with, so no reply has touched it.
  EXPECT_EQ(handler->completions[0].status, -100);
  EXPECT_EQ(handler->completions[0].thread, std::this_thread::get_id());
  EXPECT_FALSE(handler->completionReadyDuringOnComplete);
  EXPECT_EQ(handler->completionFuture.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(requestWatch.expired()) << "the manager kept a reference";
}

// The future must become ready even when there is no handler to call. The request is passed as a
// copy here so that its response can be read afterwards.
TEST(NetRequestManager, StoppedManagerFinishesARequestWithoutHandler) {
  NetRequestManager manager;
  manager.stop();
  auto request = std::make_shared<NetRequest>("https://example.com/");
  auto done = request->completion.get_future();
  manager.submit(request);
  EXPECT_EQ(request->response.result, netResult::managerStopped);
  EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST(NetRequestManager, QueuedRequestStaysAliveAndReachesTheWorker) {
  NetRequestManager manager;
  ScriptedWorker worker(manager);
  worker.hold();
  auto handler = std::make_shared<RecordingHandler>();
  std::weak_ptr<NetRequest> firstWatch;
  std::future<void> secondDone;
  {
    auto first = makeRequest(handler, "first");
    firstWatch = first;
    manager.submit(std::move(first));
    // Without this wait the first request might still be queued, and the count below could be 2
    // instead of 1.
    ASSERT_TRUE(worker.waitUntilTaken(1));
    auto second = makeRequest(handler, "second");
    secondDone = second->completion.get_future();
    manager.submit(std::move(second));
  }
  EXPECT_EQ(manager.queuedCount(), 1u);
  EXPECT_FALSE(firstWatch.expired()) << "a taken request must stay alive";

  ScriptedReply reply;
  reply.bodyChunks = {"{\"id\":", "\"a\"}"};
  // Added after the first request was taken, yet still used for it: the worker picks a reply only
  // once it is released. The second request gets the default reply.
  worker.script(reply);
  worker.release();
  // The single worker handles one transfer at a time, so the end of the second request means that
  // the first is done too.
  ASSERT_EQ(secondDone.wait_for(std::chrono::seconds(30)), std::future_status::ready);

  const auto received = worker.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].body, "first");
  EXPECT_EQ(received[1].body, "second");
  std::lock_guard<std::mutex> lock(handler->mutex);
  ASSERT_EQ(handler->completions.size(), 2u);
  EXPECT_EQ(handler->completions[0].result, netResult::completed);
  EXPECT_EQ(handler->completions[0].status, 200);
  EXPECT_NE(handler->completions[0].thread, std::this_thread::get_id());
  EXPECT_TRUE(firstWatch.expired());
}

TEST(NetRequestManager, StopFinishesQueuedRequestsAndWaitsForTheTakenOne) {
  NetRequestManager manager;
  ScriptedWorker worker(manager);
  worker.hold();
  auto taken = std::make_shared<RecordingHandler>();
  auto queued = std::make_shared<RecordingHandler>();
  manager.submit(makeRequest(taken));
  ASSERT_TRUE(worker.waitUntilTaken(1));
  manager.submit(makeRequest(queued));
  manager.submit(makeRequest(queued));

  // stop() blocks while a transfer is out, so it needs its own thread; on this one, release()
  // would never be reached.
  auto stopping = std::async(std::launch::async, [&] { manager.stop(); });
  // stop() finishes the queued ones at once, but cannot return while the
  // worker still holds its request.
  EXPECT_EQ(stopping.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  {
    std::lock_guard<std::mutex> lock(queued->mutex);
    ASSERT_EQ(queued->completions.size(), 2u);
    EXPECT_EQ(queued->completions[0].result, netResult::managerStopped);
    EXPECT_EQ(queued->completions[1].result, netResult::managerStopped);
  }
  // Lets the worker finish its transfer, which is what stop() is waiting for. The taken request
  // ends as completed, not as stopped.
  worker.release();
  ASSERT_EQ(stopping.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  std::lock_guard<std::mutex> lock(taken->mutex);
  ASSERT_EQ(taken->completions.size(), 1u);
  EXPECT_EQ(taken->completions[0].result, netResult::completed);
  EXPECT_EQ(manager.state(), NetRequestManager::stopped);
}

// The flag is set during "one", so "two" and "three" are never delivered, and the result becomes
// cancelled whatever the scripted reply says.
TEST(NetRequestManager, HandlerCancellingStopsTheDataFlow) {
  NetRequestManager manager;
  ScriptedWorker worker(manager);
  ScriptedReply reply;
  reply.bodyChunks = {"one", "two", "three"};
  worker.script(reply);
  auto handler = std::make_shared<RecordingHandler>();
  handler->cancelAfterFirstChunk = true;
  manager.submit(makeRequest(handler));
  ASSERT_TRUE(worker.waitUntilCompleted(1));
  std::lock_guard<std::mutex> lock(handler->mutex);
  EXPECT_EQ(handler->body, "one");
  ASSERT_EQ(handler->completions.size(), 1u);
  EXPECT_EQ(handler->completions[0].result, netResult::cancelled);
}

}  // namespace
