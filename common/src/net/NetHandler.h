#pragma once
// The callback side of one HTTP request: what receives the reply while it
// arrives and once when the request is finished.
//
// Thread-safety: the callbacks of one request are made one at a time, from
// the transfer worker's thread, or, when the manager is stopped, from the
// thread that submits or stops (see NetRequestManager.h). A handler that is
// shared with other threads guards what it shares itself.

#include <cstddef>
#include <cstdint>

namespace quarvel::net {

class NetRequest;

class NetHandler {
 public:
  virtual ~NetHandler() = default;

  // Called exactly once, with NetResponse::result set. Returns 0 when the
  // reply was handled, non-zero otherwise; the request layer ignores the
  // value. Must not submit to the same manager: on the stopped path it runs
  // with the manager's (non-recursive) mutex held.
  virtual int onComplete(NetRequest& request) = 0;

  // Called with each piece of the reply content, in order, before onComplete.
  // May set request.cancelled to ask that the transfer be abandoned. The
  // request layer ignores the value.
  virtual int onData(NetRequest& request, const char* data, std::size_t length) = 0;

  // Transfer progress in bytes; a total is 0 while it is unknown.
  virtual void onProgress(NetRequest& request, std::int64_t downloadTotal,
                          std::int64_t downloaded, std::int64_t uploadTotal,
                          std::int64_t uploaded) = 0;
};

}  // namespace quarvel::net
