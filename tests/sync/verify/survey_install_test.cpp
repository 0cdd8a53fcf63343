// The survey of an install before hashing: which finding each file gets, in which order the rules
// apply, and what a file still to be hashed carries into the hashing.
#include "sync/verify/survey_install.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/install_fixture.hpp"

namespace orvex::verify {
namespace {

TEST(SurveyInstall, EachFileGetsTheFirstFindingThatApplies) {
  constexpr std::uint64_t kSecond = 1'700'000'000;
  struct Case {
    const char* name;
    std::optional<FileStat> on_disk;
    std::string sha256;
    std::uint64_t manifest_size;
    bool recorded;  // the record saw the file as it is on disk
    Finding finding;
  };
  const FileStat disk{.size = 8, .mtime_seconds = kSecond, .regular = true};
  const std::string digest(64, 'a');
  const std::vector<Case> cases = {
      {"absent, though the record vouches for it", std::nullopt, digest, 8, true, Finding::missing},
      {"absent, with a blank digest", std::nullopt, "", 8, false, Finding::missing},
      {"blank digest, though the record vouches for it", disk, " \u00a0\t", 8, true, Finding::blank_digest},
      {"a folder with a blank digest", FileStat{.size = 4096, .regular = false}, "", 8, false, Finding::blank_digest},
      {"vouched for by the record", disk, digest, 8, true, Finding::trusted},
      {"record and disk agree, the manifest changed the file", disk, digest, 9, true, Finding::to_hash},
      {"record and disk agree, the manifest changed the file keeping its length", disk, std::string(64, 'b'), 8, true,
       Finding::to_hash},
      {"not in the record", disk, digest, 8, false, Finding::to_hash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastPathTable table;
    if (c.recorded) table.emplace("mods/pack.jar", RecordedFile{disk.size, *disk.mtime_seconds, digest});
    records::ManifestFile file;
    file.path = "mods\\pack.jar";
    file.sha256 = c.sha256;
    file.size = c.manifest_size;
    EXPECT_EQ(file_finding(file, "mods/pack.jar", c.on_disk, table), c.finding);
  }
}

// What the hashing needs comes from the survey: the rel it reports, the path the join gave, the
// manifest's digest untouched, and the length on disk for the progress total.
TEST(SurveyInstall, AJobCarriesTheJoinTheDigestAndTheLengthOnDisk) {
  test::InstallFixture fx;
  fx.write("mods/a.jar", "five!");
  fx.list("mods\\a.jar", "ABC ", 99);
  fx.add_listed("mods/gone.jar", "g");
  fx.write("blank.txt", "b");
  fx.list("blank.txt", "", 1);

  auto survey = survey_install(fx.manifest().files, fx.root(), {}, 8);
  ASSERT_TRUE(survey.has_value()) << survey.error();
  EXPECT_EQ(survey->missing, std::vector<std::string>{"mods/gone.jar"});
  EXPECT_EQ(survey->blank_digest, std::vector<std::string>{"blank.txt"});
  ASSERT_EQ(survey->jobs.size(), 1u);
  const HashJob& job = survey->jobs[0];
  EXPECT_EQ(job.rel, "mods/a.jar");
  EXPECT_EQ(job.absolute, fx / "mods/a.jar");
  EXPECT_EQ(job.expected_sha256, "ABC ");
  EXPECT_EQ(job.size, 5u);

  fx.add_listed("../escape.txt", "e");
  fx.add_listed("../../second.txt", "e");
  EXPECT_EQ(survey_install(fx.manifest().files, fx.root(), {}, 8).error(),
            fmt::format("Tentative de path traversal bloquee: {}", (fx.root() / "../escape.txt").string()));
}

}  // namespace
}  // namespace orvex::verify
