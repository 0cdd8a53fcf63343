/*
 * Runs setup_app against fakes and a temporary folder, then reads the outcome from three places:
 * the returned expected, the folders on disk, and the journal in which hooks, window and presence
 * leave their entries in order. SetupWorld supplies working dependencies, and each failure case
 * replaces just the one it needs to break. The fallback show may reach the journal after setup_app
 * has returned, so tests that depend on it wait for "main.show" before they take a snapshot.
 * Captured log lines tell a tray failure, which setup survives, from the errors that stop it.
 */
#include "shell/setup/setup_app.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/shell_fakes.hpp"
#include "shell/setup/tray_handlers.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::shell {
namespace {

namespace fs = std::filesystem;
using testing::FakeApp;
using ::testing::ElementsAre;

// Deps over a temporary folder: the app data dir, an executable in bin/, and hooks that journal.
struct SetupWorld {
  test::TempDir tmp;
  FakeApp fake;
  // The hooks below capture this, so a SetupWorld must stay where it was built: a copied or moved
  // one would still read the folders and journal of the original.
  SetupDeps deps;
  // Initialised from tmp, so it has to stay declared after it. The folder itself is not created
  // here; setup has to do that.
  fs::path data_dir = tmp / "data" / "fr.vesk-lorn.orvex-ulmar";

  SetupWorld() {
    deps.app_data_dir = [this]() -> std::expected<fs::path, std::string> { return data_dir; };
    deps.executable_path = [this]() -> std::expected<fs::path, std::string> {
      return tmp / "bin" / "orvex-ulmar-launcher";
    };
    deps.acquire_instance_lock = [this](const fs::path& dir, startup::AppState&) -> std::expected<void, std::string> {
      fake.journal->add("lock " + dir.string());
      return {};
    };
    deps.install_record_handoff = [this](const fs::path& exe_dir, std::string_view version) {
      fake.journal->add("record " + exe_dir.string() + " " + std::string(version));
    };
    // With no delay the fallback show comes at once, so a test that waits for it does not sit
    // through the default four seconds.
    deps.fallback_delay = std::chrono::milliseconds(0);
  }
  std::expected<void, std::string> run_setup() { return setup_app(*fake.app, deps); }
};

// The world is a separate base so that table tests can also build a plain SetupWorld for each
// case, outside the fixture.
struct SetupFixture : SetupWorld, ::testing::Test {};

TEST_F(SetupFixture, PreparesTheFoldersTakesTheLockAndHandsTheRecordOver) {
  test::LogCapture capture;
  ASSERT_TRUE(run_setup());
  for (auto name : kSetupSubfolders) EXPECT_TRUE(fs::is_directory(data_dir / name)) << name;
  // The loop above proves that the folders exist; this pins their order too, which decides what is
  // left behind when one of them cannot be made.
  EXPECT_THAT(std::vector<std::string_view>(std::begin(kSetupSubfolders), std::end(kSetupSubfolders)),
              ElementsAre("cache", "modpacks", "java", "logs", "profiles"));
  // Without this wait the snapshot below could be taken before the fallback has written its entry,
  // and both the size check and the check for a missing focus would prove nothing.
  ASSERT_TRUE(fake.journal->wait_for("main.show"));
  const auto entries = fake.journal->entries();
  ASSERT_GE(entries.size(), 3u);
  // The fixed positions check the order: the lock is taken before the record is handed over, so a
  // launch that fails to get the lock never reaches the record.
  EXPECT_EQ(entries[0], "lock " + data_dir.string());
  EXPECT_EQ(entries[1], "record " + (tmp / "bin").string() + " 2.0.10");
  // The fallback only shows: no unminimize, no focus.
  EXPECT_THAT(entries, ::testing::Not(::testing::Contains("main.set_focus")));
  EXPECT_TRUE(capture.messages().empty());
}

TEST_F(SetupFixture, TheFallbackWaitsFourSecondsByDefault) {
  EXPECT_EQ(SetupDeps{}.fallback_delay, std::chrono::milliseconds(4000));
}

TEST_F(SetupFixture, TheTrayHasItsIdTooltipMenuAndIconAndItsHandlersReachTheApp) {
  ASSERT_TRUE(run_setup());
  // The fake backend fills built only when build succeeds, and keeps the handlers in it, which
  // lets the test fire tray events directly.
  ASSERT_TRUE(fake.tray->built);
  const auto& built = *fake.tray->built;
  EXPECT_EQ(built.spec.id, "main-tray");
  EXPECT_EQ(built.spec.tooltip, "Orvex Ulmar Launcher");
  EXPECT_FALSE(built.spec.menu_on_left_click);
  ASSERT_TRUE(built.spec.icon);
  EXPECT_EQ(built.spec.icon->pixels, default_window_icon().pixels);
  ASSERT_EQ(built.menu.items.size(), 2u);
  EXPECT_EQ(built.menu.items[0].id, "show");
  EXPECT_EQ(built.menu.items[0].text, "Afficher");
  EXPECT_EQ(built.menu.items[1].id, "quit");
  EXPECT_EQ(built.menu.items[1].text, "Quitter");
  EXPECT_NE(fake.app->tray(), nullptr);

  ASSERT_TRUE(fake.journal->wait_for("main.show"));  // let the fallback pass first
  // Everything up to this count belongs to setup and the fallback. Erasing that many entries later
  // leaves only what the two events below caused.
  const auto before = fake.journal->entries().size();
  // The host gives no left click; the interface does.
  built.handlers.on_icon_event({TrayIconEvent::Kind::Click, MouseButton::Left, MouseButtonState::Up});
  built.handlers.on_menu_event("quit");
  auto after = fake.journal->entries();
  after.erase(after.begin(), after.begin() + std::ptrdiff_t(before));
  // The left click accounts for the first three entries and "quit" for the last two; presence has
  // to be cleared before the exit handler runs.
  EXPECT_THAT(after, ElementsAre("main.show", "main.unminimize", "main.set_focus", "presence.clear_now", "exit(0)"));
}

TEST_F(SetupFixture, ATrayThatCannotBeBuiltIsOnlyAWarning) {
  fake.tray->fail_build = true;
  test::LogCapture capture;
  // Setup still succeeds here: the backend's error text ends up in the log line checked below
  // instead of in the result.
  ASSERT_TRUE(run_setup());
  EXPECT_EQ(fake.app->tray(), nullptr);
  EXPECT_THAT(capture.lines(), ElementsAre("WARN orvex_ulmar_launcher_lib: tray icon unavailable: no StatusNotifier host"));
}

TEST_F(SetupFixture, AMenuThatCannotBeMadeStopsTheSetupWithItsText) {
  struct Case {
    std::string fail_item;
    bool fail_menu;
    std::string error;
  };
  const std::vector<Case> cases{
      {"show", false, "menu item show refused"},
      {"quit", false, "menu item quit refused"},
      {"", true, "menu refused"},
  };
  for (const auto& c : cases) {
    // A new app for each case keeps a tray or failure flag from carrying over. The hooks in deps
    // still write to the fixture's journal, so local.journal would not show the lock or record
    // entries.
    FakeApp local;
    local.tray->fail_item = c.fail_item;
    local.tray->fail_menu = c.fail_menu;
    auto result = setup_app(*local.app, deps);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(local.app->tray(), nullptr);
  }
}

TEST_F(SetupFixture, EachEarlyStepFailsWithItsOwnText) {
  // A file where a folder must go makes a creation fail without any permission trick.
  struct Case {
    std::string name;
    std::function<void(SetupWorld&)> arrange;
    std::string error;  // "{data}" stands for the app data dir
    std::vector<std::string> folders_made;
  };
  const std::vector<Case> cases{
      {"no app data dir",
       [](SetupWorld& f) { f.deps.app_data_dir = [] { return std::expected<fs::path, std::string>(std::unexpected("x")); }; },
       "app_data_dir unavailable",
       {}},
      {"app data dir blocked by a file",
       [](SetupWorld& f) { f.tmp.write_file("data/fr.vesk-lorn.orvex-ulmar", "file"); },
       "mkdir {data}",
       {}},
      {"instance lock held elsewhere",
       [](SetupWorld& f) {
         f.deps.acquire_instance_lock = [](const fs::path&, startup::AppState&) -> std::expected<void, std::string> {
           return std::unexpected("Orvex Ulmar Launcher est déjà ouvert sur cette machine.");
         };
       },
       "Orvex Ulmar Launcher est déjà ouvert sur cette machine.",
       {}},
      {"app data dir gone at the second ask",
       [](SetupWorld& f) {
         // The counter is shared because std::function may copy the lambda, and each copy must see
         // the same count. The first call finds 0 and returns the folder; later calls find 1 or
         // more and fail.
         auto calls = std::make_shared<int>(0);
         f.deps.app_data_dir = [&f, calls]() -> std::expected<fs::path, std::string> {
           if ((*calls)++ == 0) return f.data_dir;
           return std::unexpected("the roaming folder went away");
         };
       },
       "the roaming folder went away",
       {}},
      {"java blocked by a file",
       [](SetupWorld& f) { f.tmp.write_file("data/fr.vesk-lorn.orvex-ulmar/java", "file"); },
       "Not a directory (os error 20)",
       {"cache", "modpacks"}},
  };
  for (const auto& c : cases) {
    // Each case gets its own temporary folder, so a blocking file or a subfolder from one case
    // cannot affect the next.
    SetupWorld f;
    c.arrange(f);
    auto result = f.run_setup();
    ASSERT_FALSE(result) << c.name;
    std::string expected = c.error;
    // The temporary path is known only at run time, so it is filled in here; 6 is the length of
    // "{data}".
    if (auto at = expected.find("{data}"); at != std::string::npos) expected.replace(at, 6, f.data_dir.string());
    EXPECT_EQ(result.error(), expected) << c.name;
    for (auto name : kSetupSubfolders) {
      // Folders are made in list order and setup stops at the first failure. With java blocked,
      // cache and modpacks exist while logs and profiles do not, and java itself is a file, so
      // is_directory is false for it.
      const bool made = std::find(c.folders_made.begin(), c.folders_made.end(), name) != c.folders_made.end();
      EXPECT_EQ(fs::is_directory(f.data_dir / name), made) << c.name << ": " << name;
    }
    // A failed setup neither hands the record over, nor shows the window, nor builds a tray.
    for (const auto& entry : f.fake.journal->entries()) EXPECT_FALSE(entry.starts_with("record")) << c.name;
    EXPECT_FALSE(f.fake.tray->built) << c.name;
  }
}

TEST_F(SetupFixture, TheRecordHandOffFollowsTheExecutableAndTheVersion) {
  struct Case {
    std::string name;
    std::function<std::expected<fs::path, std::string>()> exe;
    std::string version;
    // No value means that setup must succeed without handing over any record.
    std::optional<std::string> expected;
  };
  // An empty version is recorded as 0.0.0. The bare path "launcher" has an empty parent path, so
  // there is no folder to record and the hook is not called.
  const std::vector<Case> cases{
      {"normal", [] { return std::expected<fs::path, std::string>("/opt/orvex/orvex-ulmar-launcher"); }, "2.0.10",
       "record /opt/orvex 2.0.10"},
      {"no version configured", [] { return std::expected<fs::path, std::string>("/opt/orvex/launcher"); }, "",
       "record /opt/orvex 0.0.0"},
      {"executable unknown", [] { return std::expected<fs::path, std::string>(std::unexpected("no /proc")); },
       "2.0.10", std::nullopt},
      {"executable without a folder", [] { return std::expected<fs::path, std::string>("launcher"); }, "2.0.10",
       std::nullopt},
  };
  for (const auto& c : cases) {
    FakeApp local;
    local.context.version = c.version;
    SetupDeps d = deps;
    d.executable_path = c.exe;
    auto journal = local.journal;
    // Replaces the copied hook, which would write to the fixture's journal, with one that writes
    // to this case's. Holding the shared pointer by value keeps that journal alive as long as the
    // hook.
    d.install_record_handoff = [journal](const fs::path& dir, std::string_view version) {
      journal->add("record " + dir.string() + " " + std::string(version));
    };
    // An empty lock hook must be accepted: setup is expected to succeed without one.
    d.acquire_instance_lock = nullptr;
    ASSERT_TRUE(setup_app(*local.app, d)) << c.name;
    std::vector<std::string> records;
    // Filtered by prefix because "main.show" from the fallback may or may not have arrived by now.
    for (const auto& e : journal->entries())
      if (e.starts_with("record")) records.push_back(e);
    EXPECT_EQ(records, c.expected ? std::vector<std::string>{*c.expected} : std::vector<std::string>{}) << c.name;
  }
}

TEST(SetupFailure, IsReportedAsTheFrameworkDoes) {
  EXPECT_EQ(setup_failure_message("mkdir /x"), "Failed to setup app: error encountered during setup hook: mkdir /x");
}

}  // namespace
}  // namespace orvex::shell
