// The compiled-in table against the page build it was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/assets/asset_table.hpp"
#include "app/assets/content_type.hpp"
#include "app/assets/decode.hpp"
#include "app/assets/web_dist.hpp"
#include "support/temp_dir.hpp"

namespace orvex::assets {
namespace {

namespace fs = std::filesystem;

fs::path dist_dir() { return fs::path(std::string(build::web_dist_dir)); }

// Keys take the table's form, a leading slash and forward slashes: assets/a.js under the build
// folder becomes "/assets/a.js".
std::set<std::string> built_files() {
  std::set<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(dist_dir()))
    if (entry.is_regular_file()) keys.insert("/" + entry.path().lexically_relative(dist_dir()).generic_string());
  return keys;
}

std::string entry_page() {
  for (const auto& asset : asset_table())
    if (asset.path == "/index.html") return decode(asset).value();
  // A failure recorded here does not stop the test: the caller goes on with an empty page, which
  // fails its required parts but would pass its checks for absent ones.
  ADD_FAILURE() << "no entry page";
  return {};
}

TEST(AssetTable, HoldsExactlyTheBuiltFiles) {
  // Stops the test here, because iterating over a folder that does not exist throws.
  ASSERT_TRUE(fs::is_directory(dist_dir())) << dist_dir();
  std::set<std::string> keys;
  // The set would hide a path listed twice, so each insertion must report a new key.
  for (const auto& asset : asset_table()) EXPECT_TRUE(keys.insert(std::string(asset.path)).second) << asset.path;
  EXPECT_EQ(keys, built_files());
  for (const char* required : {"/index.html", "/brand/orvex-logo-transparent.png", "/brand/orvex-favicon.png"})
    EXPECT_TRUE(keys.contains(required)) << required;
  // Only the start and the end of these names are checked, as the part between them is not fixed
  // here.
  EXPECT_TRUE(std::ranges::any_of(keys, [](const std::string& k) { return k.starts_with("/assets/index-") && k.ends_with(".js"); }));
  EXPECT_TRUE(std::ranges::any_of(keys, [](const std::string& k) { return k.starts_with("/assets/index-") && k.ends_with(".css"); }));
}

TEST(AssetTable, EveryEntryDecompressesToTheBuiltFile) {
  for (const auto& asset : asset_table()) {
    SCOPED_TRACE(std::string(asset.path));
    auto bytes = decode(asset);
    // Must stop on an error: the next check reads the value.
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    // The leading slash is dropped because joining an absolute path would replace the build folder
    // instead of extending it.
    EXPECT_EQ(*bytes, test::read_whole_file(dist_dir() / fs::path(std::string(asset.path.substr(1)))));
    EXPECT_EQ(asset.content_type, content_type_for(asset.path));
    // A file type that content_type_for does not know would pass the line above, since both sides
    // would be the default. This check makes it fail.
    EXPECT_NE(asset.content_type, kDefaultContentType);
  }
}

TEST(AssetTable, EntryPageLoadsOnlyWhatShipsWithIt) {
  const std::string html = entry_page();
  for (const char* part : {"<html lang=\"fr\">", "<link rel=\"icon\" type=\"image/png\" href=\"/brand/orvex-logo-transparent.png\"",
                           "<meta charset=\"UTF-8\"", "<meta name=\"theme-color\" content=\"#0a0805\"",
                           "<title>Orvex Ulmar Launcher</title>", "<script type=\"module\" crossorigin src=\"/assets/index-",
                           "<link rel=\"stylesheet\" crossorigin href=\"/assets/index-", "<div id=\"root\"></div>",
                           "Orvex Ulmar Launcher — desktop launcher Minecraft Forge"})
    EXPECT_NE(html.find(part), std::string::npos) << part;
  // No outside host is reached at start: no preconnect hint, no web-font service, no absolute URL.
  for (const char* absent : {"preconnect", "http://", "https://", "//fonts."}) EXPECT_EQ(html.find(absent), std::string::npos) << absent;
}

TEST(AssetTable, PngFilesAreReallyPng) {
  for (const auto& asset : asset_table()) {
    if (asset.content_type != "image/png") continue;
    const auto bytes = decode(asset).value();
    // The eight-byte PNG signature. Content shorter than that gives a shorter substring and fails
    // the comparison as well.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << asset.path;
  }
}

}  // namespace
}  // namespace orvex::assets
