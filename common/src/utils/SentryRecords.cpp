/*
 * Binds the fields of the event, breadcrumb and reply records to their JSON keys and keeps the
 * breadcrumb trail bounded. The default constructors run the registrations in member order, and
 * the small register methods let other code repeat a single one before it stores into that field.
 * Each registration names the member as a template argument and the key as a string, so renaming
 * one leaves the other unchanged.
 */
#include "utils/SentryRecords.h"

#include "binding/Registration.h"

namespace sentry::details {

using quarvel::binding::registerFieldOnce;

// The number is set explicitly because an std::int64_t member without an initialiser would start
// indeterminate; message and category start empty.
SentryBreadCrumb::SentryBreadCrumb() {
  level = "info";
  registerLevel();
  timestamp = 0;
  registerTimestamp();
  registerMessage();
  registerCategory();
  type = "default";
  registerTypeField();
}

void SentryBreadCrumb::registerLevel() const { registerFieldOnce<&SentryBreadCrumb::level>(this, "level"); }
void SentryBreadCrumb::registerTimestamp() const {
  registerFieldOnce<&SentryBreadCrumb::timestamp>(this, "timestamp");
}
void SentryBreadCrumb::registerMessage() const {
  registerFieldOnce<&SentryBreadCrumb::message>(this, "message");
}
void SentryBreadCrumb::registerCategory() const {
  registerFieldOnce<&SentryBreadCrumb::category>(this, "category");
}
void SentryBreadCrumb::registerTypeField() const { registerFieldOnce<&SentryBreadCrumb::type>(this, "type"); }

SentryMessage::SentryMessage() {
  registerRelease();
  registerPlatform();
  registerEventId();
  registerCulprit();
  registerLevel();
  timestamp = 0;
  registerTimestamp();
  registerMessage();
  // Tags, breadcrumbs and extra have no register method of their own, so this constructor is where
  // they are bound.
  registerFieldOnce<&SentryMessage::tags>(this, "tags");
  // Registering the trail builds one breadcrumb, which registers the
  // breadcrumb's own fields, so they are known even before any breadcrumb.
  registerFieldOnce<&SentryMessage::breadcrumbs>(this, "breadcrumbs");
  registerFieldOnce<&SentryMessage::extra>(this, "extra");
}

void SentryMessage::registerRelease() const { registerFieldOnce<&SentryMessage::release>(this, "release"); }
void SentryMessage::registerPlatform() const {
  registerFieldOnce<&SentryMessage::platform>(this, "platform");
}
void SentryMessage::registerEventId() const {
  registerFieldOnce<&SentryMessage::event_id>(this, "event_id");
}
void SentryMessage::registerCulprit() const { registerFieldOnce<&SentryMessage::culprit>(this, "culprit"); }
void SentryMessage::registerLevel() const { registerFieldOnce<&SentryMessage::level>(this, "level"); }
void SentryMessage::registerTimestamp() const {
  registerFieldOnce<&SentryMessage::timestamp>(this, "timestamp");
}
void SentryMessage::registerMessage() const { registerFieldOnce<&SentryMessage::message>(this, "message"); }

// Indexing with "values" creates the trail on first use. The size is checked after the append:
// with 300 crumbs stored, the new one makes 301 and the oldest, at the front, is erased. One erase
// is enough as long as crumbs are added only here. Erasing at the front moves the remaining 300
// down one place, all under the caller's event mutex.
void SentryMessage::addBreadcrumb(SentryBreadCrumb&& crumb) {
  std::vector<SentryBreadCrumb>& trail = breadcrumbs["values"];
  trail.push_back(std::move(crumb));
  if (trail.size() > maxBreadcrumbs) trail.erase(trail.begin());
}

PostResponseBody::PostResponseBody() { registerFieldOnce<&PostResponseBody::id>(this, "id"); }

}  // namespace sentry::details
