// The stale list: what the previous record lists, the manifest no longer has and the disk still
// holds, with the record's texts compared as stored.
#include "sync/verify/stale_phase.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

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

}  // namespace
}  // namespace orvex::verify
