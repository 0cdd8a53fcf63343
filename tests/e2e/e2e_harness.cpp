#include "e2e/e2e_harness.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "orvex/build_settings.hpp"
#include "shell/webdriver_client.hpp"
#include "support/bounded_wait.hpp"
#include "support/manifest_signer.hpp"
#include "support/tar_writer.hpp"

namespace orvex::e2e {

namespace {

using shell::testing::Child;
using shell::testing::read_text;
using shell::testing::request;

// The Java that really runs the game: the script packed by offer_java_21 passes everything except
// -version on to it.
constexpr const char* kDebianJdk17 = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";

// Creates the missing parent folders first, since opening the stream does not. The permissions
// replace whatever the umask gave, so a file is private to its owner unless the caller asks for
// more, as the xdg-open script does to be executable.
void write_text(const fs::path& path, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

// The result includes the surrounding quotes, so the JSON templates below put no quotes of their
// own around these values.
std::string json_quoted(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

std::string sha256_hex(std::string_view bytes) { return test::sha256_hex_of(bytes); }

// Paths, URLs and platform names are escaped; the hash goes in as it is, between quotes. The
// platforms key is left out when the optional is empty, which differs from an empty list, written
// as [].
std::string files_json(const std::vector<records::ManifestFile>& files) {
  std::string out = "[";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    if (i > 0) out += ",";
    std::string platforms;
    if (f.platforms) {
      platforms = R"(, "platforms": [)";
      for (std::size_t j = 0; j < f.platforms->size(); ++j) platforms += std::string(j ? "," : "") + json_quoted((*f.platforms)[j]);
      platforms += "]";
    }
    out += fmt::format("\n    {{\"path\": {}, \"sha256\": \"{}\", \"size\": {}, \"url\": {}{}}}", json_quoted(f.path), f.sha256,
                       f.size, json_quoted(f.url), platforms);
  }
  return out + "]";
}

// The address contains the hash of the content, and publish serves each file under the same /f/
// path. A file whose bytes change therefore needs its URL renewed together with its hash.
std::string file_url(const std::string& sha) {
  return fmt::format("https://{}/f/{}", build::trusted_launcher_hosts[0], sha);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The player and the releases

std::string Player::session_json() const {
  return fmt::format(R"({{"mode":"microsoft","username":{},"offlineUsername":"","uuid":{},"accessToken":{},)"
                     R"("refreshToken":{},"userType":"msa"}})",
                     json_quoted(username), json_quoted(uuid), json_quoted(access_token), json_quoted(refresh_token));
}

// Reads the disk at the time of the call, so the release's folder has to be there and unchanged
// until it has been published.
std::string GameRelease::bytes_of(const std::string& path) const { return read_text(root / path); }

// All edits to the text come before the signing, because a signature covers the exact bytes.
std::string signed_manifest_of(const std::string& version, const std::vector<records::ManifestFile>& files) {
  std::string text = test::manifest_text(version, files_json(files));
  // A pack whose sources are published, with the mods it lists.
  const std::size_t mods = std::count_if(files.begin(), files.end(), [](const auto& f) { return f.path.starts_with("mods/"); });
  // Has to match the text of manifest_text to the character, spaces included. If it is not found,
  // the manifest is signed with its pack entry as it was.
  const std::string pack = R"("pack": {"sourceAvailable": false, "label": "Ulmar", "expectedModsCount": 0})";
  if (const auto at = text.find(pack); at != std::string::npos) {
    text.replace(at, pack.size(),
                 fmt::format(R"("pack": {{"sourceAvailable": true, "label": "Ulmar", "expectedModsCount": {}}})", mods));
  }
  return test::ManifestSigner::fixture().sign(text);
}

// The file list comes from the install that was just built under root, so the hashes in the
// manifest and the bytes served later have the same source.
GameRelease make_game_release(const fs::path& root, const std::string& version) {
  test::LaunchInstallOptions options;
  options.main_jar = fs::path(ORVEX_FAKE_GAME_JAR);
  // Enough bytes that a held file leaves the progress visibly between its ends.
  options.mods = 4;
  options.mod_min_bytes = 16 * 1024;
  options.mod_max_bytes = 64 * 1024;
  const test::LaunchInstall install = test::build_launch_install(root, options);
  GameRelease release;
  release.version = version;
  release.root = root;
  release.files = install.manifest.files;
  release.asset_index_bytes = install.asset_index_bytes;
  release.signed_manifest = signed_manifest_of(version, release.files);
  return release;
}

// Works on a copy of the base release's folder, so the base stays intact and both can be
// published, as publish_delta needs. A path listed as both removed and changed is removed, since
// that is asked first. The asset index is taken over as it was.
GameRelease next_release(const GameRelease& base, const fs::path& root, const std::string& version,
                         const std::vector<std::string>& changed, const std::vector<std::string>& removed,
                         const std::vector<std::string>& added) {
  GameRelease next;
  next.version = version;
  next.root = root;
  next.asset_index_bytes = base.asset_index_bytes;
  fs::create_directories(root);
  fs::copy(base.root, root, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The path and version in the text give each file a new hash in each release. The filler letter
  // comes from the path's length: 30 characters give 30 % 26 = 4, an "e", repeated 20000 times.
  auto fresh_bytes = [&](const std::string& path) {
    return fmt::format("{} of release {}\n{}", path, version, std::string(20000, char('a' + path.size() % 26)));
  };
  // By value, so that the new hash, size and URL do not reach the base release's list.
  for (auto file : base.files) {
    if (std::find(removed.begin(), removed.end(), file.path) != removed.end()) {
      fs::remove(root / file.path);
      continue;
    }
    if (std::find(changed.begin(), changed.end(), file.path) != changed.end()) {
      // A jar stays a jar: the launch reads the mods and libraries it lists.
      test::write_zip(root / file.path, {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"},
                                         {"data.bin", fresh_bytes(file.path)}});
      // Hashed from the finished archive on disk, as the manifest describes the jar and not the
      // text packed into it.
      const std::string bytes = read_text(root / file.path);
      file.sha256 = sha256_hex(bytes);
      file.size = bytes.size();
      file.url = file_url(file.sha256);
    }
    next.files.push_back(std::move(file));
  }
  for (const auto& path : added) {
    test::write_zip(root / path, {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"}, {"data.bin", fresh_bytes(path)}});
    const std::string bytes = read_text(root / path);
    // Without a platform list, so files_json writes no platforms key for it.
    next.files.push_back({path, sha256_hex(bytes), bytes.size(), file_url(sha256_hex(bytes)), std::nullopt});
  }
  next.signed_manifest = signed_manifest_of(version, next.files);
  return next;
}

// ---------------------------------------------------------------------------------------------------
// The world

E2eWorld::E2eWorld(const std::string& scenario) {
  // Without the variable the pictures go below the current directory.
  const char* binary_dir = std::getenv("ORVEX_TEST_BINARY_DIR");
  output_ = fs::path(binary_dir ? binary_dir : ".") / "e2e" / scenario;
  // Each picture is rewritten by the next run; runs of one scenario at once only share the pictures.
  fs::create_directories(output_);
  // Returning here leaves the server and the Discord peer unset, which is why the destructor asks
  // whether there is a server.
  if (const auto problem = desktop_.failure(); !problem.empty()) {
    failure_ = problem;
    return;
  }

  // The page's URLs carry no port, so the stand-in listens on 443 of a loopback address of its own
  // (other tests do the same at once).
  try {
    server_ = std::make_unique<test::HttpsTestServer>(
        test::HttpsTestServer::Options{.hosts = standin_.hosts(), .bind_address = "", .port = 443});
  } catch (const std::exception& error) {
    failure_ = error.what();
    return;
  }
  // No bind address was requested, so the one in use is known only now. start_launcher passes it
  // on to the driver.
  address_ = server_->address();
  // The handler keeps a pointer to this world, so the world must stay where it is until the server
  // is stopped.
  server_->fallback([this](const test::HttpsTestServer::Request& r) { return standin_.answer(r); });
  standin_.sign_in_with(player_.session_json());
  discord_ = std::make_unique<test::DiscordPeer>(tmp() / "run", test::DiscordPeerOptions{});
}

E2eWorld::~E2eWorld() {
  stop_launcher();
  // A game the launcher started lives in a session of its own and outlives the launcher: whatever
  // still works in this world's folders is this world's, and goes with it.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    // A process may end during the scan or not be readable; the error code turns that into a skip
    // instead of an exception.
    const std::string cwd = fs::read_symlink(entry.path() / "cwd", gone).string();
    // The slash keeps worlds apart whose names start alike: a game in /tmp/w10/data does not match
    // /tmp/w1/.
    if (!gone && cwd.starts_with(tmp().path().string() + "/")) ::kill(pid_t(std::stoi(name)), SIGKILL);
  }
  standin_.stop();
  if (server_) server_->stop();
}

std::string E2eWorld::failure() const { return failure_; }

// Below the same data folder that launcher_pid expects as the launcher's XDG_DATA_HOME.
fs::path E2eWorld::data_dir() const { return tmp() / "data" / std::string(build::app_identifier); }
fs::path E2eWorld::store_file() const { return data_dir() / "orvex-ulmar-launcher.json"; }
fs::path E2eWorld::session_file() const { return data_dir() / "minecraft-session.json"; }

// Found by shape, not by a fixed path: the first folder named "current" that has a "versions"
// entry. Before anything is installed, or if the data folder cannot be opened, there is none.
std::optional<fs::path> E2eWorld::install_dir() const {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(tmp() / "data", error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_directory() && it->path().filename() == "current" && fs::exists(it->path() / "versions")) return it->path();
  }
  return std::nullopt;
}

// Two things have to hold: the process runs the launcher binary, and its environment names this
// world's data folder. The binary alone would also match the launcher of a test running at the
// same time.
std::optional<pid_t> E2eWorld::launcher_pid() const {
  const fs::path launcher = shell::testing::launcher_binary();
  const std::string data_home = "XDG_DATA_HOME=" + (tmp() / "data").string();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    const auto exe = fs::read_symlink(entry.path() / "exe", gone);
    // Compares the files themselves and not their paths, so a launcher reached through a link
    // still counts.
    if (gone || !fs::equivalent(exe, launcher, gone) || gone) continue;
    const std::string environ = read_text(entry.path() / "environ");
    std::size_t at = environ.find(data_home);
    // Entries in environ are separated by NUL bytes, so a match has to fill a whole entry.
    // Otherwise a data folder /tmp/w/data would also be found in an entry for /tmp/w/data2.
    if (at != std::string::npos && (at == 0 || environ[at - 1] == '\0') &&
        (at + data_home.size() == environ.size() || environ[at + data_home.size()] == '\0')) {
      return pid_t(std::stoi(name));
    }
  }
  return std::nullopt;
}

// One URL per line, in the order opened, as the script written by start_launcher appends them.
std::vector<std::string> E2eWorld::opened_urls() const {
  std::vector<std::string> urls;
  std::istringstream lines(read_text(tmp() / "xdg-open.log"));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) urls.push_back(line);
  }
  return urls;
}

// Only the update reply goes through fmt and has doubled braces; the other replies are sent as
// they are written.
void E2eWorld::answer_backend_basics() {
  standin_.script("/api/status", {{.text = R"({"success":true,"data":{"online":true,"ping":23,"players":{"online":3,"max":50}}})"}});
  standin_.script("/api/news",
                  {{.text = R"({"success":true,"data":[)"
                            R"({"id":"n2","title":"Patch 42 : les forges d’Ulmar","content":"<p>Nouvelles recettes et un donjon.</p>",)"
                            R"("category":"Mise à jour","publishedAt":"2026-12-10T18:00:00Z"},)"
                            R"({"id":"n1","title":"Ouverture de la saison","content":"<p>Le serveur rouvre ses portes.</p>",)"
                            R"("category":"Annonce","publishedAt":"2026-12-01T18:00:00Z"}]})"}});
  standin_.script("/health", {{.text = R"({"success":true,"data":{"checks":{"api":"ok"}}})"}});
  // The release the launcher already is: nothing newer.
  standin_.script("/api/updates",
                  {{.text = fmt::format(R"({{"success":true,"data":{{"version":"{}","url":"https://{}/launcher/{}/orvex.tar.gz",)"
                                        R"("changelog":"Stabilité.","publishedAt":"2026-12-01T10:00:00Z","size":1,)"
                                        R"("sha256":"{}","platforms":["linux-x64"],"critical":false,"platformBuilds":{{}}}}}})",
                                        build::version, standin_.file_host(), build::version, std::string(64, '0'))}});
}

void E2eWorld::publish(const GameRelease& release) {
  // The signed manifest is inserted as text, not parsed and written again, so its signed bytes
  // arrive unchanged.
  standin_.script("/api/manifest", {{.text = R"({"success":true,"data":)" + release.signed_manifest + "}"}});
  for (const auto& file : release.files) standin_.serve(standin_.file_host(), "/f/" + file.sha256, release.bytes_of(file.path));
  standin_.serve("piston.game.test", "/v1/packages/5.json", release.asset_index_bytes);
}

// Compares the releases by hash. From a=1, b=2 to a=1, b=3, c=4, b is modified, c is added, and
// the bundle holds both; a is in neither. Removed files are only named. The new manifest itself is
// not served from here, that takes a call to publish.
void E2eWorld::publish_delta(const GameRelease& from, const GameRelease& to) {
  std::map<std::string, std::string> before;
  for (const auto& f : from.files) before[f.path] = f.sha256;
  std::set<std::string> now;
  std::string added, modified, removed;
  std::vector<test::Member> members;
  // Puts a comma before every entry but the first, so the lists fit between brackets even when
  // empty.
  auto entry = [](std::string& list, const std::string& path) { list += std::string(list.empty() ? "" : ",") + R"({"path":)" + json_quoted(path) + "}"; };
  for (const auto& f : to.files) {
    now.insert(f.path);
    auto old = before.find(f.path);
    if (old != before.end() && old->second == f.sha256) continue;
    entry(old == before.end() ? added : modified, f.path);
    members.push_back(test::Member{f.path, to.bytes_of(f.path)});
  }
  // A second pass is needed because the loop over the new release never meets a path that is gone.
  for (const auto& f : from.files) {
    if (!now.contains(f.path)) entry(removed, f.path);
  }
  // Asked at the origin of the manifest's baseUrl: the file host.
  standin_.script("/api/manifest/delta",
                  {{.text = fmt::format(R"({{"success":true,"data":{{"added":[{}],"modified":[{}],"removed":[{}]}}}})", added,
                                        modified, removed)}},
                  standin_.file_host());
  standin_.script("/api/manifest/bundle", {{.text = test::gzip(test::tar(members)), .content_type = "application/gzip"}},
                  standin_.file_host());
}

// Serves a small archive that looks like a JDK 21 and returns its SHA-256 for the test to compare.
// Its java is a shell script that answers -version as 21.0.5 and hands any other call to the
// installed JDK 17.
std::string E2eWorld::offer_java_21() {
  const std::string top = "jdk-21.0.5+11";
  const std::string java =
      "#!/bin/sh\n"
      "if [ \"$1\" = -version ]; then\n"
      "  echo 'openjdk version \"21.0.5\" 2024-10-15 LTS' >&2\n"
      "  echo 'OpenJDK Runtime Environment Temurin-21.0.5+11 (build 21.0.5+11-LTS)' >&2\n"
      "  echo 'OpenJDK 64-Bit Server VM Temurin-21.0.5+11 (build 21.0.5+11-LTS, mixed mode, sharing)' >&2\n"
      "  exit 0\n"
      "fi\n"
      "exec " + std::string(kDebianJdk17) + " \"$@\"\n";
  std::vector<test::Member> members;
  // Type '5' marks a directory in a tar header. Directories need the execute bits of 0755 to be
  // entered, and bin/java needs them to be started.
  members.push_back(test::Member{top + "/", "", '5'});
  members.back().mode = 0755;
  members.push_back(test::Member{top + "/bin/", "", '5'});
  members.back().mode = 0755;
  members.push_back(test::Member{top + "/bin/java", java});
  members.back().mode = 0755;
  members.push_back(test::Member{top + "/lib/modules", std::string(4096, 'm')});
  members.push_back(test::Member{top + "/release", "JAVA_VERSION=\"21.0.5\"\n"});
  const std::string archive = test::gzip(test::tar(members));
  // Size and checksum describe the compressed archive, since that is what the link in the reply
  // delivers.
  const std::string digest = sha256_hex(archive);
  const std::string path = "/v3/binary/latest/21/ga/linux/x64/jdk/hotspot/normal/eclipse/OpenJDK21U-jdk_x64_linux_hotspot_21.0.5_11.tar.gz";
  standin_.serve(standin_.adoptium_host(), path, archive);
  standin_.script("/v3/assets/latest/21/hotspot",
                  {{.text = fmt::format(R"([{{"binary":{{"architecture":"x64","os":"linux","image_type":"jdk",)"
                                        R"("package":{{"link":"https://{}{}","size":{},"checksum":"{}"}}}}}}])",
                                        standin_.adoptium_host(), path, archive.size(), digest)}},
                  standin_.adoptium_host());
  return digest;
}

// The token comes from session_token, a different field from the access token in session_json.
void E2eWorld::grant_launcher_token() {
  standin_.script("/api/auth/launcher-token", {{.text = R"({"success":true,"data":{"token":)" + json_quoted(player_.session_token) + "}}"}});
}

void E2eWorld::accept_support_uploads(const std::string& code) {
  standin_.script("/api/support/logs",
                  {{.text = R"({"success":true,"data":{"code":)" + json_quoted(code) + R"(,"message":"Rapport reçu."}})"}});
}

std::string E2eWorld::start_launcher() {
  if (!failure_.empty()) return failure_;
  auto driver_path = shell::testing::webdriver_binary();
  if (!driver_path) return "WebKitWebDriver is missing (package webkit2gtk-driver)";
  const auto& tmp = this->tmp();
  // The system browser: records the URL; the backend's sign-in page is visited (trusting the CA file
  // the driver's namespace is given), which signs the player in as Microsoft's pages would.
  const std::string sign_in_prefix = std::string(build::backend_base_url) + "/auth/microsoft?";
  // The URL is logged before anything else, so opened_urls knows it even if the visit fails. In
  // the case pattern the quotes make the "?" of the prefix an ordinary character, and the star
  // outside them matches the rest of the URL.
  write_text(tmp / "bin" / "xdg-open",
             fmt::format("#!/bin/sh\n"
                         "printf '%s\\n' \"$1\" >> '{0}'\n"
                         "case \"$1\" in\n"
                         "  '{1}'*) exec /usr/bin/python3 -c 'import ssl, sys, urllib.request; "
                         "urllib.request.urlopen(sys.argv[1], context=ssl.create_default_context(cafile=sys.argv[2]), "
                         "timeout=60).read()' \"$1\" '{2}' ;;\n"
                         "esac\n",
                         (tmp / "xdg-open.log").string(), sign_in_prefix, (tmp / "ca.crt").string()),
             fs::perms::owner_all);
  shell::testing::Env env = desktop_.env;
  // The world's folder comes first in PATH, so its xdg-open is found before the system's. Only the
  // copy of the environment is changed.
  env["PATH"] = (tmp / "bin").string() + ":" + env["PATH"];

  shell::testing::LauncherDriver started =
      shell::testing::start_launcher_driver_seeing(*driver_path, env, tmp.path(), address_, standin_.hosts(),
                                                   server_->ca_file());
  // Kept before the failure is looked at, so that stop_launcher can also end a driver whose
  // session did not start.
  driver_ = std::move(started.driver);
  if (!started.failure.empty()) return started.failure;
  page_ = Page(started.base, started.id, output_);
  return "";
}

// The session is deleted while the driver can still answer, and only then is the driver told to
// end. Resetting the page makes a second call harmless, which matters because the destructor calls
// this after a test may have done so.
void E2eWorld::stop_launcher() {
  if (!page_.id().empty()) {
    request("DELETE", page_.base() + "/session/" + page_.id());
    page_ = Page();
  }
  if (driver_.running()) {
    driver_.signal(SIGTERM);
    driver_.wait_exit(10s);
  }
}

// Meant for failure messages: the desktop's state, the driver's output and the requests so far, in
// one text.
std::string E2eWorld::diagnostics() const {
  return desktop_.diagnostics() + "\ndriver:\n" + read_text(tmp() / "driver.txt") + "\nrequests:\n" + request_log();
}

// One line per request, such as "GET host/path?query [range] -> 200". The query and range parts
// are left out when empty.
std::string E2eWorld::request_log() const {
  std::string out;
  for (const auto& r : standin_.requests()) {
    out += fmt::format("{} {}{}{}{} -> {}\n", r.method, r.host, r.path, r.query.empty() ? "" : "?" + r.query,
                       r.range.empty() ? "" : " [" + r.range + "]", r.status);
  }
  return out;
}

// An empty host matches every host. The path is a prefix, so "/api/manifest" also returns the
// requests for "/api/manifest/delta".
std::vector<test::StandinRequest> E2eWorld::requests_to(const std::string& host, const std::string& path_prefix) const {
  std::vector<test::StandinRequest> out;
  for (auto& r : standin_.requests()) {
    if ((host.empty() || r.host == host) && r.path.starts_with(path_prefix)) out.push_back(std::move(r));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------
// Evidence

ZipListing read_zip_with_python(const fs::path& zip) {
  // Prints all names first, each marked with "name:", and then the contents one after another.
  // testzip reads every member and checks its CRC; a damaged one ends the script with a message on
  // stderr and a non-zero code.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "bad = z.testzip()\n"
      "if bad: raise SystemExit('damaged member ' + bad)\n"
      "for n in z.namelist(): print('name:' + n)\n"
      "for n in z.namelist(): sys.stdout.write(z.read(n).decode('utf-8', 'replace'))\n";
  const auto result = shell::testing::run_command({"/usr/bin/python3", "-c", script, zip.string()},
                                                  {{"PATH", "/usr/bin:/bin"}});
  ZipListing listing;
  if (result.code != 0) {
    listing.error = "python3 zipfile failed (" + std::to_string(result.code) + "): " + result.err;
    return listing;
  }
  std::istringstream lines(result.out);
  std::string line;
  std::size_t consumed = 0;
  while (std::getline(lines, line) && line.starts_with("name:")) {
    listing.names.push_back(line.substr(5));
    // The one extra byte is the newline that getline took away: "name:a.txt" is 10 characters and
    // counts as 11.
    consumed += line.size() + 1;
  }
  // Limited to the output's size, because substr throws if it is asked to start past the end.
  listing.all_text = result.out.substr(std::min(consumed, result.out.size()));
  return listing;
}

// Returns the bytes of the first part that has a file name, or nothing if the body is cut short
// anywhere before the closing boundary.
std::optional<std::string> multipart_file(const std::string& body) {
  const auto start = body.find("filename=");
  if (start == std::string::npos) return std::nullopt;
  const auto content = body.find("\r\n\r\n", start);
  if (content == std::string::npos) return std::nullopt;
  // The boundary is the body's first line.
  const std::string boundary = "\r\n" + body.substr(0, body.find("\r\n"));
  // The CRLF in front of the boundary belongs to the delimiter, not to the file. In a body that
  // starts with "--B", a part holding "abc" ends at "\r\n--B" and gives exactly "abc"; an empty
  // file gives an empty text.
  const auto end = body.find(boundary, content + 4);
  if (end == std::string::npos) return std::nullopt;
  return body.substr(content + 4, end - content - 4);
}

// A file that cannot be opened gives an empty text, which no real hash is; an empty file still
// gives 64 hex digits.
std::string file_sha256(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return sha256_hex(bytes);
}

// Lists what an interrupted or untidy sync would leave: files ending in .part or .tmp, and folders
// named after staging, backups or transactions. A root that cannot be opened gives an empty list.
std::vector<fs::path> sync_leftovers(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::string name = it->path().filename().string();
    // Lower case, so that "Backup" is found as well. The unsigned char matters because tolower is
    // undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!it->is_directory()) {
      if (name.ends_with(".part") || name.ends_with(".tmp")) found.push_back(it->path());
      continue;
    }
    if (name == ".orvex-transaction-backup") {
      // An empty backup folder may stay. One with content is reported once and not entered, so its
      // files are not listed one by one.
      if (!fs::is_empty(it->path())) found.push_back(it->path());
      it.disable_recursion_pending();
      continue;
    }
    if (name.find("staging") != std::string::npos || name.find("backup") != std::string::npos ||
        name.find("transaction") != std::string::npos) {
      // Unlike the backup folder above, this one is still entered, so .part and .tmp files inside
      // are reported in addition.
      found.push_back(it->path());
    }
  }
  return found;
}

}  // namespace orvex::e2e
