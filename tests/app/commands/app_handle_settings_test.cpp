// Each subsystem's settings reach the commands one way: the handle's own when a test sets them,
// else the build's, with the values the build compiled in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/commands/app_handle.hpp"
#include "net/http/test_settings.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::commands {
namespace {

TEST(AppHandleSettings, NoneGivenMeansTheBuildsAndAGivenOneIsUsedAsItIs) {
  // Nothing is set on this handle, so each settings_or_build call in the first half must fall back
  // to the build's values.
  AppHandle app;
  const auto& update = settings_or_build(app.update_settings);
  EXPECT_EQ(update.base_url, build::backend_base_url);
  EXPECT_EQ(update.public_key_hex, build::update_public_key);
  // Outside tests no HTTP test settings may be present, and the same holds for the other
  // subsystems below.
  EXPECT_FALSE(update.http_test);
  const auto& java = settings_or_build(app.java_settings);
  EXPECT_EQ(java.adoptium_api_url, build::adoptium_api_url);
  EXPECT_EQ(java.azul_api_url, build::azul_api_url);
  EXPECT_EQ(java.azul_cdn_host, build::azul_cdn_host);
  EXPECT_EQ(java.download_site, build::java_download_site);
  // 1024 * 1024 * 1024 bytes, or 1 GiB.
  EXPECT_EQ(java.max_download_bytes, 1'073'741'824u);
  EXPECT_FALSE(java.http_test);
  const auto& support = settings_or_build(app.support_settings);
  EXPECT_EQ(support.base_url, build::backend_base_url);
  EXPECT_EQ(support.timeout, std::chrono::seconds(60));
  EXPECT_FALSE(support.http_test);
  const auto& sync = settings_or_build(app.sync_hooks);
  EXPECT_FALSE(sync.http_test);
  // Without a hook of its own, the sync has no replacement for the current time.
  EXPECT_FALSE(sync.now);

  const auto loopback = http::shared({"ca.pem", {"api.orvex.test:443:127.0.0.1"}, std::chrono::seconds(5)});
  // Built by default, while the Java and support settings start from the build's. The contents do
  // not matter to the checks below.
  auto update_given = std::make_shared<update::UpdateSettings>();
  update_given->http_test = loopback;
  app.update_settings = update_given;
  auto java_given = std::make_shared<java::JavaSettings>(java::JavaSettings::from_build());
  java_given->http_test = loopback;
  app.java_settings = java_given;
  auto support_given = std::make_shared<support::UploadSettings>(support::UploadSettings::from_build());
  support_given->http_test = loopback;
  app.support_settings = support_given;
  auto sync_given = std::make_shared<modpack_sync::SyncHooks>();
  sync_given->http_test = loopback;
  app.sync_hooks = sync_given;
  // Addresses are compared, not values: the handle's own object must be returned, neither copied
  // nor completed with the build's values.
  EXPECT_EQ(&settings_or_build(app.update_settings), update_given.get());
  EXPECT_EQ(&settings_or_build(app.java_settings), java_given.get());
  EXPECT_EQ(&settings_or_build(app.support_settings), support_given.get());
  EXPECT_EQ(&settings_or_build(app.sync_hooks), sync_given.get());
}

}  // namespace
}  // namespace orvex::commands
