/*
 * Checks which folder a modpack is installed into, given a preferred path, a manifest id and a
 * version. The path must lie inside the allowed roots and end in `current`. That folder is kept
 * when its record names the same manifest; otherwise the best matching sibling is taken, and
 * `current` is the answer again when there is none. The tests build real folders in a temporary
 * directory, with `.orvex-manifest.json` as the record that identifies each one.
 */
#include "sync/modpack_state/install_path.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/temp_dir.hpp"

namespace orvex::modpack_state {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view not_stable = "Chemin modpack stable invalide : composant current attendu.";

// `updated_at` is free text here and need not be a full date, because the resolver orders these
// values as text.
std::string record(std::string_view id, std::string_view version, std::string_view updated_at) {
  return fmt::format(R"({{"manifestId": "{}", "version": "{}", "files": [], "updatedAt": "{}"}})", id, version,
                     updated_at);
}

class InstallPath : public testing::Test {
 protected:
  test::TempDir data;
  // Initialised from `data`, which must stay declared above it. This is the only root, so any
  // other temporary folder counts as outside.
  paths::AllowedRoots roots{data.path(), std::nullopt};
  fs::path pack() const { return data / "modpacks" / "ulmar"; }
  // The id is always `pack-1`. An exact match in these tests is thus a record with that id and, by
  // default, version 2.0.0.
  std::expected<std::string, std::string> resolve(std::string preferred, std::string version = "2.0.0") {
    return resolve_modpack_install_dir(roots, {std::move(preferred), "pack-1", std::move(version)});
  }
};

TEST_F(InstallPath, KeepsCurrentOrTheBestSiblingOfTheSameManifest) {
  // What sits beside `current` under modpacks/ulmar.
  struct Sibling {
    std::string name;
    std::string content;  // the record's text; "" for a folder without one
    enum Kind { dir, file, link } kind = dir;
  };
  struct Case {
    const char* name;
    std::optional<std::string> current;  // `current`'s record; none: `current` does not exist
    std::vector<Sibling> siblings;
    std::string chosen;  // under modpacks/ulmar
  };
  // Older than `later_other` by five months, so its win shows that the version match is weighed
  // before the date.
  const std::string exact = record("pack-1", "2.0.0", "2025-01-01T00:00:00+00:00");
  const std::string later_other = record("pack-1", "1.9.0", "2025-06-01T00:00:00+00:00");
  // Siblings rank by exact version, then by later `updatedAt`, then by higher version. Versions
  // compare by number, so 1.10 beats 1.9, and fall back to byte order when they do not parse. The
  // "other order" rows swap names or creation order, so the winner cannot depend on how the folder
  // is listed. In the last row each sibling fails for a reason of its own.
  const Case cases[] = {
      {"nothing yet", std::nullopt, {}, "current"},
      {"current holds this manifest in another version", record("pack-1", "1.0", "2020-01-01"),
       {{"a", exact}}, "current"},
      {"exact beats a later inexact", std::nullopt, {{"a", later_other}, {"b", exact}}, "b"},
      {"exact beats a later inexact, other order", std::nullopt, {{"b", later_other}, {"a", exact}}, "a"},
      {"current of another manifest", record("pack-2", "2.0.0", "2030-01-01"), {{"old", exact}}, "old"},
      {"current's record unreadable", "{", {{"old", exact}}, "old"},
      {"later updatedAt among inexact", std::nullopt,
       {{"a", record("pack-1", "1.0", "2025-01-01")}, {"b", record("pack-1", "0.1", "2025-02-01")}}, "b"},
      {"a longer updatedAt counts as later", std::nullopt,
       {{"a", record("pack-1", "1.0", "2025-01-01T")}, {"b", record("pack-1", "1.0", "2025-01-01")}}, "a"},
      {"higher version on equal updatedAt", std::nullopt,
       {{"a", record("pack-1", "1.9", "2025-01-01")}, {"b", record("pack-1", "1.10", "2025-01-01")}}, "b"},
      {"higher version on equal updatedAt, other order", std::nullopt,
       {{"b", record("pack-1", "1.10", "2025-01-01")}, {"a", record("pack-1", "1.9", "2025-01-01")}}, "b"},
      {"unparseable versions in byte order", std::nullopt,
       {{"a", record("pack-1", "beta", "2025-01-01")}, {"b", record("pack-1", "alpha", "2025-01-01")}}, "a"},
      {"exact siblings by updatedAt", std::nullopt,
       {{"a", record("pack-1", "2.0.0", "2025-01-01")}, {"b", record("pack-1", "2.0.0", "2025-03-01")}}, "b"},
      {"no candidate", std::nullopt,
       {{"other-id", record("pack-2", "2.0.0", "2025-01-01")},
        {"plain-file", "", Sibling::file},
        {"junction", "", Sibling::link},
        {"no-record", ""},
        {"bad-record", "{\"manifestId\": \"pack-1\"}"}},
       "current"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data / "modpacks");
    fs::remove_all(data / "elsewhere");
    // Makes the parent only. Unless the row has a record for it, `current` does not exist and may
    // still be the answer.
    data.make_dir("modpacks/ulmar");
    if (c.current) data.write_file("modpacks/ulmar/current/.orvex-manifest.json", *c.current);
    for (const Sibling& s : c.siblings) {
      const fs::path at = pack() / s.name;
      switch (s.kind) {
        case Sibling::dir:
          fs::create_directories(at);
          if (!s.content.empty()) test::write_whole_file(at / ".orvex-manifest.json", s.content);
          break;
        case Sibling::file:
          // The file's content is a perfect record, so only its not being a folder can rule it
          // out. The link below works the same way and would win if it were followed.
          test::write_whole_file(at, exact);
          break;
        case Sibling::link:
          // A link to a folder holding a matching record.
          data.write_file("elsewhere/real/.orvex-manifest.json", exact);
          fs::create_directory_symlink(data / "elsewhere" / "real", at);
          break;
      }
    }
    auto resolved = resolve((pack() / "current").string());
    ASSERT_TRUE(resolved) << resolved.error();
    // The answer is in canonical form, so this comparison needs a temporary folder whose own path
    // contains no links.
    EXPECT_EQ(*resolved, (pack() / c.chosen).string());
  }
}

TEST_F(InstallPath, RefusesAPathThatIsNotAStableFolderInsideTheRoots) {
  test::TempDir outside;
  const std::string outside_path = (outside / "Current").string();
  struct Case {
    std::string preferred;
    std::string error;
  };
  // The name must be exactly `current` as the last component, letter case included. The outside
  // path ends in `Current` and breaks both rules, yet the error about the roots is expected, so
  // that check comes first. The `..` path would still land inside the root on a folder named
  // `current`, but it is refused for the `..` alone.
  const Case cases[] = {
      {(pack() / "Current").string(), std::string(not_stable)},
      {(pack() / "current-old").string(), std::string(not_stable)},
      {(pack() / "current" / "mods").string(), std::string(not_stable)},
      {outside_path, fmt::format("Chemin hors des dossiers autorisés du launcher: {}. Le chemin doit être dans le "
                                 "répertoire du launcher ou le dossier d'installation choisi.",
                                 outside_path)},
      {(pack() / ".." / "current").string(),
       fmt::format("Chemin refusé (remontée '..' interdite): {}", (pack() / ".." / "current").string())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferred);
    auto resolved = resolve(c.preferred);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error(), c.error);
  }
}

TEST_F(InstallPath, AnswersTheCanonicalForm) {
  data.make_dir("modpacks/real");
  // Nothing exists below the link yet. The resolver has to follow `alias` to `real` and then
  // append the missing `ulmar/current`, so a link above the pack is resolved, unlike a linked
  // sibling, which is passed over.
  fs::create_directory_symlink(data / "modpacks" / "real", data / "modpacks" / "alias");
  struct Case {
    std::string preferred;
    fs::path expected;
  };
  const Case cases[] = {
      // Missing components after the canonical existing ancestor.
      {(data / "modpacks" / "alias" / "ulmar" / "current").string(), data / "modpacks" / "real" / "ulmar" / "current"},
      {(pack() / "current").string() + "/", pack() / "current"},
      {(pack() / "." / "current").string(), pack() / "current"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preferred);
    auto resolved = resolve(c.preferred);
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(*resolved, c.expected.string());
  }
}

}  // namespace
}  // namespace orvex::modpack_state
