#pragma once
// The compiled-in description of the product and of this build. There is one
// instance, productConfig, made before wmain runs and never changed. The
// values that differ between builds (version, build time, revision, web
// addresses, the error-reporting coordinates) are build settings; the rest are
// fixed names of the product.

#include <string>

struct ProductConfig {
  ProductConfig();
  ~ProductConfig();

  std::string version;              // major.minor.build
  std::string buildTime;            // ISO 8601, UTC, to the second, with Z
  std::string commitId;             // 40 lower-case hex digits
  std::string launcherManifestUrl;  // https://HOST/v1/products/launcher/HASH/windows-x86.json
  std::string reinstallUrl;         // opened after an unrecoverable update
  std::string javaMainClass;
  std::string productId;            // names the default work folder
  std::string secondProductId;
  std::string errorReportingHost;
  std::string errorReportingProject;  // 7 decimal digits
  std::string errorReportingKey;      // the service's public key, 32 hex digits
  std::string channelId1;
  std::string channelId2;
  std::string channelId3;
  std::string channelId4;
  std::string launcherComponentId1;
  std::string launcherComponentId2;
  std::string launcherComponentId3;
  std::string launcherComponentId4;
};

extern ProductConfig productConfig;
