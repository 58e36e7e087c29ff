#pragma once
// The two ways the updater writes a record. Each is one statement:
//   UPDATER_LOG(LogLevel::Info) << "text " << number;
// UPDATER_LOG writes the log line; UPDATER_EVENT is for the records that
// report a failed update.

#include "logging/LogLine.h"

#define UPDATER_LOG(level) ::logging::LogLine((level), __FILE__, __LINE__).stream
#define UPDATER_EVENT(level) ::logging::LogLine((level), __FILE__, __LINE__).stream
