/*
 * Sends events and breadcrumbs through a real client whose network worker, clock and log are test
 * doubles, then checks what came out: the posted JSON, the log lines written by SentryAPI.cpp and
 * the back-off deadline. A test scripts the worker's reply first, then sends, then reads the
 * worker's records. Where a test needs a request caught halfway, it holds the worker, waits until
 * the request is taken and releases it later. Time stands still unless a test moves fakeNowMs, so
 * deadlines can be checked to the millisecond. A few tests call the text helpers and the random
 * source directly, without a client.
 */
#include "utils/SentryAPI.h"

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "utils/SentryBreadcrumbStream.h"
#include "utils/SentryClock.h"
#include "utils/SentryLog.h"
#include "utils_testing/SentryTestbed.h"

namespace {

using tidewell::test::fakeNowMs;
using tidewell::test::fakeStartMs;
using tidewell::test::ScriptedReply;
using ClientTest = tidewell::test::SentryTestbed;

// A helper that returns a value cannot use ASSERT, so a parse failure is recorded with the text
// that caused it and the caller goes on with whatever value was filled in.
Json::Value parse(const std::string& text) {
  Json::Value value;
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors << "\n" << text;
  return value;
}

// A breadcrumb made by a stream with no log line attached, so its text has
// no time in it: "[Info: Updater.cpp(120)] <text>".
void addFixedBreadcrumb(const std::string& text) {
  // The stream is a temporary that dies at the end of this statement, so the breadcrumb is
  // complete when the function returns. Only the file name of the path reaches the text, and
  // category 14 comes out as "update" in the golden body.
  SentryBreadcrumbStream(LogLevel::Info, "C:\\build\\Tidewell\\windows\\Updater.cpp", 120, 14,
                         "default")
      << text;
}

// Has the shape of a whole log record: level, time, file with line, then the message after "] ".
// The time in it is plain text to the client; the posted timestamp comes from the clock instead.
const char* const goldenEventText = "[Error: 2025-12-21 10:00:00.1230000: Updater.cpp(133)] Update failed!";

// Pins the complete request, so a change to any header, member, indentation or number format shows
// up here.
TEST_F(ClientTest, PostsTheGoldenEvent) {
  client.eventTemplate.release = "1.4.2";
  client.eventTemplate.tags = {{"channel", "live"}};
  addFixedBreadcrumb("Moving the launcher aside");
  // Set between the two breadcrumbs on purpose. The first keeps "launcher" in the posted body
  // although the list holds that word by the time of sending, which shows that a breadcrumb is
  // scrubbed when it is added and not again later.
  client.scrubList = {"launcher"};
  addFixedBreadcrumb("Installing the new launcher");

  sendAndWait(goldenEventText);

  const auto received = worker->received();
  ASSERT_EQ(received.size(), 1u);
  const auto& request = received[0];
  EXPECT_EQ(request.url, "https://o42.ingest.example.com/api/7/store/");
  EXPECT_EQ(request.method, 1);
  EXPECT_EQ(request.timeoutMs, 20000);
  EXPECT_EQ(request.userAgent, "sentry-light-native/0.1");
  EXPECT_TRUE(request.hadHandler);
  const std::map<std::string, std::string> expectedHeaders = {
      {"Content-Type", "application/json"},
      {"X-Sentry-Auth",
       "Sentry sentry_version=7, sentry_key=0123456789abcdef0123456789abcdef, "
       "sentry_client=sentry-light-native/0.1"},
  };
  EXPECT_EQ(request.headers, expectedHeaders);
  // Compared as text, not as parsed JSON. JsonCpp keeps object members sorted by name, hence the
  // alphabetical order; tags are written as an array of name and value pairs, and an empty "extra"
  // is left out while an empty "platform" stays.
  const std::string expectedBody =
      "{\n"
      "\t\"breadcrumbs\" : \n"
      "\t{\n"
      "\t\t\"values\" : \n"
      "\t\t[\n"
      "\t\t\t{\n"
      "\t\t\t\t\"category\" : \"update\",\n"
      "\t\t\t\t\"level\" : \"info\",\n"
      "\t\t\t\t\"message\" : \"[Info: Updater.cpp(120)] Moving the launcher aside\",\n"
      "\t\t\t\t\"timestamp\" : 1766311200,\n"
      "\t\t\t\t\"type\" : \"default\"\n"
      "\t\t\t},\n"
      "\t\t\t{\n"
      "\t\t\t\t\"category\" : \"update\",\n"
      "\t\t\t\t\"level\" : \"info\",\n"
      "\t\t\t\t\"message\" : \"[Info: Updater.cpp(120)] Installing the new ...\",\n"
      "\t\t\t\t\"timestamp\" : 1766311200,\n"
      "\t\t\t\t\"type\" : \"default\"\n"
      "\t\t\t}\n"
      "\t\t]\n"
      "\t},\n"
      "\t\"culprit\" : \"Updater.cpp(133)\",\n"
      "\t\"event_id\" : \"0123456789ab4cdef0123456789abcde\",\n"
      "\t\"level\" : \"error\",\n"
      "\t\"message\" : \"Updater.cpp(133) Update failed!\",\n"
      "\t\"platform\" : \"\",\n"
      "\t\"release\" : \"1.4.2\",\n"
      "\t\"tags\" : \n"
      "\t[\n"
      "\t\t[\n"
      "\t\t\t\"channel\",\n"
      "\t\t\t\"live\"\n"
      "\t\t]\n"
      "\t],\n"
      "\t\"timestamp\" : 1766311200\n"
      "}";
  EXPECT_EQ(request.body, expectedBody);
}

// Empty parts are not all treated alike: the trail and "extra" vanish, while "tags" stays as an
// empty array. Text without a bracket has no culprit and is posted unchanged.
TEST_F(ClientTest, EventWithoutBreadcrumbsLeavesOutTrailAndExtra) {
  sendAndWait("no prefix at all");
  const Json::Value event = parse(worker->received().at(0).body);
  EXPECT_FALSE(event.isMember("breadcrumbs"));
  EXPECT_FALSE(event.isMember("extra"));
  ASSERT_TRUE(event["tags"].isArray());
  EXPECT_EQ(event["tags"].size(), 0u);
  EXPECT_EQ(event["culprit"].asString(), "");
  EXPECT_EQ(event["message"].asString(), "no prefix at all");
}

// The first "]" splits the record. The culprit is what lies between the last ": " before it and
// the bracket, and the message becomes the culprit, a blank and the text behind the prefix. If
// nothing follows the prefix, the message is the whole record, so it is never reduced to a bare
// culprit.
TEST_F(ClientTest, CulpritAndMessageComeFromTheRecordText) {
  struct Case {
    const char* text;
    const char* culprit;
    const char* message;
  };
  const Case cases[] = {
      {goldenEventText, "Updater.cpp(133)", "Updater.cpp(133) Update failed!"},
      // Ends at its prefix: the whole text stays the message.
      {"[Error: 2025-12-21 10:00:00.1230000: Updater.cpp(133)] ", "Updater.cpp(133)",
       "[Error: 2025-12-21 10:00:00.1230000: Updater.cpp(133)] "},
      {"plain words: no bracket", "", "plain words: no bracket"},
      // "]" last: nothing follows it, and nothing may be read past the end.
      {"[Error: Updater.cpp(9)]", "Updater.cpp(9)", "[Error: Updater.cpp(9)]"},
      {"]", "", "]"},
      // "]" without ": " before it: no culprit, and the message starts blank.
      {"[Updater.cpp(9)] went wrong", "", " went wrong"},
      {"a: ] b", "", " b"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text: ") + c.text);
    // The worker's list grows from case to case, so the count before sending is the index of this
    // case's own request.
    const std::size_t before = worker->received().size();
    sendAndWait(c.text);
    const Json::Value event = parse(worker->received().at(before).body);
    EXPECT_EQ(event["culprit"].asString(), c.culprit);
    // JsonCpp reads a missing member as null, and null as an empty string. Without this check the
    // last case, which expects an empty message, would also pass if the member were not written.
    ASSERT_TRUE(event.isMember("message"));
    EXPECT_EQ(event["message"].asString(), c.message);
  }
}

// Brackets after the first are ordinary text, so "x] y" does not move the end. In "[Info: : ] x"
// the last ": " stands directly before the bracket, which leaves an empty culprit. The last case
// shows that no opening bracket is needed.
TEST(Culprit, NeedsAColonBlankBeforeTheFirstBracket) {
  EXPECT_EQ(sentry::culpritOf("[Info: 2025-01-01 00:00:00.0000000: a.cpp(1)] x] y"), "a.cpp(1)");
  EXPECT_EQ(sentry::culpritOf("[Info: : ] x"), "");
  EXPECT_EQ(sentry::culpritOf(": ]"), "");
  EXPECT_EQ(sentry::culpritOf("x: y]"), "y");
}

// Entries are applied in list order. "Alice" goes first and turns the path into
// "C:\Users\...\AppData", so the longer second entry no longer finds a match. "Alice.cpp(7)"
// becomes "....cpp(7)": three dots from the replacement and one from the extension.
TEST_F(ClientTest, ScrubEntriesNeverLeaveTheProcess) {
  client.scrubList = {"Alice", "C:\\Users\\Alice"};
  addFixedBreadcrumb("home is C:\\Users\\Alice\\AppData");
  sendAndWait("[Error: 2025-12-21 10:00:00.1230000: Alice.cpp(7)] Alice lost Alice's file");
  const std::string body = worker->received().at(0).body;
  // Searching the raw body also covers members that are not looked at one by one below.
  EXPECT_EQ(body.find("Alice"), std::string::npos) << body;
  const Json::Value event = parse(body);
  EXPECT_EQ(event["culprit"].asString(), "....cpp(7)");
  EXPECT_EQ(event["message"].asString(), "....cpp(7) ... lost ...'s file");
  EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"].asString(),
            "[Info: Updater.cpp(120)] home is C:\\Users\\...\\AppData");
}

// The posted message joins culprit and record message; an entry that only
// exists across that join must not go out either.
TEST_F(ClientTest, AnEntrySpanningTheJoinOfCulpritAndMessageIsScrubbed) {
  struct Case {
    std::vector<std::string> list;
    const char* message;
  };
  // The joined text is "Copy.cpp(7) moving on". In the last case "p(7) m" is replaced first,
  // giving "Copy.cp...oving on", and "moving" then has nothing left to match. Scrubbing the two
  // halves separately beforehand would turn "moving" into dots first and give another result.
  const Case cases[] = {
      {{"(7) moving"}, "Copy.cpp... on"},
      {{"Copy.cpp(7) moving on"}, "..."},
      {{"p(7) m", "moving"}, "Copy.cp...oving on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.front());
    client.scrubList = c.list;
    const std::size_t before = worker->received().size();
    sendAndWait("[Error: t: Copy.cpp(7)] moving on");
    const Json::Value event = parse(worker->received().at(before).body);
    EXPECT_EQ(event["message"].asString(), c.message);
    // No entry fits inside the culprit alone, so that member stays whole even though the same
    // characters were replaced in the message.
    EXPECT_EQ(event["culprit"].asString(), "Copy.cpp(7)");
  }
}

TEST(Scrubbing, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    const char* text;
    std::vector<std::string> list;
    const char* expected;
  };
  // An empty entry must be skipped, since it would match at every position. "aaaa" with "aa" gives
  // two separate matches and so six dots. For "token" the first entry yields "...", then ".."
  // matches its first two dots and becomes three, which with the remaining one makes four.
  const Case cases[] = {
      {"a secret b secret", {"secret"}, "a ... b ..."},
      {"keep this", {""}, "keep this"},
      {"dots ... stay", {"..."}, "dots ... stay"},
      {"aaaa", {"aa"}, "......"},
      // Later entries see the replacements of earlier ones.
      {"token", {"token", ".."}, "...."},
      {"", {"x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sentry::scrubAll(c.text, c.list, "..."), c.expected);
  }
  // The replacement contains the searched text, so the search has to go on behind what was
  // inserted; starting again at the same place would never end.
  EXPECT_EQ(sentry::replaceAll("xax", "a", "aa"), "xaax");
}

// Fills the trail exactly to its limit first, to show that nothing is dropped at 300, and only
// then adds one more.
TEST_F(ClientTest, KeepsTheNewestThreeHundredBreadcrumbs) {
  for (int i = 1; i <= 300; ++i) addFixedBreadcrumb("crumb " + std::to_string(i));
  {
    // The trail is read under the client's mutex. The enclosing block releases it before the next
    // breadcrumb is added, because a std::mutex must not be locked again by the thread that holds
    // it.
    std::lock_guard<std::mutex> lock(client.eventMutex);
    const auto& trail = client.eventTemplate.breadcrumbs.at("values");
    ASSERT_EQ(trail.size(), 300u);
    EXPECT_EQ(trail.front().message, "[Info: Updater.cpp(120)] crumb 1");
  }
  addFixedBreadcrumb("crumb 301");
  std::lock_guard<std::mutex> lock(client.eventMutex);
  const auto& trail = client.eventTemplate.breadcrumbs.at("values");
  ASSERT_EQ(trail.size(), 300u);
  // Crumb 1 has gone and the rest moved down by one: index 0 holds crumb 2 and index 299 holds
  // crumb 301. ASSERT stops at the first mismatch instead of reporting hundreds.
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(trail[i].message, "[Info: Updater.cpp(120)] crumb " + std::to_string(i + 2)) << i;
  }
}

TEST_F(ClientTest, EventIdsAreRandomVersionFourIds) {
  // Goes back to the built-in random source; with the repeatable one behind the golden event's
  // fixed id, the ids could not be expected to differ.
  sentry::setRandomIntSource(nullptr);
  std::set<std::string> ids;
  for (int i = 0; i < 20; ++i) {
    sendAndWait("event " + std::to_string(i));
    const std::string id = parse(worker->received().back().body)["event_id"].asString();
    SCOPED_TRACE(id);
    ASSERT_EQ(id.size(), 32u);
    // The id is written without dashes, so the version digit of a UUID stands at index 12, after
    // the groups of eight and four digits.
    EXPECT_EQ(id[12], '4');
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 20u);
}

// Both ends belong to the range, so all 16 values have to turn up. With even draws, the chance
// that a given value is missing after 2000 of them is (15/16)^2000, about 1e-56, so the last check
// does not fail by bad luck.
TEST(RandomInt, StaysInItsClosedRange) {
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int value = sentry::randomInt(0, 15);
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 15);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 16u);
}

// The deadline itself still counts as back-off: an event at exactly backoffUntilMs is dropped, one
// a millisecond later is posted. The dropped one uses plain sendEvent, as there is no reply to
// wait for.
TEST_F(ClientTest, DeadlineAtTheCurrentMillisecondDropsOneLaterPosts) {
  client.backoffUntilMs = fakeStartMs;
  client.sendEvent(LogLevel::Error, "dropped");
  fakeNowMs = fakeStartMs + 1;
  sendAndWait("posted");
  const auto received = worker->received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(parse(received[0].body)["message"].asString(), "posted");
}

TEST_F(ClientTest, RateLimitStopsEveryPostForItsSecondsAndNoLonger) {
  ScriptedReply limited;
  limited.status = 429;
  limited.headers = {{"retry-after", "5"}};
  worker->script(limited);
  sendAndWait("first");
  EXPECT_EQ(client.backoffUntilMs.load(), fakeStartMs + 5000);

  // Tries the first millisecond, the middle and the very end of the five seconds. None of these
  // events may be queued for later either, or the final count of two requests would be exceeded.
  for (std::int64_t later : {std::int64_t{1}, std::int64_t{2500}, std::int64_t{5000}}) {
    fakeNowMs = fakeStartMs + later;
    client.sendEvent(LogLevel::Error, "during back-off");
  }
  // Breadcrumbs are still collected meanwhile.
  addFixedBreadcrumb("still collected");
  fakeNowMs = fakeStartMs + 5001;
  sendAndWait("after back-off");

  const auto received = worker->received();
  ASSERT_EQ(received.size(), 2u);
  const Json::Value event = parse(received[1].body);
  EXPECT_EQ(event["message"].asString(), "after back-off");
  EXPECT_EQ(event["breadcrumbs"]["values"].size(), 1u);
}

// The switch stops events only. The trail goes on growing, so the first event after enabling still
// tells what happened while the client was off.
TEST_F(ClientTest, DisabledClientPostsNothingButKeepsBreadcrumbs) {
  client.enabled = false;
  client.sendEvent(LogLevel::Error, "nothing");
  addFixedBreadcrumb("kept");
  client.enabled = true;
  sendAndWait("something");
  const auto received = worker->received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(parse(received[0].body)["breadcrumbs"]["values"].size(), 1u);
}

// One row per kind of reply: what the handler logs and what the back-off
// becomes. Every reply arrives as a completed exchange, so only the status
// tells a rejection from a success.
struct ReplyCase {
  const char* name;
  int status;
  std::map<std::string, std::string> headers;
  // The pieces in which the worker hands over the body. "IdInPieces" splits the JSON inside a
  // name, so the handler has to gather all pieces before it parses.
  std::vector<std::string> bodyChunks;
  std::string text;
  // A message ending in "*" is compared only up to the star, for wording that belongs to the JSON
  // parser or is of no interest to the row. An empty list means that the handler must log nothing.
  std::vector<std::string> expectedLog;  // "Level|message" of each handler line
  // Zero cannot stand for "untouched", because "SmallFraction" really sets a deadline of zero
  // seconds, which is the current time.
  std::int64_t expectedBackoffSeconds;   // -1: back-off untouched
};

// The row's status and headers; without it GoogleTest prints the row's bytes,
// pointers included, which change from run to run.
void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.status;
  for (const auto& [name, value] : c.headers) *out << ' ' << name << '=' << value;
}

// The fixture already brings GoogleTest's Test base, so the parameter comes through
// WithParamInterface; TestWithParam would add a second one.
class ReplyHandling : public ClientTest, public ::testing::WithParamInterface<ReplyCase> {};

// Must stay above the table, which builds its texts from it: globals in one source file are
// initialised in the order they are written.
const std::string replyContext = "Deserializing account response";

// The 413, 500 and 429 rows carry a valid body to show that it is not parsed for them. For 429 and
// 503 the wait is 60 seconds when the header is missing, empty, negative, not finite or not a
// plain number, which includes "1e30" and a date. Fractions are rounded, 1.5 to 2 and 0.4 to 0,
// and a long run of digits is capped at 3600.
const ReplyCase replyCases[] = {
    {"IdString", 200, {}, {"{\"id\":\"x\"}"}, "", {}, -1},
    {"IdInPieces", 200, {}, {"{\"i", "d\":", "\"x\"}"}, "", {}, -1},
    {"EmptyBody", 200, {}, {}, "",
     {"Error|" + replyContext + ": *", "Error|" + replyContext + ": Expected object",
      "Error|Deserialization failed"},
     -1},
    {"IdNumber", 200, {}, {"{\"id\":1}"}, "",
     {"Error|" + replyContext + ".id: Expected string value", "Error|Deserialization failed"}, -1},
    {"OtherCaseAndUnknownMember", 200, {}, {"{\"ID\":\"x\",\"foo\":1}"}, "",
     {"Warning|" + replyContext + ".foo: Unknown key"}, -1},
    {"TooLarge413", 413, {}, {"{\"id\":\"x\"}"}, "", {"Error|Payload too large response."}, -1},
    {"ServerError500", 500, {}, {"{\"id\":\"x\"}"}, "HTTP/1.1 500", {"Error|500 HTTP/1.1 500"}, -1},
    {"RateLimited429", 429, {{"retry-after", "120"}}, {"{\"id\":\"x\"}"}, "",
     {"Info|Rate limiting activated (429). Instructed to back off for 120 seconds."}, 120},
    {"Unavailable503NoHeader", 503, {}, {}, "",
     {"Info|Rate limiting activated (503). Instructed to back off for 60 seconds."}, 60},
    {"HeaderNameCapitalised", 429, {{"Retry-After", "7"}}, {}, "", {"Info|*"}, 7},
    {"EmptyValue", 429, {{"retry-after", ""}}, {}, "", {"Info|*"}, 60},
    {"Fraction", 429, {{"retry-after", "1.5"}}, {}, "", {"Info|*"}, 2},
    {"SmallFraction", 429, {{"retry-after", "0.4"}}, {}, "", {"Info|*"}, 0},
    {"Huge", 429, {{"retry-after", "1e30"}}, {}, "", {"Info|*"}, 60},
    {"ManyDigits", 429, {{"retry-after", "99999999999999999999999"}}, {}, "", {"Info|*"}, 3600},
    {"Infinity", 429, {{"retry-after", "inf"}}, {}, "", {"Info|*"}, 60},
    {"NotANumber", 429, {{"retry-after", "nan"}}, {}, "", {"Info|*"}, 60},
    {"Negative", 429, {{"retry-after", "-3"}}, {}, "", {"Info|*"}, 60},
    {"HttpDate", 429, {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"}}, {}, "", {"Info|*"}, 60},
};

TEST_P(ReplyHandling, LogsAndBacksOffByStatus) {
  const ReplyCase& c = GetParam();
  ScriptedReply reply;
  reply.status = c.status;
  reply.headers = c.headers;
  reply.bodyChunks = c.bodyChunks;
  reply.text = c.text;
  worker->script(reply);
  sendAndWait("[Error: 2025-12-21 10:00:00.1230000: Updater.cpp(133)] Update failed!");

  const auto lines = log.linesFrom("SentryAPI.cpp");
  // Has to be fatal, since the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), c.expectedLog.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& expected = c.expectedLog[i];
    // Splits at the first bar, so a later bar would belong to the message: "Info|*" gives the
    // level "Info" and the pattern "*".
    const std::size_t bar = expected.find('|');
    EXPECT_EQ(lines[i].level, expected.substr(0, bar)) << lines[i].whole;
    const std::string message = expected.substr(bar + 1);
    if (message.back() == '*') {
      // rfind with position 0 can match only at the start, so this is a prefix test. For a lone
      // "*" the prefix is empty and any message passes.
      EXPECT_EQ(lines[i].message.rfind(message.substr(0, message.size() - 1), 0), 0u)
          << lines[i].whole;
    } else {
      EXPECT_EQ(lines[i].message, message);
    }
  }
  if (c.expectedBackoffSeconds < 0) {
    // Zero is the deadline's value before any rate limit has been seen.
    EXPECT_EQ(client.backoffUntilMs.load(), 0);
  } else {
    EXPECT_EQ(client.backoffUntilMs.load(), fakeStartMs + c.expectedBackoffSeconds * 1000);
  }
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyHandling, ::testing::ValuesIn(replyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The log is read straight after sendEvent, so a stopped manager has to run the handler before
// that call returns. The trailing blank in "-100 " separates the status from a status text that is
// empty here.
TEST_F(ClientTest, StoppedManagerLogsTheMissingStatus) {
  manager.stop();
  client.sendEvent(LogLevel::Error, "never sent");
  const auto lines = log.linesFrom("SentryAPI.cpp");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, "Error");
  EXPECT_EQ(lines[0].message, "-100 ");
}

TEST_F(ClientTest, BackedOffHandlerCancelsArrivingReplies) {
  worker->hold();
  ScriptedReply reply;
  reply.bodyChunks = {"{\"id\":", "\"x\"}"};
  worker->script(reply);
  client.sendEvent(LogLevel::Error, "in flight");
  // The request must be with the worker before the deadline is set; set earlier, it would make
  // sendEvent drop the event. On release the handler gets the first piece, sees the back-off and
  // cancels, so the second piece is never delivered.
  ASSERT_TRUE(worker->waitUntilTaken(1));
  client.backoffUntilMs = fakeStartMs + 1000;  // another reply asked us to wait meanwhile
  worker->release();
  ASSERT_TRUE(worker->waitUntilCompleted(1));
  const auto completed = worker->completed();
  EXPECT_EQ(completed[0].result, quarvel::net::netResult::cancelled);
  EXPECT_EQ(completed[0].chunksDelivered, 1u);
}

TEST_F(ClientTest, OversizedReplyIsCutOffAndNotRead) {
  ScriptedReply reply;
  // Twelve pieces of 8 KiB make 98304 bytes. Eight of them fill the 65536 byte limit exactly and
  // the ninth exceeds it, so no more than nine may be delivered. The single log line shows that
  // the cut-off body is not parsed afterwards.
  reply.bodyChunks.assign(12, std::string(8 * 1024, ' '));
  worker->script(reply);
  sendAndWait("big reply");
  const auto completed = worker->completed();
  EXPECT_EQ(completed[0].result, quarvel::net::netResult::cancelled);
  EXPECT_LE(completed[0].chunksDelivered, 9u);
  const auto lines = log.linesFrom("SentryAPI.cpp");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].message, "Reply larger than 65536 bytes, not read.");
}

TEST_F(ClientTest, RemovingTheClientFinishesEveryQueuedRequestFirst) {
  worker->hold();
  for (int i = 0; i < 4; ++i) client.sendEvent(LogLevel::Error, "queued " + std::to_string(i));
  ASSERT_TRUE(worker->waitUntilTaken(1));
  EXPECT_EQ(manager.queuedCount(), 3u);

  // remove() blocks this thread until the held request is answered, so another thread has to
  // release the worker. The delay gives remove() time to abandon the three queued requests before
  // the worker is free to take them.
  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    worker->release();
  });
  SentryClient::remove();
  releaser.join();
  // Every handler has run before remove() returned: the taken request was
  // answered, the queued ones finished as abandoned.
  EXPECT_EQ(manager.queuedCount(), 0u);
  EXPECT_EQ(log.linesFrom("SentryAPI.cpp").size(), 3u);  // three "-100 " lines
  // The scripted worker notes a request as completed only after handing it
  // back to the manager, so its own record may trail remove() a little.
  EXPECT_TRUE(worker->waitUntilCompleted(1));
  // Only the request already taken was answered by the worker; the abandoned ones never reached
  // it.
  EXPECT_EQ(worker->completed().size(), 1u);
  EXPECT_EQ(SentryClient::instance(), nullptr);
}

}  // namespace
