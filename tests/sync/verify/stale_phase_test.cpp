// The stale list: what the previous record lists, the manifest no longer has and the disk still
// holds, with the record's texts compared as stored.
#include "sync/verify/stale_phase.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include <algorithm>

#include "sync/verify/platform_files.hpp"
#include "support/install_fixture.hpp"

namespace orvex::verify {
namespace {

using Strings = std::vector<std::string>;

TEST(StalePhase, ListsWhatTheRecordHadTheManifestDropsAndTheDiskKeeps) {
  struct Case {
    const char* name;
    std::function<void(test::InstallFixture&)> build;
    std::expected<Strings, std::string> stale;
  };
  const std::vector<Case> cases = {
      {"no record: nothing is stale", [](auto& fx) { fx.add("mods/a.jar", "a"); }, Strings{}},
      {"kept, dropped and gone",
       [](auto& fx) {
         fx.add("mods/kept.jar", "k");
         fx.write("mods/dropped.jar", "d");
         fx.write_record({"mods/kept.jar", "mods/dropped.jar", "mods/gone.jar"});
       },
       Strings{"mods/dropped.jar"}},
      {"the manifest's paths are compared as rels",
       [](auto& fx) {
         fx.add("config\\b.toml", "b");
         fx.write_record({"config/b.toml"});
       },
       Strings{}},
      {"the record's texts are compared as stored, and found on disk as rels",
       [](auto& fx) {
         fx.add("mods/kept.jar", "k");
         fx.write_record({"mods\\kept.jar", "mods/kept.jar"});
       },
       Strings{"mods\\kept.jar"}},
      {"a folder still there is stale, in the record's order",
       [](auto& fx) {
         fx.write("z.txt", "z");
         fx.write("old/inner.txt", "i");
         fx.write_record({"z.txt", "old"});
       },
       Strings{"z.txt", "old"}},
      {"a record that cannot be read",
       [](auto& fx) {
         fx.make_root();
         std::filesystem::create_directories(fx / ".orvex-manifest.json");
       },
       std::unexpected(std::string("Is a directory (os error 21)"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::InstallFixture fx;
    c.build(fx);
    EXPECT_EQ(stale_phase(read_record_if_present(fx.root()), fx.manifest().files, fx.root()), c.stale);
  }
}

// A long record is compared on several threads, most of its texts by position: a text out of place,
// one spelt with backslashes or one the manifest dropped still gets the rule's answer.
TEST(StalePhase, LongRecordsFollowTheSameRule) {
  test::InstallFixture fx;
  fx.make_root();
  Strings listed, stale;
  for (std::size_t i = 0; i < 6000; ++i) {
    const std::string rel = fmt::format("mods/d{}/f{:05}", i % 13, i);
    if (i % 1000 == 500) {  // dropped by the manifest, still on disk, listed twice
      fx.write(rel, "x");
      std::string with_backslashes = rel;
      std::replace(with_backslashes.begin(), with_backslashes.end(), '/', '\\');
      for (const std::string& text : {rel, with_backslashes}) {
        listed.push_back(text);
        stale.push_back(text);
      }
      continue;
    }
    if (i % 1000 == 700) {  // dropped by the manifest and gone from disk
      listed.push_back(rel);
      continue;
    }
    fx.list(rel, "d", 1);
    listed.push_back(i % 1000 == 900 ? fmt::format("mods/d{}/f{:05}", (i + 1) % 13, i + 1) : rel);  // out of place
  }
  fx.write_record(listed);
  for (const std::size_t threads : {1, 8}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(stale_phase(read_record_if_present(fx.root()), file_refs(fx.manifest().files), fx.root(), threads), stale);
  }
}

}  // namespace
}  // namespace orvex::verify
