/*
 * Checks a request on its own, with no manager or network: the host derived from its URL, its
 * starting values, the ownership of its handler and the setting of a header.
 */
#include "net/NetRequest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace quarvel::net;

// Does nothing when called; only its lifetime matters to the tests.
class SilentHandler : public NetHandler {
 public:
  int onComplete(NetRequest&) override { return 0; }
  int onData(NetRequest&, const char*, std::size_t) override { return 0; }
  void onProgress(NetRequest&, std::int64_t, std::int64_t, std::int64_t, std::int64_t) override {}
};

// The scheme must match in lower case, or the host is empty. In the first row "key@" is skipped
// and the host ends at ":8443"; without a port it ends at the slash or the end of the URL.
TEST(NetRequestHost, IsTakenFromHttpAndHttpsUrlsOnly) {
  struct Case {
    const char* url;
    const char* host;
  };
  const Case cases[] = {
      {"https://key@o123.ingest.example.com:8443/api/42/store/?x=1", "o123.ingest.example.com"},
      {"http://example.com/path", "example.com"},
      {"http://example.com", "example.com"},
      {"https://user:pw@example.com/", "user"},  // a user part holding ":" is not recognised
      {"example.com/path", ""},
      {"ftp://example.com/", ""},
      {"HTTPS://example.com/", ""},
      {"https://", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(NetRequest(c.url).host, c.host);
  }
}

TEST(NetRequest, StartsUnsentWithoutHandler) {
  NetRequest request("https://example.com/");
  EXPECT_EQ(request.url, "https://example.com/");
  EXPECT_EQ(request.response.result, netResult::pending);
  EXPECT_EQ(request.response.status, -100);
  EXPECT_EQ(request.method, 0);
  EXPECT_EQ(request.cancelled.load(), 0);
  EXPECT_EQ(request.timeoutMs, 0);
  EXPECT_EQ(request.getHandler(), nullptr);
  EXPECT_TRUE(request.headers.empty());
}

// The first handler is moved in, leaving the request as its sole owner, so it must expire at the
// replacement. The second is passed as a copy to allow the comparison.
TEST(NetRequest, ReplacingTheHandlerReleasesTheFormerOne) {
  NetRequest request("https://example.com/");
  auto first = std::make_shared<SilentHandler>();
  std::weak_ptr<NetHandler> firstWatch = first;
  request.setHandler(std::move(first));
  auto second = std::make_shared<SilentHandler>();
  request.setHandler(second);
  EXPECT_TRUE(firstWatch.expired());
  EXPECT_EQ(request.getHandler(), second);
}

TEST(NetRequest, ContentTypeIsOneEntryThatIsReplaced) {
  NetRequest request("https://example.com/");
  request.setContentType("text/plain");
  request.setContentType("application/json");
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers.at("Content-Type"), "application/json");
}

}  // namespace
