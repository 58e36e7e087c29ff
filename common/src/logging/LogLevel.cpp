#include "logging/LogLevel.h"

#include <cstddef>

namespace logging {

namespace {

// Two parallel tables: a level is named by its position in the first.
constexpr LogLevel levelValues[] = {LogLevel::Debug, LogLevel::Info, LogLevel::Warning,
                                    LogLevel::Error, LogLevel::Fatal};
constexpr const char* levelLineNames[] = {"Debug", "Info", "Warning", "Error", "Fatal"};
static_assert(std::size(levelValues) == std::size(levelLineNames));

}  // namespace

std::ostream& operator<<(std::ostream& out, LogLevel level) {
  for (std::size_t i = 0; i < std::size(levelValues); ++i) {
    if (levelValues[i] == level) return out << levelLineNames[i];
  }
  return out << "INVALID";
}

}  // namespace logging
