/*
 * Fills the one product description during program start, copying build settings and fixed names
 * into strings; only the manifest address is composed.
 */
#include "ProductConfig.h"

#include "ProductBuildSettings.h"

// Members are initialised in the order the struct declares them. The leading std::string makes
// each + a string concatenation, which two plain literals would not allow.
ProductConfig::ProductConfig()
    : version(productbuild::version),
      buildTime(productbuild::buildTime),
      commitId(productbuild::commitId),
      launcherManifestUrl(std::string("https://") + productbuild::launcherManifestHost +
                          "/v1/products/launcher/" + productbuild::launcherProductHash + "/windows-x86.json"),
      reinstallUrl(productbuild::reinstallUrl),
      javaMainClass("net.pelrith.launcher.Main"),
      productId("pelrith"),
      secondProductId("pelrith_grellmoor"),
      errorReportingHost(productbuild::errorReportingHost),
      errorReportingProject(productbuild::errorReportingProject),
      // A public key: the error-reporting service expects it in every request
      // header, in the clear. It grants no read access.
      errorReportingKey(productbuild::errorReportingKey),
      channelId1("vbrka987"),
      channelId2("vbrka196"),
      channelId3("vbrka895"),
      channelId4("vbrka704"),
      launcherComponentId1("launcher-core-wex"),
      launcherComponentId2("launcher-core-v2"),
      launcherComponentId3("launcher-bootstrap-wex"),
      launcherComponentId4("launcher-bootstrap") {}

ProductConfig::~ProductConfig() = default;

// Globals in other source files have no guaranteed construction order relative to this one, so
// their constructors must not read it.
ProductConfig productConfig;
