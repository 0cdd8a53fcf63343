// Removing stale and delta-removed files: what goes, what stays, and the texts that stop a step.
#include <gtest/gtest.h>

#include <functional>

#include <fmt/format.h>

#include "support/log_capture.hpp"
#include "support/install_fixture.hpp"
#include "sync/verify/removals.hpp"

namespace orvex::verify {
namespace {

using test::InstallFixture;
using Strings = std::vector<std::string>;

// Asks about the entry itself and does not follow links, so a link counts as present even when its
// target is gone. The error_code overload keeps a missing path from throwing: it comes back as
// not_found.
bool present(const InstallFixture& fx, const std::string& rel) {
  std::error_code ec;
  return std::filesystem::symlink_status(fx / rel, ec).type() != std::filesystem::file_type::not_found;
}

TEST(RemoveStaleFiles, DeletesWhatTheNewManifestDropped) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> build;  // writes the tree and the previous record
    ManifestPathSet platform_paths;
    // A function rather than a value, because the refusal text of the climbing case holds the
    // fixture's root, which is known only once the fixture exists.
    std::function<std::expected<std::size_t, std::string>(const InstallFixture&)> expected;
    Strings gone, kept;
  };
  const auto count = [](std::size_t n) {
    // n is captured by value: the returned lambda is stored in the case table and runs long after
    // this call has ended.
    return [n](const InstallFixture&) -> std::expected<std::size_t, std::string> { return n; };
  };
  const auto error = [](std::string text) {
    return [text](const InstallFixture&) -> std::expected<std::size_t, std::string> { return std::unexpected(text); };
  };
  const std::vector<Case> cases = {
      {"no record: nothing deleted",
       [](InstallFixture& fx) { fx.write("old.jar", "o"); }, {"keep.jar"}, count(0), {}, {"old.jar"}},
      {"dropped files go, listed and already-gone ones are skipped",
       [](InstallFixture& fx) {
         fx.write("mods/keep.jar", "k");
         fx.write("mods/old.jar", "o");
         fx.write("mods/x.jar", "x");
         // Four texts, two deletions: keep.jar is still in the platform paths, never-there.jar is
         // not on disk and is not counted, and the backslash text is turned to slashes before it
         // reaches mods/x.jar.
         fx.write_record({"mods/keep.jar", "mods/old.jar", "mods/never-there.jar", "mods\\x.jar"});
       },
       {"mods/keep.jar"}, count(2), {"mods/old.jar", "mods/x.jar"}, {"mods/keep.jar"}},
      {"empty set: every listed file goes",
       [](InstallFixture& fx) {
         fx.write("a", "a");
         fx.write("b/c", "c");
         // Deleting b/c leaves the folder b empty but in place: the step counts and removes files,
         // not the folders they leave behind.
         fx.write_record({"a", "b/c"});
       },
       {}, count(2), {"a", "b/c"}, {"b"}},
      {"a folder under a file's name stops the step and stays",
       [](InstallFixture& fx) {
         fx.write("first.jar", "f");
         std::filesystem::create_directories(fx / "mods/empty-dir");
         fx.write("mods/full-dir/inner.txt", "i");
         fx.write("last.jar", "l");
         // The record's order matters here: first.jar is deleted, mods/empty-dir ends the step
         // with an error, and last.jar after it is never reached. An empty folder is used so that
         // a plain remove, which would succeed on it, shows up as a failure.
         fx.write_record({"first.jar", "mods/empty-dir", "mods/full-dir", "last.jar"});
       },
       {"other"}, error("Is a directory (os error 21)"), {"first.jar"},
       {"mods/empty-dir", "mods/full-dir/inner.txt", "last.jar"}},
      {"a climbing path stops the step; earlier deletions stay done",
       [](InstallFixture& fx) {
         fx.write("first.jar", "f");
         fx.write("last.jar", "l");
         // mods/.. comes back to the root and the second .. leaves it. The refusal comes when this
         // text's turn arrives, so first.jar is already gone and last.jar is untouched.
         fx.write_record({"first.jar", "mods/../../outside.txt", "last.jar"});
       },
       {"other"},
       [](const InstallFixture& fx) -> std::expected<std::size_t, std::string> {
         // The text quotes the joined path with its .. parts still in it, not a resolved one.
         return std::unexpected(
             fmt::format("Tentative de path traversal bloquee: {}", (fx.root() / "mods/../../outside.txt").string()));
       },
       {"first.jar"}, {"last.jar"}},
      {"a dropped link goes, the kept file it points at stays",
       [](InstallFixture& fx) {
         fx.write("mods/kept.jar", "k");
         // Only the link's name was dropped. Deleting through it would take mods/kept.jar, which
         // the manifest still lists, so the case checks both names afterwards.
         std::filesystem::create_symlink(fx / "mods/kept.jar", fx / "mods/old-link.jar");
         fx.write_record({"mods/kept.jar", "mods/old-link.jar"});
       },
       {"mods/kept.jar"}, count(1), {"mods/old-link.jar"}, {"mods/kept.jar"}},
      {"an unreadable record deletes nothing",
       [](InstallFixture& fx) {
         fx.write("old.jar", "o");
         // The closing brace is left out, so the text does not parse. The expected error is taken
         // from the parser itself, which ties the step to handing that text on unchanged. The
         // platform paths are empty, so old.jar would go if the record were read.
         fx.write_record_text("{\"files\": [\"old.jar\"]");
       },
       {}, error(records::parse_local_install_manifest("{\"files\": [\"old.jar\"]").error()), {}, {"old.jar"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture fx;
    fx.make_root();
    c.build(fx);
    // One comparison covers both outcomes, the count or the error text. The disk is looked at
    // afterwards in either case, since a step that fails partway has still deleted files.
    EXPECT_EQ(remove_stale_files(fx.root(), c.platform_paths), c.expected(fx));
    for (const auto& rel : c.gone) EXPECT_FALSE(present(fx, rel)) << rel;
    for (const auto& rel : c.kept) EXPECT_TRUE(present(fx, rel)) << rel;
  }
}

TEST(RemoveDeltaRemovedFiles, DeletesOnlyRegularFilesInsideTheRoot) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> build;
    // An unordered set: the order in which paths are handled is not fixed, so no case may depend
    // on it.
    std::unordered_set<std::string> removed;
    ManifestPathSet platform_paths;
    std::size_t deleted;
    Strings gone, kept;
    Strings warned;  // removed paths named in a WARN line
  };
  const std::vector<Case> cases = {
      {"removed files go, absent ones are skipped",
       [](InstallFixture& fx) {
         fx.write("mods/a.jar", "a");
         fx.write("mods/b.jar", "b");
       },
       {"mods/a.jar", "mods\\b.jar", "mods/none.jar"}, {"other"}, 2, {"mods/a.jar", "mods/b.jar"}, {}, {}},
      {"still listed by the new manifest: kept",
       [](InstallFixture& fx) { fx.write("mods/a.jar", "a"); }, {"mods/a.jar"}, {"mods/a.jar"}, 0, {},
       {"mods/a.jar"}, {}},
      {"empty set: listed or not, removed files go",
       [](InstallFixture& fx) { fx.write("mods/a.jar", "a"); }, {"mods/a.jar"}, {}, 1, {"mods/a.jar"}, {}, {}},
      {"folders are never deleted, empty or not",
       [](InstallFixture& fx) {
         // Unlike the stale step, which fails on a folder, this one passes over it: the count
         // stays 0 and the call still succeeds.
         std::filesystem::create_directories(fx / "empty");
         fx.write("full/inner", "i");
       },
       {"empty", "full"}, {}, 0, {}, {"empty", "full/inner"}, {}},
      {"a link is not a regular file, nor is its target deleted through it",
       [](InstallFixture& fx) {
         fx.write("mods/target.jar", "t");
         // link.jar is not in the platform paths, so what keeps it is being a link. The stale step
         // differs: it deletes a dropped link.
         std::filesystem::create_symlink(fx / "mods/target.jar", fx / "link.jar");
       },
       {"link.jar"}, {"mods/target.jar"}, 0, {}, {"link.jar", "mods/target.jar"}, {}},
      {"paths outside the root: warned and skipped",
       [](InstallFixture& fx) { fx.write("a", "a"); }, {"/etc/hostname", "../a", "a/../../x"}, {}, 0, {}, {"a"},
       {"/etc/hostname", "../a", "a/../../x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture fx;
    fx.make_root();
    c.build(fx);
    test::LogCapture capture;
    auto deleted = remove_delta_removed_files(fx.root(), c.removed, c.platform_paths);
    // Ends the test on an error, because reading *deleted below needs a value.
    ASSERT_TRUE(deleted.has_value()) << deleted.error();
    EXPECT_EQ(*deleted, c.deleted);
    for (const auto& rel : c.gone) EXPECT_FALSE(present(fx, rel)) << rel;
    for (const auto& rel : c.kept) EXPECT_TRUE(present(fx, rel)) << rel;
    Strings warned;
    for (const auto& line : capture.messages_at(log::Level::Warn)) warned.push_back(line);
    Strings expected;
    for (const auto& path : c.warned) expected.push_back("Delta removed path refusé (hors racine): " + path);
    // Both sides are sorted because the warnings follow the set's order. The whole lists are
    // compared, so a case with no refused path also fails on an unexpected WARN line.
    std::sort(warned.begin(), warned.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warned, expected);
  }
}

}  // namespace
}  // namespace orvex::verify
