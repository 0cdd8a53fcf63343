// The stale list: what the previous record lists, the manifest no longer has and the disk still
// holds, with the record's texts compared as stored.
#include "sync/verify/stale_phase.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include <algorithm>

#include "sync/verify/platform_files.hpp"
#include "sync/verify/survey_install.hpp"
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

// With the notes the survey left in the fast-path table, most texts are told without comparing
// them with the manifest: each still gets the rule's answer, whether its entry was kept for its
// rel, spelt with backslashes, given twice, given without a time, or out of place.
TEST(StalePhase, TheSurveysNotesGiveTheRulesAnswer) {
  test::InstallFixture fx;
  fx.make_root();
  Strings listed;
  std::vector<records::LocalFileEntry> entries;
  auto record = [&](const std::string& text, std::optional<std::uint64_t> mtime = 1'700'000'000) {
    listed.push_back(text);
    entries.push_back(records::LocalFileEntry{text, "d", 1, mtime, "1.4.0"});
  };
  for (const std::size_t fillers : {0, 6000}) {
    SCOPED_TRACE(fillers);
    fx.manifest().files.clear();
    listed.clear();
    entries.clear();
    for (std::size_t i = 0; i < fillers; ++i) {
      fx.list(fmt::format("fill/d{}/f{:05}", i % 13, i), "d", 1);
      record(fmt::format("fill/d{}/f{:05}", i % 13, i));
    }
    fx.list("mods/kept.jar", "d", 1);
    fx.list("conf\\c.toml", "d", 1);
    fx.list("mods/both.jar", "d", 1);
    fx.list("mods/blank.cfg", "", 1);  // corrupted without a lookup of its own
    fx.list("mods/late.jar", "d", 1);
    for (const char* rel : {"mods/kept.jar", "mods/both.jar", "mods/blank.cfg", "mods/dropped.jar", "mods/kept.jar.bak",
                            "mods/twice.jar", "mods/untimed.jar"}) {
      fx.write(rel, "x");
    }
    record("mods/kept.jar");
    record("conf/c.toml");
    record("mods/both.jar");               // kept, given again further on
    record("mods/blank.cfg");
    record("mods/dropped.jar");            // dropped by the manifest, still on disk
    record("mods\\kept.jar");              // the manifest's rel, spelt with a backslash
    record("mods/gone.jar");               // dropped and gone
    record("mods/twice.jar");              // dropped, on disk, given twice
    record("mods/twice.jar");
    record("mods/untimed.jar", std::nullopt);  // dropped, on disk, without a time
    record("mods/late.jar");               // the manifest has it at another position
    record("mods/both.jar");
    listed.push_back("mods/kept.jar.bak");  // a text that is not its entry's
    entries.push_back(records::LocalFileEntry{"mods/other.jar", "d", 1, 1'700'000'000, "1.4.0"});
    fx.write_record(listed, entries);
    const Strings stale{"mods/dropped.jar", "mods\\kept.jar", "mods/twice.jar", "mods/twice.jar", "mods/untimed.jar",
                        "mods/kept.jar.bak"};
    for (const std::size_t threads : {1, 8}) {
      SCOPED_TRACE(threads);
      std::optional<RecordRead> read = read_record_if_present(fx.root());
      ASSERT_TRUE(read && *read);
      const FastPathTable table((*read)->entries(), threads);
      const auto files = file_refs(fx.manifest().files);
      ASSERT_TRUE(survey_install(files, fx.root(), table, threads).has_value());
      EXPECT_EQ(stale_phase(std::move(read), files, fx.root(), threads, &table), stale);
      EXPECT_EQ(stale_phase(read_record_if_present(fx.root()), files, fx.root(), threads), stale);
    }
  }
}

}  // namespace
}  // namespace orvex::verify
