// A sync killed in the middle of its apply, then the next road over that install: the sync, the
// repair, the verification or the launch first puts the whole previous version back, removes the
// apply's backup stamp folder, and leaves an install that agrees with its record; a sync then
// succeeds. The apply runs in a child (this program again, its one disabled test), killed by
// itself after its k-th rename.
#include <gmock/gmock.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/commands/sync_fixture.hpp"
#include "game/launch/launch_gate.hpp"
#include "support/install_fixture.hpp"
#include "support/logged_child.hpp"
#include "support/log_capture.hpp"
#include "sync/staging/apply.hpp"
#include "sync/verify/local_install_manifest.hpp"

namespace orvex::modpack_sync::test {
namespace {

constexpr const char* kRootVariable = "ORVEX_TEST_APPLY_ROOT";
constexpr const char* kVersionVariable = "ORVEX_TEST_APPLY_VERSION";
constexpr const char* kKillAtVariable = "ORVEX_TEST_APPLY_KILL_AT";
constexpr const char* kStagingName = ".orvex-staging/20250301-080000-000000001";
constexpr std::size_t kPackSize = 300;
constexpr std::size_t kAddedAt = 150;  // where the file new in the later version lies in its plan

// A pack of `kPackSize` files whose every content depends on the version; `with_added` puts one
// more file in the middle, in a folder the other files already have.
std::vector<PackFile> pack_of(const std::string& version, bool with_added) {
  std::vector<PackFile> files;
  for (std::size_t i = 0; i < kPackSize; ++i) {
    if (with_added && i == kAddedAt) files.push_back({"mods/added.jar", version + " added"});
    const std::string path = i % 3 == 0 ? fmt::format("config/c{:03}.toml", i) : fmt::format("mods/m{:03}.jar", i);
    files.push_back({path, fmt::format("{} {} ", version, path) + bytes_of(64 + i % 97, static_cast<char>('a' + i % 26))});
  }
  return files;
}

std::vector<records::ManifestFile> plan_of(const std::vector<PackFile>& files) {
  std::vector<records::ManifestFile> plan;
  for (const PackFile& file : files) plan.push_back(orvex::test::entry_for(file.path, file.data));
  return plan;
}

// Run by the child only: the apply of the later version's staged files, the process killing itself
// after its k-th rename (k = 0: once the plan is written, before the first).
TEST(DISABLED_InterruptedApplyChild, AppliesUntilItsKill) {
  const char* root = std::getenv(kRootVariable);
  if (root == nullptr) GTEST_SKIP() << "run by InterruptedApply only";
  const std::size_t kill_at = std::stoul(std::getenv(kKillAtVariable));
  const auto plan = plan_of(pack_of(std::getenv(kVersionVariable), true));
  std::size_t renames = 0;
  const staging::ApplyProbe probe = [&](staging::ApplyPoint point, std::size_t) {
    if (point != staging::ApplyPoint::before_file) ++renames;
    if (renames == kill_at) ::raise(SIGKILL);
  };
  const auto applied = staging::apply_staged_files(root, fs::path(root) / kStagingName, plan, probe);
  ADD_FAILURE() << "the apply ended before its kill: " << (applied ? std::string("success") : applied.error());
}

enum class Road { sync, repair, verification, launch };

class InterruptedApply : public SyncFixture {
 protected:
  // The child's apply of `version` over the install, killed after its k-th rename.
  void apply_and_kill(const std::string& version, std::size_t kill_at) {
    for (const PackFile& file : pack_of(version, true)) {
      data.write_file(fs::relative(root / kStagingName / file.path, data.path()), file.data);
    }
    const fs::path log = data / "child.log";
    const auto child = orvex::test::spawn_logged(
        {orvex::test::own_executable(), "--gtest_also_run_disabled_tests",
         "--gtest_filter=DISABLED_InterruptedApplyChild.AppliesUntilItsKill"},
        {fmt::format("{}={}", kRootVariable, root.string()), fmt::format("{}={}", kVersionVariable, version),
         fmt::format("{}={}", kKillAtVariable, kill_at)},
        log);
    ASSERT_TRUE(child) << child.error();
    int status = 0;
    ASSERT_EQ(::waitpid(*child, &status, 0), *child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << platform::read_whole_file(log).value_or("(no log)");
  }

  // What a road must find before it does its own work: the install as it was before the apply.
  struct Seen {
    std::map<std::string, std::string> files;
    std::string record;
    std::vector<fs::path> stamps;
    bool record_agrees = false;  // every entry's size and time those of its file: the fast path holds
  };

  // Reads only, so that a road may be looked at from its own thread.
  Seen look() const {
    Seen seen{orvex::test::snapshot(root), read(".orvex-manifest.json"),
              orvex::test::children_of(root / ".orvex-transaction-backup")};
    const auto record = records::parse_local_install_manifest(seen.record);
    if (!record) return seen;
    seen.record_agrees = record->entries.size() == kPackSize;
    for (const records::LocalFileEntry& entry : record->entries) {
      struct stat info{};
      seen.record_agrees = seen.record_agrees && ::stat((root / entry.path).c_str(), &info) == 0 &&
                           entry.size == static_cast<std::uint64_t>(info.st_size) &&
                           entry.mtime == static_cast<std::uint64_t>(info.st_mtim.tv_sec);
    }
    return seen;
  }

  std::string launch_request(const std::string& raw) const {
    std::string quoted_raw, quoted_path;
    json::append_quoted(quoted_raw, raw);
    json::append_quoted(quoted_path, root.string());
    // No access token: refused after the install path is confined, before any request is sent.
    return fmt::format(
        R"({{"request":{{"installPath":{},"profile":{{"id":"p1","name":"Ulmar","gameDir":"games/ulmar","createdAt":"2026-01-01T00:00:00Z"}},"manifest":{},"manifestRaw":{},"auth":{{"mode":"microsoft","username":"Steve","offlineUsername":"","uuid":"0f1e2d3c"}},"extraJvmArgs":[]}}}})",
        quoted_path, raw, quoted_raw);
  }

  std::string verify_request(const std::string& raw) const {
    std::string quoted_raw, quoted_path;
    json::append_quoted(quoted_raw, raw);
    json::append_quoted(quoted_path, root.string());
    return fmt::format(R"({{"request":{{"manifest":{},"manifestRaw":{},"installPath":{},"platform":"linux"}}}})", raw,
                       quoted_raw, quoted_path);
  }
};

TEST_F(InterruptedApply, EachRoadStartsFromTheWholePreviousVersion) {
  struct Case {
    Road road;
    std::size_t kill_at;  // renames done: two per replaced file, one for the added file
    const char* name;
  };
  constexpr std::size_t kAllRenames = 2 * kPackSize + 1;
  const Case cases[] = {
      {Road::sync, 0, "sync, the plan written, nothing renamed"},
      {Road::sync, 2 * kAddedAt + 1, "sync, the added file just placed"},
      {Road::repair, 1, "repair, the first previous version in the backup, its new version still staged"},
      {Road::repair, kAllRenames, "repair, every file placed, the backup not yet cleared"},
      {Road::verification, 2, "verification, the first file replaced"},
      {Road::verification, 2 * kAddedAt + 98, "verification, past the added file"},
      {Road::launch, 2 * kAddedAt, "launch, every file before the added one replaced"},
      {Road::launch, kAllRenames - 1, "launch, the last previous version in the backup"},
  };
  // The launch finds a recorded update check: it asks nothing of the backend before its refusal.
  launch::store_update_gate(app->launch_gate.get(), {.current_version = "2.0.10", .checked = true});
  int major = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case installs a version of its own: the anti-replay floor allows no step back.
    ++major;
    const std::string old_version = fmt::format("{}.0.0", major);
    const std::string new_version = fmt::format("{}.1.0", major);
    const std::string old_raw = manifest(old_version, pack_of(old_version, false));
    install(old_version, pack_of(old_version, false));
    const Seen before = look();
    ASSERT_TRUE(before.record_agrees);

    apply_and_kill(new_version, c.kill_at);
    const auto stamps = orvex::test::children_of(root / ".orvex-transaction-backup");
    ASSERT_EQ(stamps.size(), 1u);
    const std::string new_raw = manifest(new_version, pack_of(new_version, true));
    serve(pack_of(new_version, true));

    orvex::test::LogCapture log;
    std::optional<Seen> at_start;
    const auto recorder = events.sink();
    app->event_sink = [&](std::string_view event, const json::Value& payload) {
      if (!at_start) at_start = look();
      return recorder(event, payload);
    };
    commands::Answer answer;
    switch (c.road) {
      case Road::sync:
        answer = sync(new_raw);
        break;
      case Road::repair:
        answer = sync(new_raw, true, "repair_modpack");
        break;
      case Road::verification:
        answer = call("verify_modpack", verify_request(old_raw));
        ASSERT_TRUE(answer) << answer.error();
        ASSERT_NE(answer->find("valid"), nullptr);
        EXPECT_TRUE(*answer->find("valid") == json::Value(true));
        break;
      case Road::launch:
        answer = call("launch_minecraft", launch_request(old_raw));
        EXPECT_EQ(answer.error(), "Autorisation launcher impossible : session Microsoft absente. Reconnectez-vous.");
        break;
    }
    if (!at_start) at_start = look();
    EXPECT_EQ(at_start->files, before.files);
    EXPECT_EQ(at_start->record, before.record);
    EXPECT_TRUE(at_start->stamps.empty());
    EXPECT_TRUE(at_start->record_agrees);
    EXPECT_THAT(log.messages_at(log::Level::Warn),
                ::testing::Contains("Application interrompue annulée, version précédente rétablie (" +
                                    stamps[0].string() + ")"));

    if (c.road == Road::verification || c.road == Road::launch) answer = sync(new_raw);
    ASSERT_TRUE(answer) << answer.error();
    std::map<std::string, std::string> expected;
    for (const PackFile& file : pack_of(new_version, true)) expected[file.path] = file.data;
    expected["config"] = expected["mods"] = "<dir>";
    EXPECT_EQ(orvex::test::snapshot(root), expected);
    EXPECT_FALSE(backup_left());
    app->event_sink = events.sink();
  }
}

}  // namespace
}  // namespace orvex::modpack_sync::test
