#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "app/assets/decode.hpp"
#include "app/assets/security_policy.hpp"
#include "base/codec/base64.hpp"

namespace orvex::assets {
namespace {

constexpr std::string_view kConfigured =
    "default-src 'self'; script-src 'self'; connect-src 'self' https://api.orvex.test; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; base-uri 'self'; "
    "frame-ancestors 'none'";

std::string csp_source_of(const std::string& bytes) {
  std::uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), digest);
  return "'sha256-" + codec::encode_base64(std::span<const std::uint8_t>(digest, sizeof digest)) + "'";
}

std::vector<std::string> served_script_digests() {
  std::vector<std::string> digests;
  for (const auto& asset : asset_table())
    if (asset.content_type == "text/javascript") digests.push_back(csp_source_of(decode(asset).value()));
  return digests;
}

std::string directive(std::string_view policy, std::string_view name) {
  const std::string prefix = std::string(name) + " ";
  for (std::size_t at = 0; at < policy.size();) {
    auto end = policy.find("; ", at);
    auto d = policy.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (d.starts_with(prefix)) return std::string(d);
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  return {};
}

TEST(SecurityPolicy, HashesAreTheDigestsOfTheServedModuleScripts) {
  const auto digests = served_script_digests();
  ASSERT_FALSE(digests.empty());
  const std::set<std::string> expected(digests.begin(), digests.end());
  const std::set<std::string> recorded(script_hashes().begin(), script_hashes().end());
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(script_hashes().size(), digests.size());
  for (auto hash : script_hashes()) EXPECT_EQ(hash.size(), std::string_view("'sha256-'").size() + 44) << hash;
}

TEST(SecurityPolicy, EntryPageHeaderListsEveryScriptHashAfterSelf) {
  const std::string header = security_policy_header(kConfigured, "/index.html");
  std::string expected = "script-src 'self'";
  for (auto hash : script_hashes()) expected += " " + std::string(hash);
  EXPECT_EQ(directive(header, "script-src"), expected);
  EXPECT_EQ(directive(header, "default-src"), "default-src 'self'");
  EXPECT_EQ(directive(header, "frame-ancestors"), "frame-ancestors 'none'");
  // The entry page has no inline script.
  for (const auto& page : page_script_hashes())
    if (page.page == "/index.html") EXPECT_TRUE(page.inline_scripts.empty());
}

TEST(SecurityPolicy, AddsHashesToScriptSrcOnly) {
  const std::vector<std::string_view> hashes{"'sha256-AAA='", "'sha256-BBB='"};
  struct Case {
    std::string_view configured;
    std::string_view served;
  };
  const std::vector<Case> cases{
      {"default-src 'self'; script-src 'self'; object-src 'none'",
       "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; object-src 'none'"},
      {"script-src 'self' https://cdn.test", "script-src 'self' 'sha256-AAA=' 'sha256-BBB=' https://cdn.test"},
      {"script-src 'none'", "script-src 'none' 'sha256-AAA=' 'sha256-BBB='"},
      {"default-src 'self'; img-src 'self' data:", "default-src 'self'; img-src 'self' data:"},
      {"default-src 'self';  script-src  'self' ; ", "default-src 'self'; script-src 'self' 'sha256-AAA=' 'sha256-BBB='"},
      {"script-src-elem 'self'", "script-src-elem 'self'"},
  };
  for (const auto& c : cases) EXPECT_EQ(add_script_hashes(c.configured, hashes), c.served) << c.configured;
  EXPECT_EQ(add_script_hashes(kConfigured, {}), kConfigured);
}

}  // namespace
}  // namespace orvex::assets
