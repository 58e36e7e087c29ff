#pragma once
// The log macros: one statement per log record.
//
//   SENTRY_LOG(LogLevel::Info, 14, "default") << "Moving " << path;
//   SENTRY_EVENT(LogLevel::Error) << "Update failed!";
//
// SENTRY_LOG writes the log line and gives the installed error-reporting
// client a breadcrumb (category number, breadcrumb type); SENTRY_EVENT writes
// the log line and has the client send an event. Neither ever throws from
// its end, and the log line is written whether or not a client exists.
//
// The order inside the statement matters: the stream is built first (its
// breadcrumb takes the time), the log line is attached before anything is
// streamed, and the moved-from line ends before the stream, which then hands
// its text over and writes the record. The member call form keeps that
// order; a plain "stream = line" would build the line first.

#include <string>

#include "logging/LogLine.h"
#include "utils/SentryBreadcrumbStream.h"
#include "utils/SentryEventStream.h"

#define SENTRY_LOG(level, category, type)                                              \
  ::sentry::SentryBreadcrumbStream((level), __FILE__, __LINE__, (category), std::string(type)) \
      .operator=(::logging::LogLine((level), __FILE__, __LINE__))

#define SENTRY_EVENT(level)                                      \
  ::sentry::SentryEventStream((level), __FILE__, __LINE__)       \
      .operator=(::logging::LogLine((level), __FILE__, __LINE__))
