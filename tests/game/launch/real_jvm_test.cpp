// The Forge plan's command line run by a real JVM with the fake game as its main jar.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json/parse.hpp"
#include "game/launch/game_command_line.hpp"
#include "game/launch/launch_paths.hpp"
#include "game/launch/natives.hpp"
#include "game/launch/version_records.hpp"
#include "support/launch_install.hpp"
#include "support/temp_dir.hpp"

// Declared here because POSIX leaves it to the program; the JVM is started with the test's
// environment.
extern char** environ;

namespace orvex::launch {
namespace {

struct Run {
  // Stays -1 when the process could not be started, a value that no finished process gives.
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs `argv` in `dir` with both streams in files there, and waits for its end.
Run run_in(const std::filesystem::path& dir, const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Changes the folder in the child alone, so the test's own working directory stays put.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // An empty standard input, so the child cannot wait for the test's terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir / "jvm.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (dir / "jvm.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  // The pointers lead into `argv`, which outlives the call. The cast is needed for the signature
  // of posix_spawn, which does not write to the strings.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  Run run;
  const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A death by signal is reported the way a shell does it: SIGKILL, number 9, gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read after the wait, when the child has written what it had to write.
  run.out = test::read_whole_file(dir / "jvm.out");
  run.err = test::read_whole_file(dir / "jvm.err");
  return run;
}

// Goes through the launch steps by hand: version record, placeholder map, loader plan, natives,
// command line. It then compares what the fake game reports about its JVM with what the plan asked
// for.
TEST(RealJvm, TheForgeListsStartTheFakeGame) {
  test::TempDir dir;
  test::LaunchInstallOptions options;
  // Puts the fake game in as the main jar of the generated install, so no real game files are
  // needed.
  options.main_jar = ORVEX_FAKE_GAME_JAR;
  const auto install = test::build_launch_install(dir.path(), options);
  const auto& platform = host_launch_platform();
  auto record = load_version_json(dir.path(), install.forge_id);
  ASSERT_TRUE(record.has_value()) << record.error();

  records::AuthState auth;
  auth.mode = "microsoft";
  auth.username = "Steve";
  auth.uuid = "uuid-1";
  auth.accessToken = "token-1";
  const auto game_dir = dir / "game";
  std::filesystem::create_directories(game_dir);
  const auto map = build_placeholder_map(
      install.manifest, auth,
      {game_dir, dir / "assets", asset_index_id(*record), dir / "libraries",
       dir / "versions" / install.manifest.launch.versionId / "natives", install.manifest.launch.versionId});
  const auto profile = select_mod_loader(install.manifest);
  ASSERT_EQ(profile->name(), "forge");
  auto plan = profile->build({dir.path(), install.manifest, *record, map, platform});
  ASSERT_TRUE(plan.has_value()) << plan.error().full_text();
  ASSERT_TRUE(plan->needs_natives);
  // The natives have to be unpacked before the start, since the plan points java.library.path at
  // this folder.
  ASSERT_TRUE(extract_natives(*record, dir.path(), dir / "libraries", plan->natives_dir, platform).has_value());

  records::LaunchProfile launch_profile;
  // Arguments of the profile are handed on to the game, and the fake game reads these.
  launch_profile.minecraftArgs = {"--fake-exit", "0"};
  const std::vector<std::string> extra = {"-Dorvex.test=1"};
  // A minimum above the maximum is brought down to it; the JVM would refuse to start otherwise.
  const auto line = build_game_command_line(
      {*plan, install.manifest, launch_profile, 6144, 512, extra, true, [] { return 0; }, platform.path_list_separator});

  std::vector<std::string> argv = {ORVEX_TEST_JAVA};
  // The order is fixed by the java command: options stand before the main class, and what follows
  // the class goes to the program.
  argv.insert(argv.end(), line.jvm_args.begin(), line.jvm_args.end());
  argv.push_back(line.main_class);
  argv.insert(argv.end(), line.game_args.begin(), line.game_args.end());
  const auto run = run_in(game_dir, argv);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::HasSubstr("fake-game stdout line"));
  EXPECT_THAT(run.err, ::testing::HasSubstr("fake-game stderr line"));

  auto report = json::parse(test::read_whole_file(game_dir / "fake-game-report.json"));
  ASSERT_TRUE(report.has_value());
  const auto text = [&](std::string_view key) {
    const auto* v = report->find(key);
    return v && v->is_string() ? *v->if_string() : std::string("<none>");
  };
  EXPECT_EQ(text("mainClass"), "cpw.mods.bootstraplauncher.BootstrapLauncher");
  EXPECT_EQ(text("java.class.path"), join_classpath(plan->class_path, ':'));
  // This jar must stay off the class path; the module path is checked on its own below.
  EXPECT_THAT(text("java.class.path"), ::testing::Not(::testing::HasSubstr("bootstraplauncher-1.1.2.jar")));
  EXPECT_EQ(text("jdk.module.path"), (dir / "libraries" / install.module_jars[0]).string() + ":" +
                                         (dir / "libraries" / install.module_jars[1]).string());
  EXPECT_EQ(text("java.library.path"), plan->natives_dir.string());
  EXPECT_EQ(text("user.dir"), game_dir.string());
  EXPECT_TRUE(std::filesystem::exists(plan->natives_dir / "liblwjgl.so"));
  const auto* arguments = report->find("arguments");
  ASSERT_TRUE(arguments && arguments->is_array());
  std::vector<std::string> args;
  for (const auto& a : *arguments->if_array()) args.push_back(*a.if_string());
  // The program received the same arguments in the same order, so none was lost or taken by the
  // JVM.
  EXPECT_EQ(args, line.game_args);
  EXPECT_THAT(args, ::testing::Contains("play.orvex.test:25565"));
}

// Shows with a real JVM why the command line lowers the minimum: 1024 MB against a maximum of 512
// MB fails even for `-version`.
TEST(RealJvm, AnInitialHeapAboveTheMaximumIsRefusedByTheJvm) {
  test::TempDir dir;
  const auto run = run_in(dir.path(), {ORVEX_TEST_JAVA, "-Xms1024M", "-Xmx512M", "-version"});
  EXPECT_NE(run.exit_code, 0);
  // HotSpot writes this start-up error on standard output.
  EXPECT_THAT(run.out + run.err,
              ::testing::HasSubstr("Initial heap size set to a larger value than the maximum heap size"));
}

}  // namespace
}  // namespace orvex::launch
