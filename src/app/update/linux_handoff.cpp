#include "app/update/linux_handoff.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "app/update/launcher_archive.hpp"
#include "app/update/update_backups.hpp"
#include "app/update/update_helper_script.hpp"
#include "app/vault/os_random.hpp"
#include "base/codec/hex.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/process_spawn.hpp"
#include "base/platform/run_captured.hpp"
#include "base/runtime/thread_pool.hpp"
#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/utf8.hpp"
#include "base/platform/remove_quietly.hpp"

namespace orvex::update {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBackupsKept = 2;

// What this hand-off has put on disk so far, removed again unless the helper took it over.
class Staging {
 public:
  ~Staging() {
    if (committed_) return;
    for (const fs::path& path : paths_) platform::remove_all_quietly(path);
  }
  void add(fs::path path) { paths_.push_back(std::move(path)); }
  void commit() { committed_ = true; }

 private:
  std::vector<fs::path> paths_;
  bool committed_ = false;
};

// Leftovers of hand-offs that never reached the helper.
void remove_stale_new_files(const fs::path& folder, const std::string& exe_name) {
  const std::string prefix = "." + exe_name + ".new-";
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with(prefix)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

bool is_decimal(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The first value the helper must not get, by its parameter name.
std::optional<std::string_view> refused_script_value(const std::array<std::string, 9>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string_view name = kHelperParameters[i];
    const std::string& value = values[i];
    // An empty name would match no process, and the helper would not wait for us.
    if (value.empty() || !is_safe_script_value(value)) return name;
    const bool number = name == "PID" || name == "TRIES";
    const bool path = name == "NEW" || name == "EXE" || name == "BACKUP_DIR" || name == "BACKUP_EXE" || name == "LOG";
    if (number && !is_decimal(value)) return name;
    if (path && !value.starts_with('/')) return name;
  }
  return std::nullopt;
}

// The new executable must run here and name exactly the offered version.
std::optional<std::string> version_probe_refusal(const fs::path& executable, const std::string& version,
                                                 const UpdateSettings& settings) {
  auto run = platform::run_captured(executable, {"--version"}, settings.version_probe_timeout);
  if (!run) return fmt::format("it does not start: {}", run.error());
  if (run->timed_out) return fmt::format("no answer to --version within {} ms", settings.version_probe_timeout.count());
  if (run->exit_code != 0) return fmt::format("--version ended with code {}", run->exit_code.value_or(-1));
  std::string answer = run->standard_output;
  while (answer.ends_with('\n')) answer.pop_back();  // as the helper's $(…) reads it
  if (answer != version) return fmt::format("it is version \"{}\", not \"{}\"", answer, version);
  return std::nullopt;
}

}  // namespace

bool is_safe_script_value(std::string_view value) {
  if (!text::is_valid_utf8(value)) return false;
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::string handoff_tag() {
  std::array<std::uint8_t, 8> bytes{};
  vault::fill_os_random(bytes);
  return codec::encode_hex(bytes);
}

std::string file_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || file_name == "..") return {};
  return text::ascii_lower(file_name.substr(dot + 1));
}

std::expected<records::UpdateInstallResult, std::string> hand_off_linux(const VerifiedUpdate& verified,
                                                                        const UpdateSettings& settings,
                                                                        const LauncherProcess& process) {
  auto current = process.executable();
  if (!current) return std::unexpected(fmt::format("current_exe: {}", current.error()));
  const auto fail = [](const std::string& text) -> std::expected<records::UpdateInstallResult, std::string> {
    log::error(log::kUpdaterTarget, "Linux update handoff failed: {}", text);
    return std::unexpected(fmt::format("Installation Linux impossible: {}", text));
  };

  const fs::path exe = *current;
  const fs::path folder = exe.parent_path();
  if (folder.empty() || !exe.has_filename()) return fail("Cannot determine install directory");
  const std::string file_name = verified.file.filename().string();
  const std::string lowered = text::ascii_lower(file_name);
  if (!lowered.ends_with(".tar.gz") || lowered.size() == std::string_view(".tar.gz").size()) {
    return fail(fmt::format("Format de mise à jour Linux non supporté: .{} — attendu .tar.gz", file_extension(file_name)));
  }
  auto root = backup_root(settings);
  if (!root) return fail(fmt::format("backup folder: {}", root.error()));

  const std::string exe_name = exe.filename().string();
  const std::string stamp = fmt::format("{}-{}", process.pid, handoff_tag());
  const fs::path new_exe = folder / fmt::format(".{}.new-{}", exe_name, stamp);
  const fs::path backup_dir = *root / stamp;
  const fs::path backup_exe = backup_dir / exe_name;
  const fs::path helper_log = *root / (stamp + ".log");
  const fs::path script = verified.file.parent_path() / fmt::format("orvex-update-{}.sh", stamp);
  const std::array<std::string, 9> values = {
      new_exe.string(),         exe.string(),        backup_dir.string(),
      backup_exe.string(),      std::to_string(process.pid), process.image,
      verified.update.version,  helper_log.string(), std::to_string(settings.helper_wait_tries)};
  // Before anything is staged: a value the helper cannot take refuses the whole hand-off.
  if (auto refused = refused_script_value(values)) {
    return fail(fmt::format(
        "Mise à jour Linux impossible : une valeur du script ({}) contient des caractères incompatibles.", *refused));
  }

  std::error_code ignored;
  fs::create_directories(*root, ignored);
  prune_update_backups(*root, kBackupsKept);
  remove_stale_new_files(folder, exe_name);

  struct stat info {};
  if (::stat(exe.c_str(), &info) != 0) return fail(fmt::format("stat {}: {}", exe.string(), platform::os_error_text(errno)));
  Staging staging;
  staging.add(new_exe);
  if (auto extracted = extract_launcher_executable(verified.file, new_exe, info.st_mode, settings.size_cap); !extracted) {
    if (extracted.error().kind == ArchiveFailure::Kind::unwritable) {
      log::warn(log::kUpdaterTarget, "{}", extracted.error().text);
      return fail(fmt::format(
          "Le dossier du launcher n'est pas modifiable ({}) : réinstallez-le dans un dossier personnel ou téléchargez "
          "la nouvelle version sur {}.",
          text::lossy_path_text(folder), settings.website_url));
    }
    return fail(fmt::format("Archive de mise à jour invalide: {}", extracted.error().text));
  }
  if (auto refusal = version_probe_refusal(new_exe, verified.update.version, settings)) {
    return fail(fmt::format("Nouvel exécutable refusé ({}) : rien n'a été modifié.", *refusal));
  }

  staging.add(backup_dir);
  staging.add(helper_log);
  fs::create_directories(backup_dir, ignored);
  std::error_code copy_error;
  fs::copy_file(exe, backup_exe, fs::copy_options::overwrite_existing, copy_error);
  if (copy_error) {
    return fail(fmt::format("backup {} -> {}: {}", exe.string(), backup_exe.string(), platform::os_error_text(copy_error)));
  }

  staging.add(script);
  if (auto written = platform::write_file_atomically(script, update_helper_script(), {.mode = 0700}); !written) {
    return fail(fmt::format("Écriture helper Linux: {}", written.error()));
  }
  std::vector<std::string> args = {script.string()};
  args.insert(args.end(), values.begin(), values.end());
  auto helper = platform::start_detached("/bin/sh", args);
  if (!helper) return fail(fmt::format("Lancement helper Linux: {}", helper.error()));
  staging.commit();
  // Reaped on the blocking pool, off this thread: the helper ends only after we have gone, and a
  // pool thread still waiting for it at exit holds nothing up.
  runtime::blocking_pool().spawn_detached([child = std::move(*helper)]() mutable { (void)child.wait(); });

  log::info(log::kUpdaterTarget, "Linux update handoff: helper started for version {}, quitting", verified.update.version);
  if (process.quit) process.quit(0);
  return records::UpdateInstallResult{true, "Redémarrage du launcher pour terminer la mise à jour.",
                                      verified.update.version};
}

}  // namespace orvex::update
