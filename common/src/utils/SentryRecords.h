#pragma once
// The records the error-reporting client exchanges with the service: one
// event as it is posted, one breadcrumb of its trail, and the service's reply.
//
// Each record binds its fields to JSON (keys equal to the field names) from
// its own default constructor, in member order, so the binding knows every
// field before the first record of a type is read or written. Code that
// stores into a field calls that field's registration first; once the field
// is registered that only takes and releases the field's mutex.
//
// Error contract: the constructors and registrations throw std::system_error
// when a registration mutex cannot be locked and std::bad_alloc when memory
// runs out; nothing else fails. The records are plain values and take no lock.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sentry::details {

struct SentryBreadCrumb {
  SentryBreadCrumb();

  std::string level;
  std::int64_t timestamp;  // seconds since 1970-01-01 00:00 UTC
  std::string message;
  std::string category;
  std::string type;

  void registerLevel() const;
  void registerTimestamp() const;
  void registerMessage() const;
  void registerCategory() const;
  void registerTypeField() const;
};

struct SentryMessage {
  SentryMessage();

  std::string release;
  std::string platform;
  std::string event_id;
  std::string culprit;
  std::string level;
  std::int64_t timestamp;  // seconds since 1970-01-01 00:00 UTC
  std::optional<std::string> message;
  std::vector<std::vector<std::string>> tags;
  // Only the key "values" is used: the trail, oldest first.
  std::map<std::string, std::vector<SentryBreadCrumb>> breadcrumbs;
  std::map<std::string, std::string> extra;

  // Appends to the trail, keeping the newest 300. The caller holds the
  // client's event mutex.
  void addBreadcrumb(SentryBreadCrumb&& crumb);
  // Prepares the record for a new event: a fresh event id and time stamp, no
  // culprit, no message; everything else stays. The caller holds the
  // client's event mutex.
  void resetEvent();

  void registerRelease() const;
  void registerPlatform() const;
  void registerEventId() const;
  void registerCulprit() const;
  void registerLevel() const;
  void registerTimestamp() const;
  void registerMessage() const;
};

struct PostResponseBody {
  PostResponseBody();

  std::string id;
};

// The most breadcrumbs an event carries.
constexpr std::size_t maxBreadcrumbs = 300;

}  // namespace sentry::details
