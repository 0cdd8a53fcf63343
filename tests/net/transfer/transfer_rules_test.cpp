// The transfer's pure rules: the chunk plan, URL texts, the redirect rule and the temporary name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/transfer/chunk_plan.hpp"
#include "net/transfer/file_download.hpp"
#include "net/transfer/transfer_client.hpp"
#include "net/transfer/url_text.hpp"

namespace orvex::transfer {
namespace {

TEST(ChunkPlan, RangesBySize) {
  struct Case {
    std::uint64_t size;
    std::size_t ranges;
    std::uint64_t first_length;
    ByteSpan last;
  };
  const Case cases[] = {
      {1, 1, 1, {0, 1}},
      {1'048'576, 1, 1'048'576, {0, 1'048'576}},
      {1'048'577, 5, 262'144, {1'048'576, 1'048'577}},
      {16'777'216, 4, 4'194'304, {12'582'912, 16'777'216}},
      {16'777'217, 9, 2'097'152, {16'777'216, 16'777'217}},
      {17 * 1'048'576, 8, 2'228'224, {15'597'568, 17'825'792}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto plan = chunk_plan(c.size);
    ASSERT_EQ(plan.size(), c.ranges);
    EXPECT_EQ(plan.front().end - plan.front().start, c.first_length);
    EXPECT_EQ(plan.back(), c.last);
    // Contiguous, covering the file exactly.
    std::uint64_t at = 0;
    for (const auto& span : plan) {
      EXPECT_EQ(span.start, at);
      at = span.end;
    }
    EXPECT_EQ(at, c.size);
  }
}

TEST(UrlText, PercentEncoding) {
  const std::pair<const char*, const char*> cases[] = {
      {"1.0.0 beta+2", "1.0.0%20beta%2B2"},
      {"windows-x64", "windows-x64"},
      {"a_b~c.d-e", "a_b~c.d-e"},
      {"é/?&=", "%C3%A9%2F%3F%26%3D"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(percent_encode_query(text), encoded) << text;
}

TEST(UrlText, FileUrlAgainstTheBase) {
  struct Case {
    const char* base;
    const char* url;
    const char* resolved;
  };
  const Case cases[] = {
      {"https://cdn.orvex.test/packs", "https://orvx.test/x.jar", "https://orvx.test/x.jar"},
      {"https://cdn.orvex.test/packs", "http://orvx.test/x.jar", "http://orvx.test/x.jar"},
      {"https://cdn.orvex.test:8443/packs/ulmar/", "/files/a.jar", "https://cdn.orvex.test:8443/files/a.jar"},
      {"https://cdn.orvex.test/packs///", "files/a.jar", "https://cdn.orvex.test/packs/files/a.jar"},
      {"https://cdn.orvex.test/packs/", "", "https://cdn.orvex.test/packs/"},
      {"https://cdn.orvex.test/packs", "HTTPS://orvx.test/a", "https://cdn.orvex.test/packs/HTTPS://orvx.test/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_file_url(c.base, c.url), c.resolved) << c.url;
}

TEST(TransferRedirects, OnlyTrustedHttpsHopsAndAtMostFive) {
  struct Case {
    unsigned urls_requested;
    const char* target;
    const char* refusal;  // empty: followed
  };
  const Case cases[] = {
      {1, "https://orvx.test/a", ""},
      {5, "https://CDN.orvex.test/a", ""},
      {6, "https://orvx.test/a", "trop de redirections pendant le téléchargement modpack"},
      {1, "http://orvx.test/a", "redirection de téléchargement hors des domaines autorisés"},
      {1, "https://evil.test/a", "redirection de téléchargement hors des domaines autorisés"},
      {1, "https://sub.orvx.test/a", "redirection de téléchargement hors des domaines autorisés"},
      {1, "https://user:pass@orvx.test/a", "redirection de téléchargement hors des domaines autorisés"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto verdict = transfer_redirect_policy(c.urls_requested, c.target);
    if (std::string(c.refusal).empty()) {
      EXPECT_TRUE(verdict);
    } else {
      ASSERT_FALSE(verdict);
      EXPECT_EQ(verdict.error(), c.refusal);
    }
  }
}

TEST(TransferClient, SettingsOfTheTransfer) {
  const auto config = transfer_client_config();
  EXPECT_EQ(config.user_agent, "Orvex Ulmar Launcher/2.0.10");
  EXPECT_EQ(config.total_timeout, std::chrono::seconds(300));
  EXPECT_EQ(config.max_idle_handles, 20u);
  EXPECT_EQ(config.protocols, "https");
  EXPECT_EQ(config.redirects.mode, http::RedirectPolicy::Mode::follow);
  EXPECT_TRUE(config.redirects.check_hop);
  // A stalled request ends after 30 s under 1 KiB/s, not at the 300 s limit.
  EXPECT_EQ(config.low_speed, (http::LowSpeedLimit{1024, std::chrono::seconds(30)}));
}

TEST(TempDownloadPath, BesideTheDestination) {
  EXPECT_EQ(*temp_download_path("/s/mods/a.jar"), std::filesystem::path("/s/mods/a.jar.tmp"));
  auto refused = temp_download_path("/s/mods/");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "nom de fichier invalide: /s/mods/");
}

}  // namespace
}  // namespace orvex::transfer
