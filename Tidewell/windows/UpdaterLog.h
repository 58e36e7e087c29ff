#pragma once
// The two ways the updater writes a record, each one statement:
//   UPDATER_LOG(LogLevel::Info) << "text " << number;
// UPDATER_LOG writes the log line and, were an error-reporting client
// installed, would add a breadcrumb to its trail; UPDATER_EVENT is for the
// records that report a failed update, which would also send an event. The
// updater installs no client, so only the log lines have an effect.

#include "logging/LogLevel.h"
#include "utils/SentryLog.h"

// Every record of the updater is filed under "update".
inline constexpr LogCategory updateLogCategory = 14;

#define UPDATER_LOG(level) SENTRY_LOG((level), updateLogCategory, "default")
#define UPDATER_EVENT(level) SENTRY_EVENT(level)
