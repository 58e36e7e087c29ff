#pragma once
// Facts about the platform the tests run on, so that a behaviour the platform
// cannot show is skipped with a visible reason instead of passing silently.

#include <string>

namespace tidewell::test {

// True when the Windows exe runs under Wine (ntdll exports wine_get_version).
bool isRunningUnderWine();

// Wine's version text ("8.0"), or empty when not under Wine.
std::string wineVersion();

}  // namespace tidewell::test

// Skips the current test under Wine, naming what Wine lacks.
#define TIDEWELL_SKIP_UNDER_WINE(reason)                                   \
  do {                                                                     \
    if (::tidewell::test::isRunningUnderWine())                            \
      GTEST_SKIP() << "Wine " << ::tidewell::test::wineVersion() << ": " << reason; \
  } while (0)
