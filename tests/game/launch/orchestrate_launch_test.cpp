// The launch's checks before the game starts, each refusing with its own text and starting nothing:
// a running game, the signed manifest, Java, the folders, the version record and the asset index.
#include "game/launch/orchestrate_launch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/platform/process_start_time.hpp"
#include "base/records/record.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "support/bounded_wait.hpp"
#include "support/https_server.hpp"
#include "support/launch_install.hpp"
#include "support/log_capture.hpp"
#include "support/manifest_signer.hpp"
#include "support/temp_dir.hpp"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the child
// inherits the test's environment.
extern char** environ;

namespace orvex::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// A shell line for write_java. It writes to standard error because that is where a real `java
// -version` prints its banner.
constexpr std::string_view kJava21 = R"(echo 'openjdk version "21.0.2" 2024-01-16' >&2)";

// A process that lives until the test ends it.
class LiveProcess {
 public:
  LiveProcess() {
    const char* argv[] = {"/bin/sleep", "300", nullptr};
    // After a failed spawn the value of pid_ is unspecified, so it is set back to -1, the mark for
    // "no process" that the destructor tests.
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  }
  ~LiveProcess() {
    // Without this check a failed spawn would end in kill(-1, SIGKILL), which signals every
    // process the user is allowed to signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Reaps the killed child so that no zombie stays behind. A signal that interrupts the wait
    // gives EINTR and the wait is taken up again.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A copy would kill and reap the same pid a second time, when the number may already belong to
  // another process.
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Gives a test its own data folder, install and runtime under one temporary folder, together with
// the services a launch works on. The usual order is install(), then context(), then launch(); the
// results are read from the returned value, the files on disk, the recorded pid and the probe
// count.
class OrchestrateLaunchTest : public ::testing::Test {
 protected:
  OrchestrateLaunchTest() : server_(test::HttpsTestServer::Options{.hosts = {"piston.game.test"}}) {
    fs::create_directories(data_dir());
    services_.data_dir = data_dir();
    services_.running_pid = std::make_shared<runtime::PoisonMutex<std::optional<std::uint32_t>>>();
    services_.game_log_path = std::make_shared<runtime::PoisonMutex<std::optional<std::string>>>();
    services_.sync_in_progress = std::make_shared<std::atomic<bool>>(false);
    auto http = server_.test_settings();
    // Bounds how long a request to the test server may hold up a test.
    http.timeout_override = 5s;
    services_.hooks.http_test = http::shared(std::move(http));
    write_java(kJava21);
  }

  // This body runs before the members are destroyed, so the temporary folder and the services
  // still exist while the watcher of a started game cleans up. A test that sets the pid or writes
  // a session lock itself has to clear it before it ends, or this wait has nothing to release it.
  ~OrchestrateLaunchTest() override {
    // A game the launch started (once the start is in) ends at once; its watcher clears what it wrote.
    test::wait_for_state(
        [&] {
          auto pid = services_.running_pid->lock();
          return (!pid || !pid->get()) && !fs::exists(data_dir() / kSessionLockFileName);
        },
        "the stand-in game's end and the release of its session lock");
  }

  fs::path data_dir() const { return dir_ / "data"; }
  fs::path root() const { return dir_ / "install"; }
  fs::path runtime() const { return dir_ / "runtime"; }

  // Must come before context() and resigned(), which take the manifest and its text from install_.
  void install(test::LaunchInstallOptions options = {}) { install_ = test::build_launch_install(root(), options); }

  // The stand-in `java`: "-version" is counted, then answered by `version_body`; anything else
  // (the game's start) ends at once.
  void write_java(std::string_view version_body) {
    // context() passes the runtime folder as the Java path, not this file, so the launch has to
    // find bin/java below it.
    const auto java = runtime() / "bin" / "java";
    fs::create_directories(java.parent_path());
    {
      // The inner scope closes the script before it can be run, since Linux refuses to execute a
      // file still open for writing. Truncating lets a test replace the script between launches.
      std::ofstream out(java, std::ios::trunc);
      // The probe line is written before `version_body` runs, so a probe that hangs or says
      // nothing is counted as well. A body that returns falls through to `exit 0`, as does any
      // other command line.
      out << "#!/bin/sh\nif [ \"$1\" = \"-version\" ]; then\n  echo probe >> '" << (dir_ / "probes").string()
          << "'\n  " << version_body << "\nfi\nexit 0\n";
    }
    // A newly created stream file has no execute permission, so the script could not be started
    // without this.
    fs::permissions(java, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  // Whether a game was started: the start records its process at once.
  bool game_started() const {
    auto pid = services_.running_pid->lock();
    return pid && pid->get().has_value();
  }

  // Counts the `-version` calls since the test began. The file is not reset between launches, and
  // when it does not exist the stream fails at once and the count is 0.
  int probes() const {
    std::ifstream in(dir_ / "probes");
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  // A microsoft account with the manifest in both forms: the parsed object and the signed text.
  // Tests change one or the other to see which of them the launch goes by.
  LaunchContext context() const {
    LaunchContext c;
    c.install_dir = root().string();
    c.logs_dir = (data_dir() / "logs").string();
    c.profile.id = "default";
    c.profile.name = "Orvex";
    c.auth.mode = "microsoft";
    c.auth.username = "Steve";
    c.auth.uuid = "uuid-1";
    c.auth.accessToken = "access-1";
    c.manifest = install_.manifest;
    c.manifest_raw = install_.manifest_text;
    c.java_path = runtime().string();
    c.min_memory_mb = 64;
    c.max_memory_mb = 512;
    return c;
  }

  // Takes the context by value, so a test can change its own copy and launch again.
  std::expected<GameStarted, LaunchError> launch(LaunchContext c) { return orchestrate_launch(services_, std::move(c)); }

  // The signed manifest with one text of it changed, signed again with the test key.
  std::string resigned(std::string_view from, std::string_view to) const {
    std::string text = install_.manifest_text;
    const auto start = text.find("\"signature\": \"");
    const auto end = text.find("\",", start);
    // Cuts the old signature member together with its comma. For `"signature": "ab",` at position
    // 0 the closing quote is at 16, so 18 characters go and the next member follows directly.
    text.erase(start, end + 2 - start);
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return test::ManifestSigner::fixture().sign(text);
  }

  // Members are destroyed in reverse order, so the folder declared first outlives the server and
  // the services.
  test::TempDir dir_;
  test::HttpsTestServer server_;
  LaunchServices services_;
  test::LaunchInstall install_;
};

// One text for both outcomes: when a test expects a refusal and the launch starts, the mismatch
// prints the pid.
std::string shown(const std::expected<GameStarted, LaunchError>& result) {
  return result ? "started pid " + std::to_string(result->pid) : result.error().display_text();
}

// A running game can be known from the pid in memory or from the session lock on disk. Either one
// alone has to refuse, before Java is probed or options.txt is written.
TEST_F(OrchestrateLaunchTest, ALiveGameRefusesBeforeAnythingIsTouched) {
  install();
  LiveProcess game;
  ASSERT_GT(game.pid(), 0);
  // The lock's time is set one second after the real start of the process, so the lock is younger
  // than the process it names.
  const auto started = platform::process_start_time(game.pid());
  ASSERT_TRUE(started) << started.error();
  const auto lock = data_dir() / kSessionLockFileName;
  const auto lock_text = records::to_pretty(records::MinecraftSessionLock{
      static_cast<std::uint32_t>(game.pid()), "/logs/game.log", records::UtcTime::from(*started + 1s)});

  // The order matters: no lock file exists in the first round, and the second clears the pid
  // before writing the lock, so each round has a single reason to refuse.
  for (const bool in_memory : {true, false}) {
    SCOPED_TRACE(in_memory ? "recorded in memory" : "named by the session lock");
    if (in_memory) {
      **services_.running_pid->lock() = static_cast<std::uint32_t>(game.pid());
    } else {
      **services_.running_pid->lock() = std::nullopt;
      test::write_whole_file(lock, lock_text);
    }
    const auto result = launch(context());
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<LaunchError::AlreadyRunning>(result.error().kind())) << shown(result);
    EXPECT_FALSE(fs::exists(root() / "options.txt"));
    EXPECT_EQ(probes(), 0);
  }
  // The lock belongs to the running game, so a refused launch must leave it byte for byte as it
  // was.
  EXPECT_EQ(test::read_whole_file(lock), lock_text);
  // The fixture's destructor waits for the lock file to be gone and the pid to be empty, and no
  // watcher clears what the test wrote by hand.
  fs::remove(lock);
  **services_.running_pid->lock() = std::nullopt;
}

TEST_F(OrchestrateLaunchTest, AnUnreadableSessionLockDoesNotBlock) {
  install();
  // JSON cut off before its closing brace, so it cannot be parsed.
  test::write_whole_file(data_dir() / kSessionLockFileName, "{\"pid\": 1");
  fs::remove(root() / "versions" / install_.forge_id / (install_.forge_id + ".json"));
  // Refused further on, at the version record: the lock was passed over.
  EXPECT_EQ(shown(launch(context())), "Version Minecraft 1.20.1-forge-47.4.20 non installée. Synchronisez le modpack.");
  // One probe shows that Java is checked before the version record is looked up.
  EXPECT_EQ(probes(), 1);
  fs::remove(data_dir() / kSessionLockFileName);
}

TEST_F(OrchestrateLaunchTest, TheSignedManifestIsCheckedAndUsedInsteadOfThePagesObject) {
  install();
  auto c = context();
  // Signed again with the version unchanged, so the edit below is the one thing that breaks the
  // signature.
  c.manifest_raw = resigned("\"version\": \"1.4.0\"", "\"version\": \"1.4.0\"");
  // Changed after signing.
  const auto at = c.manifest_raw->find("\"major\": 21");
  ASSERT_NE(at, std::string::npos);
  // `"major": 21` is 11 characters long. The replacement has the same length and stays valid JSON,
  // so the refusal comes from the signature and not from the parser.
  c.manifest_raw->replace(at, 11, "\"major\": 17");
  EXPECT_EQ(shown(launch(c)),
            "Manifest non vérifié: Signature du manifest invalide. Synchronisation bloquée pour protéger "
            "l'installation.");
  EXPECT_EQ(probes(), 0);

  // A manifest signed with a key this build does not trust.
  c.manifest_raw = test::ManifestSigner::fresh().sign(test::manifest_text());
  EXPECT_THAT(shown(launch(c)), HasSubstr("Manifest non vérifié: Signature du manifest invalide."));
}

// Calls the verification directly with key lists of its own. One matching key is enough wherever
// it stands in the list, and when none matches the error of the first key is the one returned.
TEST(VerifyLaunchManifest, EachTrustedKeyInTurnTheFirstRefusalReported) {
  const auto trusted = test::ManifestSigner::fixture();
  const auto other = test::ManifestSigner::fresh();
  const auto raw = trusted.sign(test::manifest_text("2.0.0"));
  const std::string bad_signature =
      "Signature du manifest invalide. Synchronisation bloquée pour protéger l'installation.";
  // The lists below hold views, so the hex texts need named strings that outlive them.
  const std::string trusted_key = trusted.public_key_hex();
  const std::string other_key = other.public_key_hex();
  const std::string_view not_hex = "zz";

  const std::string_view later[] = {other_key, trusted_key};
  auto verified = verify_launch_manifest(raw, true, later);
  ASSERT_TRUE(verified.has_value()) << verified.error();
  EXPECT_EQ(verified->version, "2.0.0");

  // Both keys fail, for different reasons. The result has to be the malformed key's message, not
  // the bad signature of the second.
  const std::string_view first_bad[] = {not_hex, other_key};
  EXPECT_EQ(verify_launch_manifest(raw, true, first_bad).error(), "Clé publique hexadécimale invalide");
  const std::string_view untrusted[] = {other_key};
  EXPECT_EQ(verify_launch_manifest(raw, true, untrusted).error(), bad_signature);
  // With no key to try, the refusal is a key loading error and not a pass.
  EXPECT_EQ(verify_launch_manifest(raw, true, {}).error(), "Chargement de la clé publique Ed25519: Invalid public key");
  // An unsigned manifest never passes when the signature is required.
  const std::string_view keys[] = {trusted_key};
  EXPECT_EQ(verify_launch_manifest(test::manifest_text(), true, keys).error(),
            "Manifest non signé alors que la signature est requise. Synchronisation bloquée.");
}

TEST_F(OrchestrateLaunchTest, AManifestAskingForJava17IsRefusedAfterTheProbe) {
  install();
  auto c = context();
  c.manifest_raw = resigned("\"java\": {\"major\": 21}", "\"java\": {\"major\": 17}");
  EXPECT_EQ(shown(launch(c)),
            "Ce modpack demande Java 17, incompatible avec cette version du launcher qui prend uniquement en charge "
            "Java 21.");
  EXPECT_EQ(probes(), 1);
}

TEST_F(OrchestrateLaunchTest, StandInJavasThatAreNot21OrDoNotSay) {
  install();
  // Keeps the hanging case short and is also the "1 s" that the expected warning names.
  services_.hooks.java_probe_limit = 1s;
  const std::string unknown = "Impossible de vérifier la version Java configurée. Ce launcher nécessite exactement Java 21.";
  struct Case {
    const char* name;
    std::string body;
    std::string refusal;
    bool warned;  // killed at the limit
  };
  const Case cases[] = {
      {"17.0.15", R"(echo 'openjdk version "17.0.15" 2025-04-15' >&2)",
       "Ce launcher nécessite exactement Java 21. Java 17 détecté — l'installation automatique de Java 21 est requise.",
       false},
      {"22.0.1", R"(echo 'openjdk version "22.0.1" 2024-04-16' >&2)",
       "Ce launcher nécessite exactement Java 21. Java 22 détecté — l'installation automatique de Java 21 est requise.",
       false},
      {"silent", ":", unknown, false},
      {"hanging", "exec sleep 300", unknown, true},
  };
  int expected_probes = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_java(c.body);
    // A new capture for each case, so that a warning from one cannot count for the next.
    test::LogCapture capture;
    EXPECT_EQ(shown(launch(context())), c.refusal);
    EXPECT_EQ(probes(), ++expected_probes);
    // Compared with a bool, so the warning is also required to be absent in the cases that end by
    // themselves.
    EXPECT_EQ(capture.contains("java -version sans réponse après 1 s, processus arrêté : " +
                               (runtime() / "bin/java").string()),
              c.warned);
    EXPECT_FALSE(game_started());
    EXPECT_FALSE(fs::exists(data_dir() / kSessionLockFileName));
  }
  EXPECT_FALSE(fs::exists(root() / "options.txt"));
}

// Three ways to have no usable Java: a configured folder without bin/java, a profile path to a
// file with another name, and no path at all.
TEST_F(OrchestrateLaunchTest, JavaNotFoundNamesTheCandidateAndTheDownloadSite) {
  install();
  auto c = context();
  c.java_path = (dir_ / "no-runtime").string();
  fs::create_directories(dir_ / "no-runtime");
  EXPECT_EQ(shown(launch(c)), "Chemin Java introuvable: Java introuvable: " + (dir_ / "no-runtime/bin/java").string() +
                                  ". Vérifiez Paramètres > Java ou installez Java 21 depuis adoptium.test.");
  // With the context's own path cleared, the launch turns to the profile's javaPath.
  c.java_path = std::nullopt;
  c.profile.javaPath = (dir_ / "java8").string();
  // The file exists, so the refusal is about what the path names and not about a missing file.
  test::write_whole_file(dir_ / "java8", "");
  EXPECT_THAT(shown(launch(c)), HasSubstr("ne pointe pas sur un exécutable Java (java/java.exe) : "));
  c.profile.javaPath = std::nullopt;
  EXPECT_EQ(shown(launch(c)),
            "Chemin Java introuvable: Aucun chemin Java configuré. Allez dans Paramètres > Java pour le définir.");
  EXPECT_EQ(probes(), 0);
}

TEST_F(OrchestrateLaunchTest, CustomGameFolders) {
  test::LaunchInstallOptions options;
  options.mods = 0;  // nothing to find in a new game folder
  install(options);
  const auto file = dir_ / "a-file";
  test::write_whole_file(file, "");
  struct Case {
    std::string game_dir;
    std::string refusal;
  };
  // The second path is shown without its outer blanks, and a drive letter does not make it
  // absolute on POSIX. `//` counts as the root just like `/`. In the `a-file/game` case the parent
  // is a regular file, so the folder cannot be created. The NUL strings are built with an explicit
  // length, because a plain literal would end at the NUL.
  const Case cases[] = {
      {"games/mc", "Le dossier de jeu personnalisé doit être un chemin absolu : games/mc"},
      {"  C:\\games\\mc ", "Le dossier de jeu personnalisé doit être un chemin absolu : C:\\games\\mc"},
      {"/a/../b", "Le dossier de jeu personnalisé ne doit pas contenir de '..' : /a/../b"},
      {"/", "Le dossier de jeu personnalisé ne peut pas être la racine du système de fichiers."},
      {"//", "Le dossier de jeu personnalisé ne peut pas être la racine du système de fichiers."},
      {(file / "game").string(), "Création game_dir: " + (file / "game").string()},
      // Cut at its NUL the folder would be another one, made and used in its place.
      {(dir_ / "games").string() + std::string("\0x", 2),
       "Création game_dir: " + (dir_ / "games").string() + std::string("\0x", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.game_dir);
    auto ctx = context();
    ctx.profile.gameDir = c.game_dir;
    const auto result = launch(ctx);
    EXPECT_EQ(shown(result), c.refusal);
  }
  // The folder's failure is an internal one: its cause stays out of what the page is shown.
  auto ctx = context();
  // Same folder as in the table, launched again to look at the kind of the error. The table has
  // already shown that its text names the folder without the cause.
  ctx.profile.gameDir = (file / "game").string();
  const auto result = launch(ctx);
  ASSERT_FALSE(result);
  const auto* internal = std::get_if<LaunchError::Internal>(&result.error().kind());
  ASSERT_NE(internal, nullptr);
  EXPECT_TRUE(internal->error.cause().has_value());
  EXPECT_FALSE(fs::exists(root() / "options.txt"));
}

TEST_F(OrchestrateLaunchTest, AMissingVersionRecord) {
  install();
  // The rest of the install stays in place, so the missing record alone causes the refusal.
  fs::remove(root() / "versions" / install_.forge_id / (install_.forge_id + ".json"));
  EXPECT_EQ(shown(launch(context())),
            "Version Minecraft 1.20.1-forge-47.4.20 non installée. Synchronisez le modpack.");
}

TEST_F(OrchestrateLaunchTest, AnAssetIndexThatCannotBeFetchedWarnsOnceAndRefuses) {
  test::LaunchInstallOptions options;
  options.asset_index_url = server_.url("piston.game.test", "/v1/packages/5.json");
  // Without the file on disk the launch has to ask the server for it.
  options.write_asset_index = false;
  install(options);
  server_.route("GET", "/v1/packages/5.json", {.status = 404, .body = "absent"});
  test::LogCapture capture;
  EXPECT_EQ(shown(launch(context())), "Index des assets manquant. Synchronisez le modpack.");
  // A 404 is not tried again.
  EXPECT_EQ(server_.requests_to("/v1/packages/5.json").size(), 1u);
  std::vector<std::string> warnings;
  for (const auto& record : capture.records()) {
    if (record.level == log::Level::Warn) warnings.push_back(record.target + ": " + record.message);
  }
  ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
  // Pins the log target and the opening words, and leaves the cause that follows open.
  EXPECT_THAT(warnings[0], ::testing::StartsWith("orvex_ulmar_launcher_lib::launch::orchestrator: "
                                                 "Téléchargement index assets impossible: "));
  // The body of the 404 must not end up on disk as the index, where a later launch would find it.
  EXPECT_FALSE(fs::exists(install_.asset_index_path));
}

// The account's xuid is a secret of the game's command line: the logged copy hides it.
TEST_F(OrchestrateLaunchTest, TheLoggedGameArgumentsHideTheXuid) {
  install();
  const auto record = root() / "versions" / install_.forge_id / (install_.forge_id + ".json");
  std::string text = test::read_whole_file(record);
  const std::string at = R"("game": [)";
  ASSERT_NE(text.find(at), std::string::npos);
  // The new arguments go right behind the opening bracket. Their trailing comma keeps the JSON
  // valid as long as the list already has a first entry.
  text.insert(text.find(at) + at.size(), R"("--xuid", "${auth_xuid}", )");
  test::write_version_record(root(), install_.forge_id, text);
  auto c = context();
  c.auth.xuid = "2535405290";
  test::LogCapture capture("debug");
  (void)launch(c);
  // The outcome of the launch does not matter here, since the log line alone is checked.
  std::vector<std::string> logged;
  for (const auto& message : capture.messages()) {
    if (message.starts_with("Game args: ")) logged.push_back(message);
  }
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_THAT(logged[0], HasSubstr(R"("--xuid", "<REDACTED>")"));
  EXPECT_EQ(logged[0].find("2535405290"), std::string::npos) << logged[0];
}

TEST_F(OrchestrateLaunchTest, EveryCheckPassedReachesTheStart) {
  test::LaunchInstallOptions options;
  options.asset_index_url = server_.url("piston.game.test", "/v1/packages/5.json");
  options.write_asset_index = false;
  install(options);
  // Set after install(), which fills in the bytes that are served.
  server_.route("GET", "/v1/packages/5.json", {.status = 200, .body = install_.asset_index_bytes});
  auto c = context();
  c.profile.gameDir = " \t ";  // blank: the install folder
  // Only the signed text counts; the page's object is not looked at again.
  c.manifest.java.major = 17;
  // Either change would stop the launch if the page's object were used: Java 17 is refused, and
  // this version id leads out of the versions folder.
  c.manifest.launch.versionId = "../elsewhere";
  const auto result = launch(c);
  EXPECT_EQ(probes(), 1);
  // The fetched index has to be stored exactly as served.
  EXPECT_EQ(test::read_whole_file(install_.asset_index_path), install_.asset_index_bytes);
  EXPECT_TRUE(fs::exists(root() / "options.txt"));
  EXPECT_TRUE(fs::exists(root() / "servers.dat"));
  EXPECT_TRUE(fs::exists(root() / "versions" / install_.forge_id / "natives" / "liblwjgl.so"));
  if (result) {
    EXPECT_GT(result->pid, 0u);
  } else {
    // Until the process start is in, its answer stands in for the game's.
    EXPECT_THAT(shown(result), HasSubstr("not found")) << shown(result);
  }
}

}  // namespace
}  // namespace orvex::launch
