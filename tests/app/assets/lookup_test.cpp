/*
 * Checks how a requested path is matched to an asset and how a content type follows from a path. A
 * small table made by hand exercises the fallbacks of lookup, then the compiled-in table is
 * queried through the overload that takes only a path.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/assets/asset_table.hpp"
#include "app/assets/content_type.hpp"
#include "app/assets/lookup.hpp"

namespace orvex::assets {
namespace {

// No stream and size zero: these tests compare paths and types and never decode an entry.
Asset entry(std::string_view path) { return Asset{path, content_type_for(path), {}, 0}; }

const std::array kTable{entry("/index.html"), entry("/about.html"), entry("/docs/index.html"),
                        entry("/assets/index-1a2b3c4d.js"), entry("/brand/orvex-favicon.png")};

struct LookupCase {
  std::string_view path;
  std::string_view expected;
};

TEST(AssetLookup, FallsBackThroughHtmlIndexAndEntryPage) {
  // A missing leading slash and a trailing one are both tolerated. "/about" gains ".html" and
  // "/docs" gains "/index.html". What matches nothing gets the entry page, even a script name with
  // another hash, and matching is case-sensitive, so ".PNG" ends there too.
  const std::vector<LookupCase> cases{
      {"/index.html", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/index-1a2b3c4d.js", "/assets/index-1a2b3c4d.js"},
      {"assets/index-1a2b3c4d.js", "/assets/index-1a2b3c4d.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/about.html", "/about.html"},
      {"/assets/index-00000000.js", "/index.html"},
      {"/home/settings", "/index.html"},
      {"/brand/orvex-favicon.PNG", "/index.html"},
      {"/../index.html", "/index.html"},
  };
  for (const auto& c : cases) {
    auto found = lookup(kTable, c.path);
    ASSERT_TRUE(found.has_value()) << c.path;
    EXPECT_EQ(found->path, c.expected) << c.path;
  }
}

TEST(AssetLookup, NothingWithoutAnEntryPage) {
  // Without "/index.html" the last fallback has nothing to give, while the ".html" one still
  // works.
  const std::array table{entry("/about.html")};
  EXPECT_FALSE(lookup(table, "/missing").has_value());
  EXPECT_EQ(lookup(table, "/about")->path, "/about.html");
}

TEST(AssetLookup, CompiledTableFindsEveryKeyAndFallsBackToTheEntryPage) {
  // Each key must find its own entry, not one reached by a fallback.
  for (const auto& asset : asset_table()) EXPECT_EQ(lookup(asset.path)->path, asset.path);
  EXPECT_EQ(lookup("/")->path, "/index.html");
  EXPECT_EQ(lookup("/modpack")->path, "/index.html");
  EXPECT_EQ(lookup("/")->content_type, "text/html");
}

TEST(AssetContentType, FollowsTheExtension) {
  // Only a dot inside the last path component, and not at its start, begins an extension: "/.js"
  // and "/assets.js/file" both get the default type.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/index.html", "text/html"},
      {"/assets/index-1a2b3c4d.js", "text/javascript"},
      {"/assets/index-1a2b3c4d.css", "text/css"},
      {"/brand/orvex-logo-transparent.png", "image/png"},
      {"/assets/inter-latin-400-normal-Ab.woff2", "font/woff2"},
      {"/assets/x.woff", "font/woff"},
      {"/icon.svg", "image/svg+xml"},
      {"/manifest.json", "application/json"},
      {"/README", "application/octet-stream"},
      {"/.js", "application/octet-stream"},
      {"/assets.js/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace orvex::assets
