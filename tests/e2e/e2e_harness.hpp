// The end-to-end harness: the real launcher, unmodified, driven as a player drives it (clicks and keys
// through WebKitWebDriver) on a desktop of its own, against stand-ins for every outside party.
//
//   E2eWorld world("first_road");            // display, bus, folders, the stand-in on 127.0.0.N:443
//   ASSERT_EQ(world.failure(), "");
//   world.answer_backend_basics();            // status, news, no update, health
//   GameRelease game = make_game_release(world.tmp() / "release-1", "1.4.0");
//   world.publish(game);                      // its signed manifest and its files on the file host
//   world.offer_java_21();                    // Adoptium's answer and the stand-in JDK archive
//   ASSERT_EQ(world.start_launcher(), "");    // WebKitWebDriver starts the launcher
//   Page& page = world.page();
//   ASSERT_EQ(page.click("Se connecter avec Microsoft"), "");
//   ASSERT_EQ(page.wait_text("Bienvenue"), "");
//   page.screenshot("01-home");
//
// Each check answers "" or what went wrong (with what the page showed), for ASSERT_EQ(…, "").
//
// The launcher runs in a private mount namespace (root only, as in CI) where the build's test host
// names resolve to the stand-in's loopback address and the stand-in's CA is trusted. A stand-in
// xdg-open first on the launcher's PATH records every URL it is given, and visits the backend's
// sign-in URL as the system browser would, which completes that flow in the stand-in. The Discord
// stand-in listens in the launcher's runtime folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop_session.hpp"
#include "shell/page_session.hpp"
#include "support/backend_standin.hpp"
#include "support/discord_peer.hpp"
#include "support/https_server.hpp"
#include "support/launch_install.hpp"

namespace orvex::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The player the stand-in backend signs in, and the tokens it hands out: none of them may appear in
// clear in a file of the launcher.
struct Player {
  std::string username = "Steve";
  std::string uuid = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  std::string access_token = "e2e-access-token-ms-7Qx2bV9kLr4T";
  std::string refresh_token = "e2e-refresh-token-ms-Zp8wN3cYh6Jd";
  // What the launcher token endpoint grants (80 to 1024 token bytes, one dot).
  std::string session_token = std::string("e2eLauncherSession") + std::string(40, 'S') + "." + std::string(40, 'T');
  // The `session` member of a successful sign-in poll.
  std::string session_json() const;
  std::vector<std::string> secrets() const { return {access_token, refresh_token, session_token}; }
};

// One release of the modpack: a game install (test::build_launch_install with the fake game as the
// main jar) and its manifest signed with the build's test key, every file at
// https://<file host>/f/<sha256>.
struct GameRelease {
  std::string version;
  fs::path root;  // the files as the file host serves them
  std::vector<records::ManifestFile> files;
  std::string signed_manifest;
  std::string asset_index_bytes;
  // The file of `path`, as served.
  std::string bytes_of(const std::string& path) const;
};

GameRelease make_game_release(const fs::path& root, const std::string& version);
// `base` as `version`: files of `changed` get new bytes, those of `removed` leave the manifest, those
// of `added` join it (all under `root`), signed again.
GameRelease next_release(const GameRelease& base, const fs::path& root, const std::string& version,
                         const std::vector<std::string>& changed, const std::vector<std::string>& removed,
                         const std::vector<std::string>& added);
// The signed manifest text of `files` at `version`.
std::string signed_manifest_of(const std::string& version, const std::vector<records::ManifestFile>& files);

using shell::testing::kEnter;
using shell::testing::kSpace;
using shell::testing::kTab;
using shell::testing::Page;

class E2eWorld {
 public:
  explicit E2eWorld(const std::string& scenario);
  ~E2eWorld();
  E2eWorld(const E2eWorld&) = delete;
  E2eWorld& operator=(const E2eWorld&) = delete;

  // "" once the display, the bus and the stand-in's server are up; else why not.
  std::string failure() const;

  const test::TempDir& tmp() const { return desktop_.tmp; }
  shell::testing::DesktopSession& desktop() { return desktop_; }
  test::BackendStandin& standin() { return standin_; }
  test::DiscordPeer& discord() { return *discord_; }
  const Player& player() const { return player_; }
  // Screenshots and saved evidence: <ORVEX_TEST_BINARY_DIR>/e2e/<scenario>.
  const fs::path& output() const { return output_; }

  // The launcher's own folder under the data home, its store file and its session lock.
  fs::path data_dir() const;
  fs::path store_file() const;
  fs::path session_file() const;
  // The modpack install the launcher keeps (the "current" folder), once it exists.
  std::optional<fs::path> install_dir() const;
  // The launcher's process (the one running the launcher binary with this world's data folder).
  std::optional<pid_t> launcher_pid() const;
  // What the xdg-open stand-in was given, one URL a line.
  std::vector<std::string> opened_urls() const;

  // The backend's plain answers: status (online, 23 ms), two news items, no launcher update, health.
  void answer_backend_basics();
  // `release`'s signed manifest on /api/manifest, its files on the file host (and its asset index on
  // the game's host).
  void publish(const GameRelease& release);
  // The delta from `from` to `to` on /api/manifest/delta and the bundle of its changed files on
  // /api/manifest/bundle, both at the origin of the manifest's baseUrl (the file host).
  void publish_delta(const GameRelease& from, const GameRelease& to);
  // Adoptium offers a Java 21 archive whose bin/java answers "-version" as 21 and hands everything
  // else to Debian's JDK 17; answers the archive's SHA-256.
  std::string offer_java_21();
  // The launcher token endpoint grants the player's session token.
  void grant_launcher_token();
  // The support upload answers `code`.
  void accept_support_uploads(const std::string& code);

  // Starts WebKitWebDriver and, through it, the launcher; "" or why not.
  std::string start_launcher();
  Page& page() { return page_; }
  // Ends the WebDriver session (the launcher with it) and the driver.
  void stop_launcher();

  // Everything the launcher and the driver said, and the stand-in's request log, for a failure's
  // message.
  std::string diagnostics() const;
  // The stand-in's request log, one "METHOD host path?query [Range] -> status" a line.
  std::string request_log() const;

  // Requests of the stand-in's log matching host and path prefix (any host when `host` is empty).
  std::vector<test::StandinRequest> requests_to(const std::string& host, const std::string& path_prefix) const;

 private:
  shell::testing::DesktopSession desktop_{/*window_manager=*/false};
  Player player_;
  fs::path output_;
  std::string address_;
  std::string failure_;
  test::BackendStandin standin_;
  std::unique_ptr<test::HttpsTestServer> server_;
  std::unique_ptr<test::DiscordPeer> discord_;
  shell::testing::Child driver_;
  Page page_;
};

// The names of the members of a ZIP file, through Python's zipfile, and their text joined; "" on
// failure with `error` set.
struct ZipListing {
  std::vector<std::string> names;
  std::string all_text;
  std::string error;
};
ZipListing read_zip_with_python(const fs::path& zip);

// The file part of a multipart/form-data body.
std::optional<std::string> multipart_file(const std::string& body);

// The SHA-256 of a file on disk, hexadecimal; "" when it cannot be read.
std::string file_sha256(const fs::path& file);

// What a sync must not leave under `root`: a staging folder, a backup stamp folder (an empty
// ".orvex-transaction-backup" is the install's own), another folder named for a backup or a
// transaction, a partial download (".part", ".tmp").
std::vector<fs::path> sync_leftovers(const fs::path& root);

}  // namespace orvex::e2e
