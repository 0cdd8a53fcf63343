// launch_minecraft end to end through the dispatcher with a real JVM running the fake game: what the
// game process gets (folder, environment, streams, descriptors, session), what the launcher records
// (memory, the session lock, the Discord activity) and how all of it goes when the game ends; and no
// token in any log line or answer.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>

#include "app/commands/launch_fixture.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/records/record.hpp"
#include "game/discord_presence/discord_presence.hpp"
#include "game/launch/launch_error.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "support/bounded_wait.hpp"
#include "support/discord_peer.hpp"
#include "support/launch_install.hpp"
#include "support/log_capture.hpp"

namespace orvex::launch::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::chrono::milliseconds kBound = 60s;

// Reads until the end of the stream and does not ask for the size, which files under /proc report
// as zero. A file that cannot be opened gives an empty string.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// /proc/<pid>/<name> split at its NUL bytes.
std::vector<std::string> proc_list(std::uint32_t pid, const char* name) {
  const std::string text = read_text(fs::path("/proc") / std::to_string(pid) / name);
  std::vector<std::string> items;
  std::size_t start = 0;
  // "a\0b\0" gives "a" and "b" without an empty item for the closing NUL, while an empty argument
  // in the middle is kept. A last piece without a NUL is kept too, and an empty or missing file
  // gives no items.
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    items.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return items;
}

// `install` is built by make_install(), which reads `peer`, `runtime` and `probes`, so these have
// to be declared above it. The base fixture is complete by then, so `app`, `hooks` and `server`
// can be used as well.
class LaunchGame : public LaunchFixture {
 protected:
  orvex::test::DiscordPeer peer;
  fs::path runtime = data / "java" / "standin";
  fs::path probes = data / "probes.txt";
  fs::path game_dir = install_root;  // a blank profile folder: the install
  orvex::test::LaunchInstall install = make_install();
  // The fill differs from the default one, so the text searched for in the environment and the log
  // belongs to this token.
  std::string session_token = session_token_of(160, 's');

  orvex::test::LaunchInstall make_install() {
    orvex::test::LaunchInstallOptions options;
    options.main_jar = ORVEX_FAKE_GAME_JAR;
    options.asset_index_url = server.url("piston.game.test", "/v1/packages/5.json");
    auto made = orvex::test::build_launch_install(install_root, options);
    // Fetched by the launch from the server.
    fs::remove(made.asset_index_path);
    server.route("GET", "/v1/packages/5.json", {.status = 200, .body = made.asset_index_bytes});
    server.route("GET", "/api/updates", {.status = 404, .body = "none"});
    // Puts the gate back to unchecked, so these launches also go through the inline check and its
    // fail-soft path on the 404 above.
    store_update_gate(app->launch_gate.get(), {});

    // "-version" answered as Java 21 and counted; anything else is the build machine's JVM.
    fs::create_directories(runtime / "bin");
    {
      // The inner block closes the file before it is run. That flushes the text, and Linux refuses
      // to execute a file that is still open for writing.
      std::ofstream script(runtime / "bin" / "java");
      // The last line uses exec, so the JVM replaces the shell under the same process id. The pid
      // in the launch's answer is then the JVM's, and the checks under /proc look at the game.
      script << "#!/bin/sh\n"
             << "if [ \"$1\" = \"-version\" ]; then\n"
             << "  echo probe >> '" << probes.string() << "'\n"
             << "  echo 'openjdk version \"21.0.2\" 2024-01-16' >&2\n"
             << "  exit 0\n"
             << "fi\n"
             << "exec '" << ORVEX_TEST_JAVA << "' \"$@\"\n";
    }
    fs::permissions(runtime / "bin" / "java", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);

    // Plants two variables that must not reach the game as they are: the signing key has to be
    // dropped, and the stale session has to give way to the new one or disappear.
    hooks->environment = [this] {
      return std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + data.path().string(),
                                      "ORVEX_MANIFEST_SIGNING_KEY=0123456789abcdef-signing",
                                      "ORVEX_LAUNCHER_SESSION=stale.session-of-the-launcher"};
    };
    // The lambda runs at once to build the configuration. Replacing the default folders ties the
    // connection to the test's peer and keeps it away from a Discord client running on the
    // machine.
    auto presence = std::make_shared<discord_presence::DiscordPresence>([&] {
      auto config = discord_presence::default_discord_ipc_config();
      config.folders = {peer.folder()};
      return config;
    }());
    presence->set_presence_enabled(true);
    app->discord_presence = presence;
    return made;
  }

  LaunchArgs args(std::string mode = "microsoft") const {
    return {.mode = std::move(mode),
            .manifest_raw = install.manifest_text,
            .java_path = runtime.string(),
            .game_dir = "",
            .min_memory_mb = 64,
            .max_memory_mb = 512};
  }

  // What lock() returns is a temporary that lives to the end of the statement, so the value is
  // copied out before the lock is released.
  std::optional<std::uint32_t> running_pid() const { return **app->app_state->running_pid->lock(); }
  std::optional<std::string> game_log_path() const { return **app->app_state->game_log_path->lock(); }
  fs::path lock_file() const { return data / "minecraft-session.json"; }

  // The JVM is running the fake game once its report is there.
  void wait_for_game_report() {
    orvex::test::wait_for_state([&] { return fs::exists(game_dir / "fake-game-report.json"); },
                                "the fake game's report", kBound);
  }

  void stop_game_and_wait() {
    // The temporary stream creates the file and closes it within the statement. The launcher
    // notices the end of the process on its own time, so the three traces are waited for together.
    std::ofstream(game_dir / "fake-game.stop").put('\n');
    orvex::test::wait_for_state(
        [&] { return !running_pid() && !game_log_path() && !fs::exists(lock_file()); },
        "the game's end cleared from memory and the session lock", kBound);
  }
};

TEST_F(LaunchGame, StartsTheGameAndForgetsItWhenItEnds) {
  grant(session_token);
  // Opened without close-on-exec: neither may reach the game.
  platform::UniqueFd leaked_file(::open((data / "leak.txt").c_str(), O_CREAT | O_RDWR, 0600));
  platform::UniqueFd leaked_socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  ASSERT_GE(leaked_file.get(), 0);
  ASSERT_GE(leaked_socket.get(), 0);
  struct stat socket_stat {};
  ASSERT_EQ(::fstat(leaked_socket.get(), &socket_stat), 0);
  // Linux names an open socket this way in /proc/<pid>/fd, so with inode 4242 the link reads
  // socket:[4242]. The inode identifies the socket even under another descriptor number.
  const std::string socket_link = "socket:[" + std::to_string(socket_stat.st_ino) + "]";

  // Opened at debug level because the line with the redacted arguments, looked for further down,
  // is logged at that level.
  orvex::test::LogCapture capture("debug");
  // Two at once: one game, and the other meets it.
  auto first = std::async(std::launch::async, [&] { return launch(args()); });
  auto second = std::async(std::launch::async, [&] { return launch(args()); });
  const auto answers = std::vector<commands::Answer>{first.get(), second.get()};
  // Either launch may win the race, so the started one is searched for and the other index is
  // taken as the refused one.
  const auto started = std::ranges::find_if(answers, [](const auto& a) { return a.has_value(); });
  ASSERT_NE(started, answers.end()) << answers[0].error() << " / " << answers[1].error();
  const auto& refused = answers[started == answers.begin() ? 1 : 0];
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kAlreadyRunning);

  const json::Value result = started->value();
  ASSERT_TRUE(result.is_object()) << json::to_compact(result);
  const auto pid = static_cast<std::uint32_t>(*result.find("pid")->if_u64());
  const std::string log_path = *result.find("logPath")->if_string();
  EXPECT_EQ(running_pid(), pid);
  EXPECT_EQ(game_log_path(), log_path);
  EXPECT_THAT(log_path, ::testing::StartsWith((data / "logs").string() + "/"));
  // The script adds a line for each version probe. Together with the two token requests below,
  // this places the refusal of the second launch after its authorisation and before its Java
  // check.
  EXPECT_EQ(read_text(probes), "probe\n") << "one probe: the second launch stopped before Java";
  EXPECT_EQ(server.requests_to(kTokenPath).size(), 2u);
  // A failed inline check records nothing: each launch asks again.
  EXPECT_EQ(server.requests_to("/api/updates").size(), 2u);

  wait_for_game_report();
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  EXPECT_EQ(fs::read_symlink(proc / "cwd"), game_dir);
  EXPECT_EQ(fs::read_symlink(proc / "exe").filename(), "java");
  const auto environ = proc_list(pid, "environ");
  EXPECT_THAT(environ, ::testing::Contains("ORVEX_LAUNCHER_SESSION=" + session_token));
  // Exactly one entry: the stale value planted by the environment hook has been replaced, not
  // joined by a second one.
  EXPECT_EQ(std::ranges::count_if(environ, [](const std::string& e) { return e.starts_with("ORVEX_LAUNCHER_SESSION="); }),
            1);
  for (const auto& entry : environ) EXPECT_THAT(entry, Not(HasSubstr("ORVEX_MANIFEST_SIGNING_KEY")));
  const auto cmdline = proc_list(pid, "cmdline");
  // %p stays as written here, since the JVM itself replaces it with its process id when it writes
  // the error file.
  EXPECT_THAT(cmdline, ::testing::Contains("-XX:ErrorFile=" + (data / "logs" / "hs_err_%p.log").string()));
  EXPECT_THAT(cmdline, ::testing::Contains("-Xms64M"));
  EXPECT_THAT(cmdline, ::testing::Contains("-Xmx512M"));
  // The game does get the access token as an argument, which is why the launcher's own log of the
  // command line has to hide it.
  EXPECT_THAT(cmdline, ::testing::Contains(kAccessToken));
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "0"), "/dev/null");
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "1"), log_path);
  EXPECT_EQ(fs::read_symlink(proc / "fd" / "2"), log_path);
  for (const auto& fd : fs::directory_iterator(proc / "fd")) {
    // The running JVM may close a descriptor between the listing and this read. The error code
    // turns that into an empty target instead of an exception.
    std::error_code ec;
    const auto target = fs::read_symlink(fd.path(), ec).string();
    EXPECT_NE(target, (data / "leak.txt").string()) << fd.path();
    EXPECT_NE(target, socket_link) << fd.path();
  }
  // A process whose session id equals its own pid leads that session, so the game no longer
  // belongs to the launcher's.
  EXPECT_EQ(::getsid(static_cast<pid_t>(pid)), static_cast<pid_t>(pid));
  orvex::test::wait_for_state(
      [&] {
        const std::string log = read_text(log_path);
        return log.find("fake-game stdout line") != std::string::npos &&
               log.find("fake-game stderr line") != std::string::npos;
      },
      "both of the game's streams in its log", kBound);

  // The lock, as the launcher writes it.
  const std::string lock = read_text(lock_file());
  // Built from the answer and the test's clock, then compared as text, so the layout of the file
  // is checked along with its values.
  records::MinecraftSessionLock want{pid, log_path, records::UtcTime::from(clock->now())};
  EXPECT_EQ(lock, records::to_pretty(want));

  // Looks at the latest command alone, and the tests for an empty list and a missing activity have
  // to come before the state is read.
  const auto in_game = [](const std::vector<orvex::test::PeerCommand>& commands) {
    return !commands.empty() && commands.back().activity &&
           commands.back().activity->find("state") != nullptr &&
           *commands.back().activity->find("state")->if_string() == "En aventure sur Orvex Ulmar";
  };
  ASSERT_TRUE(peer.wait_for(in_game, kBound)) << "the in-game activity";
  const orvex::test::PeerCommand shown = peer.commands().back();
  const json::Value* timestamps = shown.activity->find("timestamps");
  ASSERT_NE(timestamps, nullptr);
  ASSERT_NE(timestamps->find("start"), nullptr);
  // Discord's start time is in milliseconds here: the fixture's 1800000000 s become 1800000000000.
  EXPECT_EQ(json::to_compact(*timestamps->find("start")),
            std::to_string(
                std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count()))
      << shown.raw;

  // Nothing of either token in the log or the answers; the game line hides the access token.
  for (const auto& line : capture.lines()) {
    EXPECT_THAT(line, Not(HasSubstr(kAccessToken)));
    EXPECT_THAT(line, Not(HasSubstr(session_token)));
  }
  for (const auto& answer : answers) {
    const std::string text = orvex::test::answer_text(answer);
    EXPECT_THAT(text, Not(HasSubstr(kAccessToken)));
    EXPECT_THAT(text, Not(HasSubstr(session_token)));
  }
  // Proves that the command line was logged at all; without it, the search for the tokens above
  // would also pass on a log that left the line out.
  EXPECT_TRUE(std::ranges::any_of(capture.records(), [](const orvex::test::CapturedLine& line) {
    return line.level == log::Level::Debug && line.message.find("<REDACTED>") != std::string::npos;
  })) << "no DEBUG line shows the game's arguments redacted";

  stop_game_and_wait();
  // back() needs a non-empty list, which holds because the in-game activity has already arrived. A
  // last command without an activity is the clearing one.
  ASSERT_TRUE(peer.wait_for([](const auto& commands) { return !commands.back().activity.has_value(); }, kBound))
      << "the activity cleared";
}

TEST_F(LaunchGame, ModesWithoutATokenGiveTheGameNoSessionVariable) {
  for (const char* mode : {"custom", "Offline"}) {
    SCOPED_TRACE(mode);
    // Both files are left over from the turn before: the old report would end the wait too early,
    // and the old stop file could end the new game at once. Removing a missing file is no error,
    // so the first turn passes.
    fs::remove(game_dir / "fake-game-report.json");
    fs::remove(game_dir / "fake-game.stop");
    const auto answer = launch(args(mode));
    ASSERT_TRUE(answer) << answer.error();
    const auto pid = static_cast<std::uint32_t>(*answer->find("pid")->if_u64());
    wait_for_game_report();
    // The environment hook still supplies a stale session here, so the variable has to be removed
    // even when there is no new token to put in its place.
    for (const auto& entry : proc_list(pid, "environ")) {
      EXPECT_THAT(entry, Not(::testing::StartsWith("ORVEX_LAUNCHER_SESSION"))) << entry;
    }
    // The next turn needs the running pid and the session lock cleared, or its launch would be
    // refused as already running.
    stop_game_and_wait();
  }
  EXPECT_TRUE(server.requests_to(kTokenPath).empty());
}

}  // namespace
}  // namespace orvex::launch::test
