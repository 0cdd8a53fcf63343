// Whole syncs through the dispatcher: a first install in files and ranges, an update by delta
// bundle, a repair, and a sync with nothing to do; the events the page sees in each.
#include <gmock/gmock.h>

#include <algorithm>
#include <set>

#include "app/commands/sync_fixture.hpp"
#include "net/transfer/chunk_plan.hpp"

namespace orvex::modpack_sync::test {
namespace {

using ::testing::ElementsAre;

// Runs complete syncs against a local HTTPS server and judges them from three sides: the command's
// JSON answer, the files under the install root, and the requests the server saw. Each scenario
// first prepares the served files and, where needed, an earlier install, then calls sync with a
// manifest and inspects the outcome. The request log matters as much as the files, since it shows
// whether bytes came from a bundle, from a single download or were already on disk. The small
// helpers here read answer fields and compare the ranges requested with the transfer plan.
std::string text_of(const json::Value& result, std::string_view key) { return *result.find(key)->if_string(); }
std::uint64_t count_of(const json::Value& result, std::string_view key) { return *result.find(key)->if_u64(); }

// A request without a Range header enters the set as an empty string, so one unranged request is
// enough to break equality with plan_ranges. Being a set, it hides repeats: the same range asked
// twice counts once.
std::set<std::string> ranges_asked(const HttpsTestServer& server, const std::string& path) {
  std::set<std::string> out;
  for (const auto& r : server.requests_to(path)) out.insert(std::string(r.header("Range").value_or("")));
  return out;
}

// A span's end is exclusive while the last byte in a Range header is inclusive, hence the minus
// one: a span from 0 to 5200 becomes "bytes=0-5199".
std::set<std::string> plan_ranges(std::uint64_t size) {
  std::set<std::string> out;
  for (const auto& span : transfer::chunk_plan(size)) out.insert(fmt::format("bytes={}-{}", span.start, span.end - 1));
  return out;
}

class SyncCommands : public SyncFixture {};

TEST_F(SyncCommands, FirstInstallInFilesAndRanges) {
  // The sizes sit on both sides of 256 KiB and 1 MiB, so an off-by-one at either boundary shows
  // up. The list also holds an empty file, a path with a backslash and a file meant for another
  // platform.
  const std::vector<PackFile> files = {
      {"empty.txt", ""},
      {"mods/a.jar", bytes_of(262'143, 'a')},
      {"mods/b.jar", bytes_of(262'144, 'b')},
      {"c.bin", bytes_of(1'048'576, 'c')},
      {"d.bin", bytes_of(1'048'577, 'd')},
      {"big.bin", bytes_of(17 * 1'048'576, 'e')},
      {"config\\opt.txt", "opt=1"},
      {"natives/win.dll", "MZ", std::string("windows-x64")},
  };
  serve(files);
  // One paced file keeps the transfer going long enough for downloading events.
  server.route("GET", served_path("mods/a.jar"),
               {.status = 200, .body = files[1].data, .pace = HttpsTestServer::Pace{65'536, std::chrono::milliseconds(60)}},
               {.ranges = true});
  auto answer = sync(manifest("1.0.0", files));
  ASSERT_TRUE(answer) << answer.error();

  const fs::path canonical = fs::canonical(root);
  EXPECT_EQ(text_of(*answer, "installedPath"), canonical.string());
  EXPECT_EQ(text_of(*answer, "manifestPath"), (canonical / ".orvex-manifest.json").string());
  // Seven of the eight entries: the Windows file is left out, while the empty file counts as
  // downloaded although no request is made for it.
  EXPECT_EQ(count_of(*answer, "downloadedFiles"), 7u);
  EXPECT_EQ(count_of(*answer, "skippedFiles"), 0u);
  EXPECT_EQ(count_of(*answer, "removedFiles"), 0u);
  for (const auto& f : files) {
    if (f.platform) continue;
    std::string on_disk = f.path;
    // The manifest's backslash must have become a directory separator, so "config\opt.txt" is
    // looked for at config/opt.txt.
    std::replace(on_disk.begin(), on_disk.end(), '\\', '/');
    EXPECT_EQ(read(on_disk), f.data) << f.path;
  }
  EXPECT_FALSE(fs::exists(root / "natives"));
  EXPECT_TRUE(server.requests_to(served_path("natives/win.dll")).empty());
  EXPECT_TRUE(server.requests_to("/api/manifest/delta").empty());
  EXPECT_TRUE(server.requests_to("/api/manifest/bundle").empty());
  EXPECT_TRUE(server.requests_to(served_path("empty.txt")).empty());
  for (const auto& f : files) {
    if (f.platform || f.data.empty()) continue;
    EXPECT_EQ(ranges_asked(server, served_path(f.path)), plan_ranges(f.data.size())) << f.path;
  }
  // The loop above takes its expected ranges from chunk_plan itself and would follow any change
  // there; this fixes the number of ranges for 17 MiB independently.
  EXPECT_EQ(ranges_asked(server, served_path("big.bin")).size(), 8u);
  EXPECT_FALSE(staging_left());
  EXPECT_FALSE(backup_left());

  const auto seen = statuses();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen.front(), "preparing");
  EXPECT_EQ(seen[seen.size() - 2], "applying");
  EXPECT_EQ(seen.back(), "completed");
  EXPECT_TRUE(std::count(seen.begin(), seen.end(), "downloading") >= 1);
  // The bound leaves out the last two statuses, checked above. With five statuses, only indexes 1
  // and 2 are tested here.
  for (std::size_t i = 1; i + 2 < seen.size(); ++i) EXPECT_EQ(seen[i], "downloading");
  expect_event_rules();
  expect_phase_order();
  const auto complete = events.named("download_complete");
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(complete[0].payload, json::Value(true));
  // Completion is announced last of all, after the final progress event with its "completed"
  // status.
  EXPECT_EQ(events.events().back().name, "download_complete");
  EXPECT_TRUE(events.named("launcher_error").empty());
}

TEST_F(SyncCommands, UpdateByDeltaBundle) {
  const PackFile a{"mods/a.jar", bytes_of(3000, 'a')};
  const PackFile b{"mods/b.jar", bytes_of(4000, 'b')};
  const PackFile c{"c.txt", "unchanged"};
  const PackFile gone{"mods/gone.jar", "old"};
  install("1.0.0", {a, b, c, gone});
  // No manifest lists this file; only the delta's "removed" list names it. Conversely, gone.jar is
  // missing from that list and is known only from the 1.0.0 install, so the two removals are found
  // in different ways.
  data.write_file(root.lexically_relative(data.path()) / "old" / "x.txt", "left by a delta");

  const PackFile a2{"mods/a.jar", bytes_of(3100, 'A')};
  const PackFile b2{"mods/b.jar", bytes_of(4100, 'B')};
  const PackFile e{"mods/e.jar", bytes_of(500, 'E')};
  const std::vector<PackFile> next = {a2, b2, c, e};
  serve(next);
  server.route("GET", "/api/manifest/delta",
               {.status = 200,
                .body = R"({"data":{"added":[{"path":"mods/e.jar"}],"modified":[{"path":"mods/a.jar"},{"path":"mods/b.jar"}],"removed":[{"path":"old/x.txt"}]}})"});
  // The bundle carries all three, but b's entry holds other bytes: it is fetched on its own.
  server.route("GET", "/api/manifest/bundle",
               {.status = 200,
                .body = bundle::test::gzip(bundle::test::tar({{a2.path, a2.data}, {b2.path, bytes_of(4100, 'x')}, {e.path, e.data}}))});
  auto answer = sync(manifest("1.1.0", next));
  ASSERT_TRUE(answer) << answer.error();

  for (const char* endpoint : {"/api/manifest/delta", "/api/manifest/bundle"}) {
    const auto asked = server.requests_to(endpoint);
    ASSERT_EQ(asked.size(), 1u) << endpoint;
    EXPECT_EQ(asked[0].query, "from=1.0.0&platform=linux") << endpoint;
  }
  // No direct request for a or e means that their bytes came out of the bundle. The single request
  // for b is the fallback after its bundle entry failed to match the manifest.
  EXPECT_TRUE(server.requests_to(served_path(a2.path)).empty());
  EXPECT_TRUE(server.requests_to(served_path(e.path)).empty());
  EXPECT_EQ(server.requests_to(served_path(b2.path)).size(), 1u);
  EXPECT_TRUE(server.requests_to(served_path(c.path)).empty());
  EXPECT_EQ(read(a2.path), a2.data);
  EXPECT_EQ(read(b2.path), b2.data);
  EXPECT_EQ(read(e.path), e.data);
  EXPECT_EQ(read(c.path), c.data);
  EXPECT_FALSE(fs::exists(root / gone.path));
  EXPECT_FALSE(fs::exists(root / "old/x.txt"));
  // Files taken from the bundle count as downloaded too: a, b and e make three, and the unchanged
  // c is the one skipped.
  EXPECT_EQ(count_of(*answer, "downloadedFiles"), 3u);
  EXPECT_EQ(count_of(*answer, "skippedFiles"), 1u);
  // One is gone.jar, dropped by the new manifest, and the other is old/x.txt, named by the delta.
  EXPECT_EQ(count_of(*answer, "removedFiles"), 2u);
  EXPECT_FALSE(staging_left());
  expect_event_rules();
  expect_phase_order();
  // Over an existing install the first status is "verifying", where a first install begins with
  // "preparing".
  EXPECT_EQ(statuses().front(), "verifying");
}

// When the backend has no delta, the plan rests on the verification alone: a file the new manifest
// changes but whose length it keeps must not be vouched for by the record of the old install.
TEST_F(SyncCommands, UpdateWithoutDeltaFetchesAFileChangedAtTheSameLength) {
  const PackFile a{"mods/a.jar", bytes_of(3000, 'a')};
  const PackFile c{"c.txt", "unchanged"};
  install("1.0.0", {a, c});

  const PackFile a2{"mods/a.jar", bytes_of(3000, 'A')};
  serve({a2, c});
  // A missing delta is no failure: the sync goes on and finds the changed file by itself.
  server.route("GET", "/api/manifest/delta", {.status = 404, .body = ""});
  auto answer = sync(manifest("1.1.0", {a2, c}));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(read(a2.path), a2.data);
  EXPECT_EQ(server.requests_to(served_path(a2.path)).size(), 1u);
  EXPECT_TRUE(server.requests_to(served_path(c.path)).empty());
  EXPECT_EQ(count_of(*answer, "downloadedFiles"), 1u);
  EXPECT_EQ(count_of(*answer, "skippedFiles"), 1u);
}

TEST_F(SyncCommands, RepairFetchesExactlyTheBrokenFiles) {
  const std::vector<PackFile> files = {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}, {"d.txt", "delta"}};
  install("1.0.0", files);
  // The replacement has the same five bytes of length as "alpha", so only a look at the contents
  // can find the damage.
  data.write_file(root.lexically_relative(data.path()) / "a.txt", "ALPHA");
  fs::remove(root / "c.txt");
  data.write_file(root.lexically_relative(data.path()) / "stray.txt", "kept");

  auto answer = sync(manifest("1.0.0", files), true, "repair_modpack");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(server.requests_to("/api/manifest/delta").empty());
  EXPECT_TRUE(server.requests_to("/api/manifest/bundle").empty());
  std::set<std::string> fetched;
  for (const auto& r : server.requests()) fetched.insert(r.path);
  // The set is built from every request the server received, so it also proves that nothing else
  // was asked for, the intact b and d included.
  EXPECT_EQ(fetched, (std::set<std::string>{served_path("a.txt"), served_path("c.txt")}));
  EXPECT_EQ(read("a.txt"), "alpha");
  EXPECT_EQ(read("c.txt"), "gamma");
  // A file the manifest does not know survives a repair and is not counted as removed.
  EXPECT_EQ(read("stray.txt"), "kept");
  EXPECT_EQ(count_of(*answer, "downloadedFiles"), 2u);
  EXPECT_EQ(count_of(*answer, "skippedFiles"), 2u);
  EXPECT_EQ(count_of(*answer, "removedFiles"), 0u);
}

// The plan takes the broken files first internally; the record still lists every file in manifest order.
TEST_F(SyncCommands, RepairOfSomeFilesKeepsTheRecordInManifestOrder) {
  const std::vector<PackFile> files = {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"c.txt", "gamma"}, {"d.txt", "delta"}};
  install("1.0.0", files);
  fs::remove(root / "b.txt");
  fs::remove(root / "d.txt");

  auto answer = sync(manifest("1.0.0", files), true, "repair_modpack");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(count_of(*answer, "downloadedFiles"), 2u);
  auto record = json::parse(read(".orvex-manifest.json"));
  ASSERT_TRUE(record);
  std::vector<std::string> listed;
  for (const auto& entry : *record->find("files")->if_array()) listed.push_back(*entry.if_string());
  // The order is the point of this check: with b and d broken, a record written in the plan's
  // order would begin with them.
  EXPECT_THAT(listed, ElementsAre("a.txt", "b.txt", "c.txt", "d.txt"));
}

TEST_F(SyncCommands, NothingToDo) {
  const std::vector<PackFile> files = {{"a.txt", "alpha"}, {"b.txt", bytes_of(100'000, 'b')}};
  install("1.0.0", files);
  server.route("GET", "/api/manifest/delta", {.status = 404, .body = ""});
  auto answer = sync(manifest("1.0.0", files), true, "download_modpack");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(count_of(*answer, "downloadedFiles"), 0u);
  const auto seen = statuses();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.back(), "completed");
  EXPECT_EQ(seen[seen.size() - 2], "verifying");
  // With nothing to fetch, the page must never see "downloading" or "applying".
  for (const auto& s : seen) EXPECT_THAT(s, ::testing::AnyOf("verifying", "completed"));
  const auto progress = events.named("download_progress");
  // The last event but one closes the verification at 100 percent; the loop below holds all
  // earlier ones to 10 percent or less, so the bar jumps at the end.
  EXPECT_DOUBLE_EQ(number(progress[progress.size() - 2].payload, "percentage"), 100.0);
  for (std::size_t i = 0; i + 2 < progress.size(); ++i) EXPECT_LE(number(progress[i].payload, "percentage"), 10.0);
  expect_event_rules();
  EXPECT_FALSE(fs::exists(root / ".orvex-staging"));
  // The page still gets its completion event although no file was transferred.
  EXPECT_EQ(events.named("download_complete").size(), 1u);
}

TEST_F(SyncCommands, AllFourCommandsAreAsynchronous) {
  for (const char* name : {"sync_modpack", "repair_modpack", "download_modpack", "download_modpack_parallel"}) {
    const auto* command = commands::application_commands().find(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->mode, commands::Mode::async) << name;
  }
}

}  // namespace
}  // namespace orvex::modpack_sync::test
