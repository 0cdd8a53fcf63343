// Steps and checks the fault scenarios share: the way to home (sign-in and set-up wizard), what a
// whole install is, and the launcher's process seen from outside.
#pragma once

#include <fmt/format.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "e2e/e2e_harness.hpp"
#include "orvex/build_settings.hpp"
#include "support/launch_install.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

namespace orvex::e2e::steps {

using shell::testing::read_text;
using test::stat_state;

inline bool for_this_machine(const records::ManifestFile& f) {
  return !f.platforms || f.platforms->empty() ||
         std::find(f.platforms->begin(), f.platforms->end(), "linux-x64") != f.platforms->end();
}

// Every file of `release` at its place under `install`, with its digest; answers what differs.
inline std::string install_matches(const fs::path& install, const GameRelease& release) {
  std::string problems;
  for (const auto& file : release.files) {
    if (!for_this_machine(file)) continue;
    const std::string digest = file_sha256(install / file.path);
    if (digest != file.sha256) {
      problems += fmt::format("{}: {} (want {})\n", file.path, digest.empty() ? "missing" : digest, file.sha256);
    }
  }
  return problems;
}

// How many files of `release` this machine takes (the others are for other systems).
inline std::size_t linux_files(const GameRelease& release) {
  return std::count_if(release.files.begin(), release.files.end(), for_this_machine);
}

inline const records::ManifestFile& file_of(const GameRelease& release, const std::string& path) {
  const auto found = std::find_if(release.files.begin(), release.files.end(), [&](const auto& f) { return f.path == path; });
  if (found == release.files.end()) throw std::runtime_error("no file " + path + " in release " + release.version);
  return *found;
}

// `release` with one more file of `size` bytes at `path` (bytes no compressor shortens), signed
// again.
inline GameRelease with_large_file(GameRelease release, const std::string& path, std::size_t size) {
  std::string bytes(size, '\0');
  std::uint64_t x = 0x9e3779b97f4a7c15ull ^ size;
  for (auto& c : bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = char(x);
  }
  fs::create_directories((release.root / path).parent_path());
  test::write_whole_file(release.root / path, bytes);
  const std::string digest = test::sha256_hex_of(bytes);
  release.files.push_back({path, digest, bytes.size(),
                           fmt::format("https://{}/f/{}", build::trusted_launcher_hosts[0], digest), std::nullopt});
  release.signed_manifest = signed_manifest_of(release.version, release.files);
  return release;
}

// Bytes of the same length as `bytes` that are not them.
inline std::string damaged(std::string bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = char(~bytes[i]);
  return bytes;
}

// Requests to `host` for `path`, in the order they came.
inline std::vector<test::StandinRequest> asked(const std::vector<test::StandinRequest>& log, const std::string& host,
                                               const std::string& path) {
  std::vector<test::StandinRequest> out;
  for (const auto& r : log) {
    if (r.host == host && r.path == path) out.push_back(r);
  }
  return out;
}

// Whether `pid` has ended. An orphan this test adopted (see adopt_orphans) has ended once it is
// reaped here, as a desktop's init reaps it: its zombie would otherwise stay, and a launcher that
// asks whether the game still runs would see it alive. Any other process: test::process_ended.
inline bool process_gone(pid_t pid) {
  const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
  if (reaped == pid) return true;
  if (reaped == 0) return false;  // a child of this test that has not ended (or cannot be reaped yet)
  return test::process_ended(pid);
}

// What a process is doing, for a failure's message: each thread's state and wait channel.
inline std::string process_threads(pid_t pid) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  std::string out = "ppid line: " + read_text(proc / "status").substr(0, 400) + "\n";
  std::error_code error;
  for (const auto& task : fs::directory_iterator(proc / "task", error)) {
    out += task.path().filename().string() + " " + read_text(task.path() / "comm") + " " + stat_state(task.path() / "stat") +
           " wchan=" + read_text(task.path() / "wchan") + "\n";
  }
  for (const auto& fd : fs::directory_iterator(proc / "fd", error)) {
    std::error_code gone;
    out += "fd " + fd.path().filename().string() + " -> " + fs::read_symlink(fd.path(), gone).string() + "\n";
  }
  return out;
}

// Processes orphaned below this test (the game, once the launcher that started it is gone) come to
// it rather than to the container's first process, and are reaped by process_gone as a desktop's
// init reaps them.
inline void adopt_orphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// The pid the session lock names; none while there is no lock.
inline std::optional<pid_t> session_pid(const fs::path& file) {
  auto parsed = json::parse(read_text(file));
  if (!parsed) return std::nullopt;
  const json::Value* pid = parsed->find("pid");
  if (!pid || !pid->if_u64()) return std::nullopt;
  return pid_t(*pid->if_u64());
}

// What a sync left behind under `root` (staging, transaction and backup folders), one path a line.
inline std::string leftovers_text(const fs::path& root) {
  std::string out;
  for (const auto& p : sync_leftovers(root)) out += p.string() + "\n";
  return out;
}

// The backend's everyday answers, `release` published, Java 21 on offer and the launcher token granted.
inline void publish_playable(E2eWorld& world, const GameRelease& release) {
  world.answer_backend_basics();
  world.publish(release);
  world.offer_java_21();
  world.grant_launcher_token();
}

// From a first start with an empty data folder to home: the browser sign-in, then the set-up wizard
// (terms, language, Java from the vendor, memory). "" or what went wrong.
inline std::string arrive_home(E2eWorld& world) {
  Page& page = world.page();
  if (auto e = page.click("Se connecter avec Microsoft", 120s); !e.empty()) return e;
  if (auto e = page.wait_until("location.hash === '#/wizard' && document.querySelector('[data-page=wizard]')", "the wizard", 120s);
      !e.empty())
    return e;
  for (const auto& step : std::vector<std::vector<std::string>>{
           {"J'ai lu et j'accepte", kSpace}, {"Je déclare avoir au moins 15 ans", kSpace}, {"Continuer", kEnter}}) {
    if (auto e = page.tab_to(step[0]); !e.empty()) return e;
    if (auto e = page.press({step[1]}); !e.empty()) return e;
  }
  if (auto e = page.wait_text("Choisissez la langue du launcher."); !e.empty()) return e;
  if (auto e = page.tab_to("Continuer"); !e.empty()) return e;
  if (auto e = page.press({kEnter}); !e.empty()) return e;
  if (auto e = page.wait_text("✓ Java installé automatiquement", 180s); !e.empty()) return e;
  if (auto e = page.tab_to("Continuer"); !e.empty()) return e;
  if (auto e = page.press({kEnter}); !e.empty()) return e;
  if (auto e = page.wait_text("4 Go"); !e.empty()) return e;
  if (auto e = page.tab_to("Terminer et jouer"); !e.empty()) return e;
  if (auto e = page.press({kEnter}); !e.empty()) return e;
  if (auto e = page.wait_until("location.hash === '#/home'", "home", 120s); !e.empty()) return e;
  return page.wait_text("Bienvenue, " + world.player().username, 120s);
}

// The modpack page, its manifest reloaded from the backend until it shows `version`.
inline std::string open_modpack_page(Page& page, const std::string& version) {
  if (auto e = page.click_css("a.nav-item[href='#/modpack']"); !e.empty()) return e;
  if (auto e = page.click("Rafraîchir"); !e.empty()) return e;
  return page.wait_text("v" + version, 120s);
}

}  // namespace orvex::e2e::steps
