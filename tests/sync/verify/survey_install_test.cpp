// The survey of an install before hashing: which finding each file gets, in which order the rules
// apply, and what a file still to be hashed carries into the hashing.
#include "sync/verify/survey_install.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/stat.h>

#include "sync/paths/path_guards.hpp"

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

// Links, folders, pipes and files under missing or odd folders: whatever road the survey takes for
// them, each gets the answer of the full join followed by a metadata read through links.
TEST(SurveyInstall, LinksAndOddEntriesGetTheFullRoadsAnswer) {
  struct Case {
    const char* name;
    std::vector<std::string> rels;
    bool vouched = false;  // the record vouches for each rel with the size and time seen through links
    std::size_t fillers = 0;  // plain files listed first, enough to spread the survey over threads
  };
  const std::vector<Case> cases = {
      {"a plain file", {"mods/real.jar"}},
      {"a link to a file inside, vouched for", {"mods/link.jar"}, true},
      {"a link to a file inside", {"mods/link.jar"}},
      {"a file under a linked folder", {"linked/real.jar"}, true},
      {"a link leaving the install", {"out.jar"}},
      {"a dangling link", {"dangle.jar"}},
      {"a folder where a file is listed", {"folder.jar"}},
      {"a pipe with a blank digest", {"pipe"}},
      {"under a missing folder", {"gone/x.jar"}},
      {"under a file", {"mods/real.jar/x"}},
      {"all of them among many plain files",
       {"mods/link.jar", "linked/real.jar", "folder.jar", "pipe", "gone/x.jar", "mods/real.jar/x", "mods/real.jar"},
       false, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::InstallFixture fx;
    const auto outside = fx.root().parent_path() / "outside.jar";
    fx.write("../outside.jar", "far");
    fx.write("mods/real.jar", "real");
    std::filesystem::create_symlink("real.jar", fx / "mods/link.jar");
    std::filesystem::create_directory_symlink(fx / "mods", fx / "linked");
    std::filesystem::create_symlink(outside, fx / "out.jar");
    std::filesystem::create_symlink(fx / "nowhere", fx / "dangle.jar");
    std::filesystem::create_directories(fx / "folder.jar");
    ASSERT_EQ(::mkfifo((fx / "pipe").c_str(), 0600), 0);
    for (std::size_t i = 0; i < c.fillers; ++i) fx.add(fmt::format("fill/d{}/f{}.bin", i % 9, i), "f");
    for (const std::string& rel : c.rels) fx.list(rel, rel == "pipe" ? "" : fx.sha256_of("real"), 4);

    FastPathTable table;
    InstallSurvey expected;
    std::optional<std::string> refusal;
    for (const records::ManifestFile& file : fx.manifest().files) {
      auto joined = paths::safe_join_install_path(fx.root(), file.path);
      if (!joined) {
        if (!refusal) refusal = joined.error();
        continue;
      }
      const std::optional<FileStat> on_disk = stat_file(*joined);
      if (c.vouched && on_disk) table.emplace(file.path, RecordedFile{on_disk->size, *on_disk->mtime_seconds, file.sha256});
      switch (file_finding(file, file.path, on_disk, table)) {
        case Finding::missing: expected.missing.push_back(file.path); break;
        case Finding::blank_digest: expected.blank_digest.push_back(file.path); break;
        case Finding::trusted: break;
        case Finding::to_hash: expected.jobs.push_back(HashJob{file.path, *joined, file.sha256, on_disk->size}); break;
      }
    }
    auto survey = survey_install(fx.manifest().files, fx.root(), table, 8);
    if (refusal) {
      ASSERT_FALSE(survey.has_value());
      EXPECT_EQ(survey.error(), *refusal);
      continue;
    }
    ASSERT_TRUE(survey.has_value()) << survey.error();
    EXPECT_EQ(survey->missing, expected.missing);
    EXPECT_EQ(survey->blank_digest, expected.blank_digest);
    ASSERT_EQ(survey->jobs.size(), expected.jobs.size());
    for (std::size_t i = 0; i < expected.jobs.size(); ++i) {
      EXPECT_EQ(survey->jobs[i].rel, expected.jobs[i].rel);
      EXPECT_EQ(survey->jobs[i].absolute, expected.jobs[i].absolute);
      EXPECT_EQ(survey->jobs[i].size, expected.jobs[i].size);
    }
    if (c.vouched) {
      EXPECT_TRUE(survey->jobs.empty());
    }
  }
}

}  // namespace
}  // namespace orvex::verify
