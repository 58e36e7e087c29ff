// The compiled-in product configuration: the fixed product names, and the
// forms of the values that come from build settings (a wrong setting must not
// reach users' logs and error reports).

#include "ProductConfig.h"

#include <gtest/gtest.h>

#include <regex>

// Each entry points at the live field, so nothing is copied, and the comparison with the literal
// is by content. A changed name must be changed here too.
TEST(ProductConfig, FixedProductNames) {
  const std::pair<const std::string*, const char*> fixed[] = {
      {&productConfig.javaMainClass, "net.pelrith.launcher.Main"},
      {&productConfig.productId, "pelrith"},
      {&productConfig.secondProductId, "pelrith_grellmoor"},
      {&productConfig.errorReportingKey, "7c1d0b5e93a24f68b0e7c2d9f415a36b"},
      {&productConfig.channelId1, "vbrka987"},
      {&productConfig.channelId2, "vbrka196"},
      {&productConfig.channelId3, "vbrka895"},
      {&productConfig.channelId4, "vbrka704"},
      {&productConfig.launcherComponentId1, "launcher-core-wex"},
      {&productConfig.launcherComponentId2, "launcher-core-v2"},
      {&productConfig.launcherComponentId3, "launcher-bootstrap-wex"},
      {&productConfig.launcherComponentId4, "launcher-bootstrap"},
  };
  for (const auto& [field, value] : fixed) EXPECT_EQ(*field, value);
}

// regex_match must cover the whole value, so stray text at either end fails: "1.2.3" fits the
// version form, "v1.2.3" and "1.2" do not. Each form needs at least one character, so a setting
// left empty fails as well.
TEST(ProductConfig, BuildSettingsHaveTheirForms) {
  const std::pair<const std::string*, const char*> forms[] = {
      {&productConfig.version, R"(\d+\.\d+\.\d+)"},
      {&productConfig.buildTime, R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"},
      {&productConfig.commitId, R"([0-9a-f]{40})"},
      {&productConfig.launcherManifestUrl,
       R"(https://[A-Za-z0-9.-]+/v1/products/launcher/[0-9a-f]{40}/windows-x86\.json)"},
      {&productConfig.reinstallUrl, R"(https://[^\s"]+)"},
      {&productConfig.errorReportingHost, R"([A-Za-z0-9.-]+)"},
      {&productConfig.errorReportingProject, R"(\d{7})"},
  };
  for (const auto& [field, form] : forms) {
    // The trace shows the value itself, as the table carries no field names. EXPECT rather than
    // ASSERT lets one run report every wrong setting.
    SCOPED_TRACE(*field);
    EXPECT_TRUE(std::regex_match(*field, std::regex(form))) << "expected the form " << form;
  }
}
