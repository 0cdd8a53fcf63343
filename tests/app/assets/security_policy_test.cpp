// The Content-Security-Policy header sent with the page's HTML: the window's configured policy with
// the module-script hashes added to script-src.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "app/assets/security_policy.hpp"
#include "app/assets/web_dist.hpp"
#include "base/codec/base64.hpp"
#include "orvex/build_settings.hpp"
#include "support/temp_dir.hpp"

namespace orvex::assets {
namespace {

namespace fs = std::filesystem;

// The window's configured policy, directive for directive; {backend} is the build's backend origin.
constexpr std::string_view kConfigured =
    "default-src 'self'; script-src 'self'; "
    "connect-src 'self' {backend} https://api.minecraftservices.com https://user.auth.xboxlive.com "
    "https://xsts.auth.xboxlive.com; "
    "img-src 'self' data: https://orvex-network.fr https://play.orvex-network.fr https://mc-heads.net {backend}; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; base-uri 'self'; "
    "frame-ancestors 'none'";

// What the entry page is served with: {hashes} are the module scripts' hashes, in path order.
constexpr std::string_view kEntryPageHeader =
    "default-src 'self'; script-src 'self' {hashes}; "
    "connect-src 'self' {backend} https://api.minecraftservices.com https://user.auth.xboxlive.com "
    "https://xsts.auth.xboxlive.com; "
    "img-src 'self' data: https://orvex-network.fr https://play.orvex-network.fr https://mc-heads.net {backend}; "
    "style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; base-uri 'self'; "
    "frame-ancestors 'none'";

// A CSP hash source is the base64 of the raw digest bytes, not of their hex text, and the single
// quotes are part of its syntax.
std::string csp_source_of(const std::string& bytes) {
  std::uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), digest);
  return "'sha256-" + codec::encode_base64(std::span<const std::uint8_t>(digest, sizeof digest)) + "'";
}

// Taken from the page build's own files, not from the compiled-in table.
std::vector<std::string> built_script_hashes() {
  const fs::path dist(std::string(build::web_dist_dir));
  // Directory iteration has no defined order. The set sorts by path, which gives the hashes the
  // order the header is expected to list them in.
  std::set<std::string> scripts;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    const auto extension = entry.path().extension();
    if (entry.is_regular_file() && (extension == ".js" || extension == ".mjs")) {
      scripts.insert("/" + entry.path().lexically_relative(dist).generic_string());
    }
  }
  std::vector<std::string> hashes;
  // The slash added above is taken off again, because joining an absolute path would discard the
  // build folder.
  for (const std::string& script : scripts) hashes.push_back(csp_source_of(test::read_whole_file(dist / script.substr(1))));
  return hashes;
}

// Fills both templates. fmt ignores a named argument the text does not use, so kConfigured, which
// has no {hashes}, can be filled with an empty list. The text is known only at run time, hence
// fmt::runtime.
std::string filled(std::string_view text, const std::vector<std::string>& hashes) {
  return fmt::format(fmt::runtime(text), fmt::arg("backend", ::orvex::build::backend_base_url),
                     fmt::arg("hashes", fmt::join(hashes, " ")));
}

TEST(SecurityPolicy, EntryPageHeaderIsTheConfiguredPolicyWithTheBuiltScriptsHashes) {
  const auto hashes = built_script_hashes();
  // With no scripts found, the header would be compared without a single hash in it, which would
  // prove nothing about adding them.
  ASSERT_FALSE(hashes.empty());
  // The backend origin is filled in on both sides, so the hashes are the only difference between
  // the policy passed in and the header expected back.
  EXPECT_EQ(security_policy_header(filled(kConfigured, {}), "/index.html"), filled(kEntryPageHeader, hashes));
}

TEST(SecurityPolicy, HashesAreTheDigestsOfTheBuiltModuleScripts) {
  const auto built = built_script_hashes();
  const std::vector<std::string> recorded(script_hashes().begin(), script_hashes().end());
  // Compares order as well as content: the compiled-in hashes must follow the path order of
  // built_script_hashes.
  EXPECT_EQ(recorded, built);
  // A SHA-256 digest has 32 bytes, which base64 writes as 11 groups of 4 characters, 44 with the
  // padding. The prefix and the quotes add 9, so each source is 53 characters long.
  for (auto hash : script_hashes()) EXPECT_EQ(hash.size(), std::string_view("'sha256-'").size() + 44) << hash;
  for (const auto& page : page_script_hashes()) {
    // Pages have their inline scripts' hashes listed apart from the module scripts'. The entry
    // page must have none, which is why kEntryPageHeader has a place for module hashes only.
    if (page.page == "/index.html") {
      EXPECT_TRUE(page.inline_scripts.empty()) << "the entry page has no inline script";
    }
  }
}

TEST(SecurityPolicy, AddsHashesToScriptSrcOnly) {
  const std::vector<std::string_view> hashes{"'sha256-AAA='", "'sha256-BBB='"};
  struct Case {
    std::string_view configured;
    std::string_view served;
  };
  // The hashes go right after the first source, ahead of any further ones. A policy without
  // script-src is left as it is, with no directive added. Repeated spaces are collapsed and a
  // trailing semicolon is dropped. The directive name is matched whole, so script-src-elem gets no
  // hashes.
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
  const std::string configured = filled(kConfigured, {});
  // With no hashes to add, the policy comes back character for character.
  EXPECT_EQ(add_script_hashes(configured, {}), configured);
}

}  // namespace
}  // namespace orvex::assets
