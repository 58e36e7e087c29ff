#pragma once
// The vocabulary of log records: how severe a record is (LogLevel), which area
// of the product it belongs to (LogCategory), and the lower-case names that the
// error-reporting side gives to both.
//
// Nothing here fails apart from allocation.

#include <map>
#include <ostream>
#include <string>

namespace logging {

// A plain enumeration over int so that its values can be looked up in the
// int-keyed name maps below; values outside the table do occur (a caller may
// cast any int) and are named "INVALID" in log lines and "unknown" elsewhere.
enum LogLevel : int {
  Debug = 0,  // never written
  Info = 1,
  Warning = 2,
  Error = 3,
  Fatal = 4,
};

// The category number of a record; see logCategoryNames.
using LogCategory = int;

// Defined in the header on purpose: each translation unit holds its own
// copy, built during its own static initialisation, so a global of any unit
// can read the copy of its unit without depending on the order in which units
// are initialised. The maps are never changed; an absent key has no name.
const std::map<int, std::string> logLevelNames = {
    {0, "debug"}, {1, "info"}, {2, "warning"}, {3, "error"}, {4, "fatal"},
};

const std::map<int, std::string> logCategoryNames = {
    {0, "startup"},    {1, "shutdown"},   {2, "auth"},           {3, "messaging"},
    {4, "game"},       {5, "network"},    {6, "analytics"},      {7, "product"},
    {8, "skins"},      {9, "thread"},     {10, "modeldata"},     {11, "config"},
    {12, "zenthra"},   {13, "test"},      {14, "update"},        {15, "file"},
    {16, "parsing"},   {17, "pelrithservices"},
};

// Writes the level's name as log lines show it: "Debug", "Info", "Warning",
// "Error", "Fatal", and "INVALID" for any other value.
std::ostream& operator<<(std::ostream& out, LogLevel level);

}  // namespace logging

// The vocabulary is used unqualified throughout the code base.
using logging::LogCategory;
using logging::LogLevel;
using logging::logCategoryNames;
using logging::logLevelNames;
