// Loader kind, platform file selection and download address resolution.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sync/manifest/manifest_rules.hpp"

namespace {

using namespace orvex::records;

// Matching ignores ASCII case but takes the whole string: "FoRgE" is forge, while "forge " with
// its trailing space and "neo-forge" with its hyphen are not trimmed or normalised and fall back
// to vanilla. An unknown type such as "quilt" therefore gives the same kind as "vanilla" itself,
// with no error to tell them apart.
TEST(ManifestRules, LoaderKind) {
  const std::vector<std::pair<std::string, LoaderKind>> cases = {
      {"forge", LoaderKind::forge},       {"FoRgE", LoaderKind::forge},      {"NeoForge", LoaderKind::neoforge},
      {"FABRIC", LoaderKind::fabric},     {" forge", LoaderKind::vanilla},   {"forge ", LoaderKind::vanilla},
      {"vanilla", LoaderKind::vanilla},   {"quilt", LoaderKind::vanilla},    {"", LoaderKind::vanilla},
      {"neo-forge", LoaderKind::vanilla},
  };
  for (const auto& [type, kind] : cases) EXPECT_EQ(loader_kind(type), kind) << '"' << type << '"';
  EXPECT_EQ(loader_kind_name(LoaderKind::neoforge), "neoforge");
  EXPECT_EQ(loader_kind_name(LoaderKind::vanilla), "vanilla");
}

TEST(ManifestRules, PlatformSelection) {
  using Platforms = std::optional<std::vector<std::string>>;
  struct Case {
    Platforms platforms;
    bool for_windows;
  };
  // An absent list and an empty list both mean no restriction. Otherwise one entry must equal the
  // platform exactly, so a change of case or a leading space excludes the file.
  const std::vector<Case> cases = {
      {std::nullopt, true},
      {std::vector<std::string>{}, true},
      {std::vector<std::string>{"windows-x64"}, true},
      {std::vector<std::string>{"linux-x64", "windows-x64"}, true},
      {std::vector<std::string>{"WINDOWS-X64"}, false},
      {std::vector<std::string>{" windows-x64"}, false},
      {std::vector<std::string>{"linux-x64"}, false},
  };
  ModpackManifest manifest;
  // The index becomes the path, so the list checked after the loop can be traced back to its case:
  // f0 to f3 are the four cases expected to match.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ManifestFile f;
    f.path = "f" + std::to_string(i);
    f.platforms = cases[i].platforms;
    EXPECT_EQ(belongs_to_platform(f, "windows-x64"), cases[i].for_windows) << i;
    manifest.files.push_back(f);
  }
  std::vector<std::string> selected;
  for (const ManifestFile& f : platform_files(manifest, "windows-x64")) selected.push_back(f.path);
  // Comparing whole vectors also pins the order: selected files keep their manifest order.
  EXPECT_EQ(selected, (std::vector<std::string>{"f0", "f1", "f2", "f3"}));

  manifest.files.clear();
  EXPECT_TRUE(platform_files(manifest, "windows-x64").empty());
}

TEST(ManifestRules, DownloadAddress) {
  struct Case {
    const char* base;
    const char* url;
    const char* address;
  };
  const std::vector<Case> cases = {
      {"https://cdn.example.test/packs/", "https://other.example.test/x.jar", "https://other.example.test/x.jar"},
      {"https://cdn.example.test/packs/", "http://other.example.test/x.jar", "http://other.example.test/x.jar"},
      {"https://cdn.example.test/packs/", "HTTPS://other.example.test/x.jar",
       "https://cdn.example.test/packs/HTTPS://other.example.test/x.jar"},
      {"https://cdn.example.test:8443/packs/ulmar", "/files/a.jar", "https://cdn.example.test:8443/files/a.jar"},
      {"https://cdn.example.test", "/files/a.jar", "https://cdn.example.test/files/a.jar"},
      {"cdn.example.test/packs//", "/files/a.jar", "cdn.example.test/packs/files/a.jar"},
      {"https://cdn.example.test/packs///", "mods/a.jar", "https://cdn.example.test/packs/mods/a.jar"},
      {"https://cdn.example.test/packs", "mods/a.jar", "https://cdn.example.test/packs/mods/a.jar"},
      {"https://cdn.example.test/packs/", "", "https://cdn.example.test/packs/"},
      {"", "a", "/a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_file_url(c.base, c.url), c.address) << c.base << " + " << c.url;
  }
  // The overload taking records must give the same result as joining baseUrl and url by hand.
  ModpackManifest m;
  m.baseUrl = "https://cdn.example.test/p/";
  ManifestFile f;
  f.url = "x";
  EXPECT_EQ(resolve_file_url(m, f), "https://cdn.example.test/p/x");
}

}  // namespace
