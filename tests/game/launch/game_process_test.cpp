// The game's start, its record in memory, the session lock and the activity, and its end: a
// stand-in `java` (a shell script) started for real and looked at through /proc.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/platform/clock.hpp"
#include "base/platform/unique_fd.hpp"
#include "game/discord_presence/discord_presence.hpp"
#include "game/launch/game_process.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "game/launch/running_game.hpp"
#include "support/bounded_wait.hpp"
#include "support/log_capture.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// 2026-12-16T23:30:05.123Z
constexpr auto kStart = std::chrono::system_clock::time_point(std::chrono::milliseconds(1'797'463'805'123));

// A file that does not exist yet reads as empty, so this can be polled until the expected text
// appears.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The kernel ends each argument or variable with a zero byte, so splitting on it leaves no empty
// item at the end. A process that is gone gives an empty list.
std::vector<std::string> proc_list(pid_t pid, const char* entry) {
  std::ifstream in(fs::path("/proc") / std::to_string(pid) / entry, std::ios::binary);
  std::vector<std::string> items;
  for (std::string item; std::getline(in, item, '\0');) items.push_back(item);
  return items;
}

// The error code form returns an empty path instead of throwing, which matters for descriptors
// that may close while they are being listed.
std::string proc_link(pid_t pid, const std::string& entry) {
  std::error_code ec;
  return fs::read_symlink(fs::path("/proc") / std::to_string(pid) / entry, ec).string();
}

using test::process_ended;

// The phase is copied while the guard is held. If the lock yields no guard, a default-built phase
// is returned.
discord_presence::PresencePhase phase_of(const discord_presence::DiscordPresence& presence) {
  auto guard = presence.presence_state()->lock();
  return guard ? (*guard)->phase : discord_presence::PresencePhase{};
}

// Each test starts a real process, so the fixture keeps the pid of each one and ends them in
// TearDown. A stop file controls how long a game lives: the script runs until that file appears.
class GameProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.data_dir = data / "data";
    // These shared cells are where a launch records its pid and log path, and where the game's end
    // clears them. They start out empty.
    services.running_pid = std::make_shared<runtime::PoisonMutex<std::optional<std::uint32_t>>>();
    services.game_log_path = std::make_shared<runtime::PoisonMutex<std::optional<std::string>>>();
    services.presence = std::make_shared<discord_presence::DiscordPresence>(discord_presence::DiscordIpcConfig{"1", {}});
    // With a fixed clock the log's name, the lock's start time and the activity's start can be
    // compared as exact text.
    services.hooks.clock = clock;
    stop_file_is(data / "stop");
    game_dir = data.make_dir("game");
    // A stand-in for java: both streams, a child of its own in its group, then it waits for its
    // stop file.
    java = data.write_file("runtime/bin/java",
                           "#!/bin/sh\n"
                           "echo stdout-line\n"
                           "echo stderr-line >&2\n"
                           "sleep 300 &\n"
                           "echo $! > \"$ORVEX_TEST_STOP.child.tmp\" && mv \"$ORVEX_TEST_STOP.child.tmp\" "
                           "\"$ORVEX_TEST_STOP.child\"\n"
                           "while [ ! -e \"$ORVEX_TEST_STOP\" ]; do sleep 0.01; done\n"
                           "kill $!\n");
    // Without the execute bit the start would fail. The script writes its child's pid to a
    // temporary name and renames it, so once "stop.child" exists it holds the complete pid, and
    // its presence also proves that the script is running.
    fs::permissions(java, fs::perms::owner_all);
    context.logs_dir = (data / "data/logs").string();
  }

  // Both stop files are written whether or not a second game was started. Waiting for the ends
  // matters because the temporary folder, which holds the script and its files, is removed after
  // this.
  void TearDown() override {
    // Every game still running ends with the test.
    test::write_whole_file(data / "stop", "");
    test::write_whole_file(data / "stop-second", "");
    for (pid_t pid : started) test::wait_for_state([&] { return process_ended(pid); }, "a test game's end");
  }

  // The hook serves later starts only: a game already running keeps the stop file it was given.
  // The signing key and the stale session are planted here so that a test can see the first
  // removed and the second replaced.
  void stop_file_is(const fs::path& stop) {
    services.hooks.environment = [stop] {
      return std::vector<std::string>{"PATH=/usr/bin:/bin", "ORVEX_MANIFEST_SIGNING_KEY=secret-signing-key",
                                      "ORVEX_LAUNCHER_SESSION=stale-session", "ORVEX_TEST_STOP=" + stop.string()};
    };
  }

  // A complete, valid request that tests then change in one place. The access token is there to be
  // looked for in the log.
  GameProcessInput input() const {
    GameProcessInput in;
    in.java = java;
    in.jvm_args = {"-Xms64M", "-Xmx512M"};
    in.main_class = "net.example.Main";
    in.game_args = {"--username", "Steve", "--accessToken", "access-token-value"};
    in.game_dir = game_dir;
    in.profile_name = "fabric-loader-0.15.11-1.20.1";
    in.version_id = "1.20.1";
    return in;
  }

  // Pids are noted only for launches that report success. A test whose launch fails with the game
  // already running has to add the pid itself.
  std::expected<GameStarted, LaunchError> start(GameProcessInput in) {
    auto result = start_game_process(services, context, std::move(in));
    if (result) started.push_back(static_cast<pid_t>(result->pid));
    return result;
  }

  // The guard lives until the end of the full expression, so the value is copied out while the
  // lock is held.
  std::optional<std::uint32_t> recorded_pid() const { return **services.running_pid->lock(); }
  std::optional<std::string> recorded_log() const { return **services.game_log_path->lock(); }
  fs::path lock_file() const { return data / "data/minecraft-session.json"; }

  // Declared first, so it is destroyed last, after the services and the context that hold paths
  // inside it.
  test::TempDir data;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(kStart);
  LaunchServices services;
  LaunchContext context;
  fs::path game_dir;
  fs::path java;
  std::vector<pid_t> started;
};

// An accepted token: 60 letters, a dot and 30 more. The failure cases use 90 letters without a
// dot, which is refused as malformed.
const std::string kToken = std::string(60, 'a') + "." + std::string(30, 'b');

TEST_F(GameProcessTest, StartsInTheGameFolderWithItsLogEnvironmentAndSessionThenClearsAtItsEnd) {
  // Descriptors of the test without close-on-exec: none may reach the game.
  platform::UniqueFd file(::open((data / "ours").c_str(), O_WRONLY | O_CREAT, 0644));
  platform::UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM, 0));
  ASSERT_TRUE(file && sock);
  struct stat sock_stat{};
  ASSERT_EQ(::fstat(sock.get(), &sock_stat), 0);
  // /proc shows a socket as "socket:[inode]", so the inode from fstat is what identifies this one
  // among the game's descriptors.
  const std::string sock_link = "socket:[" + std::to_string(sock_stat.st_ino) + "]";
  context.launcher_session_token = kToken;
  // Captured at debug level, because the argument lists are logged there and the check for leaked
  // tokens must cover them.
  test::LogCapture capture("debug");

  auto game = start(input());
  ASSERT_TRUE(game) << game.error().display_text();
  const auto pid = static_cast<pid_t>(game->pid);
  const std::string logs = (data / "data/logs").string();
  const std::string log_path = logs + "/minecraft-20261216-233005.log";
  EXPECT_EQ(game->log_path, log_path);
  EXPECT_FALSE(context.launcher_session_token) << "the token stays with the launch";

  // Both streams go to one file, and the second line must follow the first instead of overwriting
  // it.
  test::wait_for_state([&] { return read_text(log_path) == "stdout-line\nstderr-line\n"; },
                       "both streams' lines in the game log");
  // The script's own redirection (its child's pid into a file) moves its standard output for a
  // moment: its descriptors are looked at once that is done.
  test::wait_for_state([&] { return fs::exists(data / "stop.child"); }, "the test game's child recorded");
  EXPECT_EQ(proc_link(pid, "cwd"), game_dir.string());
  // /proc gives the environment as it was handed over at the start, without the shell's own
  // changes. The match is complete: the signing key is gone, and the new token has replaced the
  // stale session instead of standing beside it.
  EXPECT_THAT(proc_list(pid, "environ"),
              UnorderedElementsAre("PATH=/usr/bin:/bin", "ORVEX_TEST_STOP=" + (data / "stop").string(),
                                   "ORVEX_LAUNCHER_SESSION=" + kToken));
  // The kernel runs the script through its interpreter: argv[0] is /bin/sh, then our program.
  EXPECT_EQ(proc_list(pid, "cmdline"),
            (std::vector<std::string>{"/bin/sh", java.string(), "-Xms64M", "-Xmx512M",
                                      "-XX:ErrorFile=" + logs + "/hs_err_%p.log", "net.example.Main", "--username",
                                      "Steve", "--accessToken", "access-token-value"}));
  // Standard input is detached from the launcher, and both outputs lead straight to the log file,
  // so the game's output needs no pipe.
  EXPECT_EQ(proc_link(pid, "fd/0"), "/dev/null");
  EXPECT_EQ(proc_link(pid, "fd/1"), log_path);
  EXPECT_EQ(proc_link(pid, "fd/2"), log_path);
  // Every descriptor open in the game is looked at, not just the three standard ones, since an
  // inherited one could have any number.
  for (const auto& entry : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd")) {
    const std::string target = proc_link(pid, "fd/" + entry.path().filename().string());
    EXPECT_NE(target, (data / "ours").string()) << "the test's file reached the game";
    EXPECT_NE(target, sock_link) << "the test's socket reached the game";
  }
  // The game leads a session of its own and with it a process group, which is what allows a later
  // stop to reach its children too.
  EXPECT_EQ(::getsid(pid), pid);

  EXPECT_EQ(recorded_pid(), game->pid);
  EXPECT_EQ(recorded_log(), log_path);
  // The file is compared byte for byte, so key order, indentation and the missing final newline
  // are all part of the check.
  EXPECT_EQ(read_text(lock_file()), "{\n  \"pid\": " + std::to_string(pid) + ",\n  \"logPath\": \"" + log_path +
                                        "\",\n  \"startedAt\": \"2026-12-16T23:30:05.123Z\"\n}");
  EXPECT_FALSE(fs::exists(data / "data/minecraft-session.json.tmp"));
  // The activity starts at the clock's time in milliseconds, the same instant as the lock's
  // "startedAt".
  EXPECT_EQ(phase_of(*services.presence),
            discord_presence::PresencePhase(discord_presence::InGame{1'797'463'805'123}));
  EXPECT_THAT(capture.lines(),
              Contains("INFO orvex_ulmar_launcher_lib::launch::orchestrator: Lancement Minecraft "
                       "(loader=fabric-loader-0.15.11-1.20.1, version=1.20.1, main=net.example.Main)"));
  EXPECT_THAT(capture.lines(), Contains("DEBUG orvex_ulmar_launcher_lib::launch::orchestrator: JVM args: "
                                        "[\"-Xms64M\", \"-Xmx512M\", \"-XX:ErrorFile=" +
                                        logs + "/hs_err_%p.log\"]"));
  // Only the log's copy of the value after "--accessToken" is masked; the process itself received
  // the real one, as its command line above shows.
  EXPECT_THAT(capture.lines(), Contains("DEBUG orvex_ulmar_launcher_lib::launch::orchestrator: Game args: "
                                        "[\"--username\", \"Steve\", \"--accessToken\", \"<REDACTED>\"]"));
  for (const std::string& line : capture.lines()) {
    EXPECT_THAT(line, Not(HasSubstr("access-token-value")));
    EXPECT_THAT(line, Not(HasSubstr(kToken)));
  }

  // The script sees the file and exits by itself. The clearing happens in the background, so the
  // four records are polled together instead of being checked once.
  test::write_whole_file(data / "stop", "");
  test::wait_for_state(
      [&] {
        return !recorded_pid() && !recorded_log() && !fs::exists(lock_file()) &&
               phase_of(*services.presence) == discord_presence::PresencePhase(discord_presence::Cleared{});
      },
      "memory, lock and activity cleared after the game's end");
}

TEST_F(GameProcessTest, PlayersCrashLogArgumentWins) {
  auto in = input();
  in.jvm_args = {"-Xmx512M", "-XX:ErrorFile=/var/tmp/mine_%p.log"};
  auto game = start(std::move(in));
  ASSERT_TRUE(game) << game.error().display_text();
  test::wait_for_state([&] { return fs::exists(data / "stop.child"); }, "the stand-in running");
  const auto argv = proc_list(static_cast<pid_t>(game->pid), "cmdline");
  // The first two items are the shell and the script, so these three are the JVM arguments and the
  // main class. The main class directly after the player's own crash log option proves that no
  // second one was inserted.
  EXPECT_EQ(std::vector<std::string>(argv.begin() + 2, argv.begin() + 5),
            (std::vector<std::string>{"-Xmx512M", "-XX:ErrorFile=/var/tmp/mine_%p.log", "net.example.Main"}));
}

// Ending the first game must not wipe the records of the second, so the clearing has to compare
// what is recorded with its own game first.
TEST_F(GameProcessTest, AnOlderGamesEndLeavesTheNewerOneRecorded) {
  auto first = start(input());
  ASSERT_TRUE(first) << first.error().display_text();
  // Log names go down to the second, so one second is the smallest step that gives the second game
  // a log of its own.
  clock->advance(1s);
  // A separate stop file lets the first game end while the second keeps running.
  stop_file_is(data / "stop-second");
  auto second = start(input());
  ASSERT_TRUE(second) << second.error().display_text();
  ASSERT_NE(first->log_path, second->log_path);
  const discord_presence::PresencePhase playing_second = phase_of(*services.presence);
  // One second after the start time: 1'797'463'805'123 plus 1000 milliseconds.
  ASSERT_EQ(playing_second, discord_presence::PresencePhase(discord_presence::InGame{1'797'463'806'123}));

  // The lock made to name the first game, so that its watcher's release shows when it is done.
  ASSERT_TRUE(write_session_lock(services.data_dir, first->pid, first->log_path, *clock));
  test::write_whole_file(data / "stop", "");
  test::wait_for_state([&] { return !fs::exists(lock_file()); }, "the first game's watcher releasing its lock");
  EXPECT_EQ(recorded_pid(), second->pid);
  EXPECT_EQ(recorded_log(), second->log_path);
  EXPECT_EQ(phase_of(*services.presence), playing_second);
}

TEST_F(GameProcessTest, UnwritableLockFailsTheLaunchButTheGameIsWatched) {
  // The lock is written under a temporary name and then renamed, and a file cannot be renamed over
  // a folder. The failure therefore comes at the rename, after the process has started.
  fs::create_directories(lock_file());  // a folder where the lock should go
  auto game = start(input());
  ASSERT_FALSE(game);
  const std::string lock = lock_file().string();
  EXPECT_EQ(game.error().display_text(), "Verrou Minecraft impossible: rename " + lock + ".tmp -> " + lock);
  // The pid reaches memory before the lock is written, so a game whose launch is reported as
  // failed can still be found and stopped.
  const auto pid = recorded_pid();
  ASSERT_TRUE(pid) << "the game is recorded in memory";
  // start() saw an error and noted no pid, so it is added here for TearDown to wait on.
  started.push_back(static_cast<pid_t>(*pid));
  test::wait_for_state([&] { return fs::exists(data / "stop.child"); }, "the game running");
  EXPECT_TRUE(recorded_log());
  // The activity never became InGame, because the launch ended at the lock.
  EXPECT_EQ(phase_of(*services.presence), discord_presence::PresencePhase(discord_presence::Preparing{}));

  test::write_whole_file(data / "stop", "");
  // The game's end is watched although the launch returned an error; otherwise memory would name a
  // dead process.
  test::wait_for_state([&] { return !recorded_pid() && !recorded_log(); }, "memory cleared after the game's end");
}

TEST_F(GameProcessTest, StopKillsTheWholeGroupThenHasNothingToStop) {
  context.launcher_session_token = kToken;
  auto game = start(input());
  ASSERT_TRUE(game) << game.error().display_text();
  test::wait_for_state([&] { return fs::exists(data / "stop.child"); }, "the game's own child started");
  // This is the script's "sleep 300", which would outlive the script if only the script were
  // killed.
  const pid_t child = std::stoi(read_text(data / "stop.child"));

  EXPECT_EQ(stop_minecraft(services), true);
  // The pid, the log path and the lock are already gone when the stop returns, so they are checked
  // without waiting. The processes' own ends are waited for below.
  EXPECT_FALSE(recorded_pid());
  EXPECT_FALSE(recorded_log());
  EXPECT_FALSE(fs::exists(lock_file()));
  test::wait_for_state([&] { return process_ended(static_cast<pid_t>(game->pid)) && process_ended(child); },
                       "the game and its child killed");
  // With nothing recorded any more, a second stop is no error: it answers false.
  EXPECT_EQ(stop_minecraft(services), false);
}

TEST_F(GameProcessTest, FailuresBeforeTheStartLeaveNoGame) {
  struct Case {
    const char* name;
    std::function<void(GameProcessInput&)> arrange;
    std::string text;
  };
  const std::string logs = (data / "data/logs").string();
  // Each row breaks one step before a game exists. A missing java and a missing game folder give
  // the same text, since both surface as the system's "no such file" error when the process is
  // started.
  const Case cases[] = {
      {"logs folder under a file",
       [&](GameProcessInput&) {
         // A plain file where a parent folder is needed makes it impossible to create the logs
         // folder.
         data.write_file("file", "");
         context.logs_dir = (data / "file/logs").string();
       },
       "Création logs_dir: " + (data / "file/logs").string()},
      {"log name taken by a folder",
       [&](GameProcessInput&) { fs::create_directories(logs + "/minecraft-20261216-233005.log"); },
       "Création log: " + logs + "/minecraft-20261216-233005.log"},
      {"no java", [&](GameProcessInput& in) { in.java = data / "runtime/bin/missing"; },
       "Démarrage de Java échoué (vérifiez Java 17/21). No such file or directory (os error 2)"},
      {"no game folder", [&](GameProcessInput& in) { in.game_dir = data / "nowhere"; },
       "Démarrage de Java échoué (vérifiez Java 17/21). No such file or directory (os error 2)"},
      {"malformed token", [&](GameProcessInput&) { context.launcher_session_token = std::string(90, 'a'); },
       "Token de session launcher mal formé."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows change the shared context, so its logs folder and token are put back before the next
    // one.
    context.logs_dir = logs;
    context.launcher_session_token.reset();
    auto in = input();
    c.arrange(in);
    auto game = start(std::move(in));
    ASSERT_FALSE(game);
    EXPECT_EQ(game.error().display_text(), c.text);
    EXPECT_FALSE(recorded_pid());
    EXPECT_FALSE(fs::exists(lock_file()));
    // One row leaves a folder under the log's name. With the clock standing still the next row
    // would use that same name and fail for the wrong reason.
    fs::remove_all(logs);
  }
}

TEST(GameProcessHelpers, LogNameMillisAndEnvironment) {
  // The name is in UTC, whatever the host's time zone: the epoch gives "19700101-000000".
  EXPECT_EQ(game_log_file_name(kStart), "20261216-233005");
  EXPECT_EQ(game_log_file_name(std::chrono::system_clock::time_point{}), "19700101-000000");
  // Parts of a millisecond are cut off, not rounded: 999 microseconds more still give 123 at the
  // end.
  EXPECT_EQ(unix_millis_now(kStart + 999us), 1'797'463'805'123);
  // The key is removed by its exact name, so a longer name starting the same way is kept. An entry
  // with the bare name and no equals sign is removed as well.
  EXPECT_EQ(game_environment({"A=1", "ORVEX_MANIFEST_SIGNING_KEY=k", "ORVEX_MANIFEST_SIGNING_KEY_X=kept",
                              "ORVEX_MANIFEST_SIGNING_KEY"}),
            (std::vector<std::string>{"A=1", "ORVEX_MANIFEST_SIGNING_KEY_X=kept"}));
}

}  // namespace
}  // namespace orvex::launch
