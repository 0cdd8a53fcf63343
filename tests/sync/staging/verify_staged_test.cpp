/*
 * Checks staged files against manifest entries and compares the outcome with exact error texts. A
 * typical case stages a file, takes the entry that matches it and spoils one field, so that a
 * single rule decides the answer. The same plans go through the single-threaded check and the
 * sliced one, which must agree on the failure that comes first in the plan. Paths that leave the
 * folder, a folder in a file's place and links are tried separately, because there the refusal
 * comes from the path or the system and not from the entry.
 */
#include "sync/staging/verify_staged.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/install_fixture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::staging {
namespace {

using records::ManifestFile;
using test::entry_for;

class VerifyStagedFilesTest : public ::testing::Test {
 public:
  // Stages `content` at `path` and answers the matching manifest entry.
  ManifestFile staged(const std::string& path, const std::string& content) {
    staging.write_file(path, content);
    return entry_for(path, content);
  }

  // Cases of one test share this folder and nothing is cleared between them, so a path meant to be
  // missing, such as many/gone.txt, must not be staged by another case.
  test::TempDir staging;
};

TEST_F(VerifyStagedFilesTest, FirstFailureInPlanOrderIsTheAnswer) {
  const std::string kib(1024, 'k');
  struct Case {
    const char* name;
    // Takes the fixture because building a plan also writes its files; it runs once for each of
    // the two checks and rewrites the same content.
    std::function<std::vector<ManifestFile>(VerifyStagedFilesTest&)> plan;
    const char* error;  // nullptr: the check passes
  };
  const Case cases[] = {
      {"empty plan", [](auto&) { return std::vector<ManifestFile>{}; }, nullptr},
      {"all good, backslash path",
       [](auto& t) {
         auto jar = t.staged("mods/a.jar", "a");
         // The file lies at mods/a.jar, and on Linux a backslash is an ordinary character in a
         // name, so the entry is found only if the check turns it into a slash.
         jar.path = "mods\\a.jar";
         return std::vector{t.staged("config/x.toml", "x"), jar};
       },
       nullptr},
      {"missing staged file",
       [](auto& t) { return std::vector{t.staged("ok.txt", "ok"), entry_for("mods\\gone.jar", "g")}; },
       "Fichier staging manquant: mods/gone.jar"},
      {"one byte short",
       [&](auto& t) {
         // The digest is that of the 1023 bytes really staged, so only the size, raised to 1024
         // below, is wrong.
         auto file = t.staged("big.bin", kib.substr(1));
         file.size = 1024;
         return std::vector{file};
       },
       "Taille staging invalide pour big.bin: attendu 1024, obtenu 1023"},
      {"blank digest",
       [](auto& t) {
         auto file = t.staged("blank.txt", "b");
         // Space, tab and a no-break space: blank must cover more than ASCII whitespace, and the
         // answer is "missing" rather than "invalid".
         file.sha256 = " \t\u00a0";
         return std::vector{file};
       },
       "SHA-256 manquant dans le manifest pour blank.txt — fichier refusé."},
      {"wrong digest",
       [](auto& t) {
         auto file = t.staged("bad.txt", "content");
         // The size still fits the staged content, so the check gets as far as the digest.
         file.sha256 = entry_for("bad.txt", "other").sha256;
         return std::vector{file};
       },
       "SHA-256 staging invalide pour bad.txt"},
      {"upper-case digest",
       [](auto& t) {
         auto file = t.staged("upper.txt", "content");
         // Digests are compared letter by letter, so the right one in capitals is refused. The
         // inner cast keeps a negative char from reaching toupper, where it would be undefined.
         for (char& c : file.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         return std::vector{file};
       },
       "SHA-256 staging invalide pour upper.txt"},
      {"digest with a trailing space",
       [](auto& t) {
         auto file = t.staged("space.txt", "content");
         file.sha256 += " ";
         return std::vector{file};
       },
       "SHA-256 staging invalide pour space.txt"},
      {"first failure wins",
       [](auto& t) {
         auto wrong = t.staged("first.txt", "1");
         // "1" and "2" are both one byte long, so the size passes and the digest is what fails,
         // ahead of the missing second file.
         wrong.sha256 = entry_for("first.txt", "2").sha256;
         return std::vector{wrong, entry_for("second.txt", "missing too")};
       },
       "SHA-256 staging invalide pour first.txt"},
      {"first failure in plan order wins over later slices",
       [](auto& t) {
         std::vector<ManifestFile> plan;
         for (int i = 0; i < 32; ++i) plan.push_back(t.staged("many/" + std::to_string(i) + ".txt", "same"));
         // "same" is 4 bytes, so entry 9 fails on its size and entry 30 on its absence. A slice
         // may meet entry 30 sooner, but the answer must still be entry 9's.
         plan[9].size = 5;
         plan[30] = entry_for("many/gone.txt", "g");
         return plan;
       },
       "Taille staging invalide pour many/9.txt: attendu 5, obtenu 4"},
  };
  using Check = std::expected<void, std::string> (*)(const std::filesystem::path&, std::span<const ManifestFile>);
  for (const auto& [check_name, check] :
       {std::pair<const char*, Check>{"one thread", &verify_staged_files}, {"in slices", &verify_staged_in_parallel}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << check_name << ": " << c.name);
      const auto plan = c.plan(*this);
      const auto result = check(staging.path(), plan);
      if (c.error == nullptr) {
        // The message is evaluated only when the expectation fails, so error() is not called on a
        // result that holds success.
        EXPECT_TRUE(result) << result.error();
      } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
      }
    }
  }
}

TEST_F(VerifyStagedFilesTest, RefusalsAndSystemErrorsPassThrough) {
  // The refusal quotes the joined path with its ".." still in it, not a resolved one.
  const std::vector traversal{entry_for("../outside.txt", "x")};
  EXPECT_EQ(verify_staged_files(staging.path(), traversal).error(),
            "Tentative de path traversal bloquee: " + (staging / "../outside.txt").string());

  // A folder staged where a file belongs: its size may even match, but it cannot be read as a file.
  const auto folder = staging.make_dir("folder");
  auto entry = entry_for("folder", "");
  struct stat info{};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // A folder's size depends on the file system, so it is read from the folder itself; with a fixed
  // number the size check could answer before the read fails with EISDIR, 21 on Linux.
  entry.size = static_cast<std::uint64_t>(info.st_size);
  const std::vector plan{entry};
  EXPECT_EQ(verify_staged_files(staging.path(), plan).error(), "Is a directory (os error 21)");
}

// A staged file or folder that is a link is never read through as a plain one: the join's full road
// answers it, so one out of the staging folder is refused even when what it points to is right, and
// one within it is read as the join reads it.
TEST_F(VerifyStagedFilesTest, LinksTakeTheJoinsRoad) {
  test::TempDir outside;
  // Every target holds "right", the content the entries are built from, so size and digest would
  // pass and a refusal can only come from the link.
  outside.write_file("right.jar", "right");
  outside.write_file("mods/right.jar", "right");
  staging.write_file("real/inside.jar", "right");
  std::filesystem::create_symlink(outside / "right.jar", staging / "out.jar");
  staging.make_dir("files");
  std::filesystem::create_symlink(outside / "right.jar", staging / "files/out.jar");
  // Here the link is a folder on the way and the last part is a plain file, so looking at the last
  // part alone would miss it.
  std::filesystem::create_directory_symlink(outside / "mods", staging / "mods");
  std::filesystem::create_symlink(staging / "real/inside.jar", staging / "files/in.jar");
  struct Case {
    const char* path;
    bool refused;
  };
  const Case cases[] = {
      {"out.jar", true},
      {"files/out.jar", true},
      {"mods/right.jar", true},
      {"files/in.jar", false},
  };
  using Check = std::expected<void, std::string> (*)(const std::filesystem::path&, std::span<const ManifestFile>);
  for (const auto& [check_name, check] :
       {std::pair<const char*, Check>{"one thread", &verify_staged_files}, {"in slices", &verify_staged_in_parallel}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << check_name << ": " << c.path);
      // With a plain file beside it, so that the parallel check has more than one to take.
      const std::vector plan{staged("plain.txt", "plain"), entry_for(c.path, "right")};
      const auto result = check(staging.path(), plan);
      if (c.refused) {
        ASSERT_FALSE(result);
        // The path named is the one inside the staging folder, not the link's target.
        EXPECT_EQ(result.error(), "Tentative de path traversal bloquee: " + (staging / c.path).string());
      } else {
        EXPECT_TRUE(result) << result.error();
      }
    }
  }
}

}  // namespace
}  // namespace orvex::staging
