/*
 * Checks how the event, breadcrumb and reply records are described to the JSON binding, without a
 * client or a network. Field lists are read from the registered component types, records are
 * written with toJson and compared as JSON values, and a reply is read back through a context that
 * collects errors.
 */
#include "utils/SentryRecords.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <string>
#include <vector>

#include "binding/ComponentType.h"
#include "binding/Parsing.h"
#include "binding/ReadContext.h"
#include "binding/Reading.h"
#include "binding/Writing.h"

namespace {

using namespace quarvel::binding;
using sentry::details::PostResponseBody;
using sentry::details::SentryBreadCrumb;
using sentry::details::SentryMessage;

// Keeps the order of registration, which the comparisons below depend on.
std::vector<std::string> fieldNames(const ComponentType* type) {
  std::vector<std::string> names;
  for (const FieldDescriptor& field : type->fields) names.push_back(field.name);
  return names;
}

// Run first in its own process (one CTest test per case), this shows that
// the event registers the breadcrumb's fields without any breadcrumb made.
TEST(SentryRecords, EventRegistersItsFieldsAndTheBreadcrumbsInOrder) {
  // Created only for its effect: constructing an event registers the fields of both record types,
  // so it has to come before the lookups.
  SentryMessage event;
  EXPECT_EQ(fieldNames(componentType<SentryMessage>()),
            (std::vector<std::string>{"release", "platform", "event_id", "culprit", "level",
                                      "timestamp", "message", "tags", "breadcrumbs", "extra"}));
  EXPECT_EQ(fieldNames(componentType<SentryBreadCrumb>()),
            (std::vector<std::string>{"level", "timestamp", "message", "category", "type"}));
}

TEST(SentryRecords, DefaultBreadcrumbWritesAllFiveMembers) {
  const Json::Value json = toJson(SentryBreadCrumb());
  Json::Value expected(Json::objectValue);
  expected["category"] = "";
  expected["level"] = "info";
  expected["message"] = "";
  // JsonCpp compares the type as well as the number, so a timestamp written as an unsigned value
  // would not be equal.
  expected["timestamp"] = Json::Int64(0);
  expected["type"] = "default";
  EXPECT_EQ(json, expected) << json.toStyledString();
}

// An unset message is left out, while an unset release is written as an empty string.
TEST(SentryRecords, EventWritesTheTrailOnlyOnceItHasOne) {
  SentryMessage event;
  Json::Value json = toJson(event);
  EXPECT_FALSE(json.isMember("breadcrumbs"));
  EXPECT_FALSE(json.isMember("extra"));
  EXPECT_FALSE(json.isMember("message"));
  EXPECT_TRUE(json["tags"].isArray());
  // Compared as a JSON value because asString would also give an empty string for a missing
  // member.
  EXPECT_EQ(json["release"], Json::Value(""));

  event.addBreadcrumb(SentryBreadCrumb());
  event.extra["build"] = "ci";
  json = toJson(event);
  // The trail is not a bare array but an object with the single member "values".
  ASSERT_EQ(json["breadcrumbs"].getMemberNames(), std::vector<std::string>{"values"});
  ASSERT_EQ(json["breadcrumbs"]["values"].size(), 1u);
  EXPECT_EQ(json["breadcrumbs"]["values"][0].size(), 5u);
  EXPECT_EQ(json["extra"]["build"], Json::Value("ci"));
}

// Gives the root of the paths in reported errors, as in "reply.extra".
std::string replyContextName() { return "reply"; }

TEST(SentryRecords, ReplyIdIsReadWhateverItsCaseAndOtherMembersAreUnknown) {
  const std::string text = "{\"Id\":\"abc\",\"extra\":true}";
  ReadContext context(&replyContextName);
  PostResponseBody reply;
  // Parsing and reading share one context, so the list checked below covers both steps. The
  // unknown member is reported but does not keep the id from being read.
  fromJson(reply, parseJson(text.data(), text.size(), context), context);
  EXPECT_EQ(reply.id, "abc");
  EXPECT_EQ(context.errors(), (ReadErrors{{"reply.extra", readError::unknownKey}}));
}

}  // namespace
