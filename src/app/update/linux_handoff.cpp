#include "app/update/linux_handoff.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include <algorithm>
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
#include "base/error/try.hpp"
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

bool is_decimal(std::string_view digits) {
  return !digits.empty() && std::ranges::all_of(digits, text::is_ascii_digit);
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

// The hand-off's failure, told in the log and to the page.
std::unexpected<std::string> handoff_failed(const std::string& text) {
  log::error(log::kUpdaterTarget, "Linux update handoff failed: {}", text);
  return std::unexpected(fmt::format("Installation Linux impossible: {}", text));
}

// Where one hand-off puts its files, and the values the helper script is given.
struct HandoffPlan {
  fs::path exe;
  fs::path folder;
  std::string exe_name;
  fs::path backup_root;
  fs::path new_exe;
  fs::path backup_dir;
  fs::path backup_exe;
  fs::path helper_log;
  fs::path script;
  std::array<std::string, 9> values;
};

// The names of this hand-off beside the running executable and under the backups, refused before
// anything is staged when the update or a value the helper cannot take says so.
std::expected<HandoffPlan, std::string> plan_handoff(const fs::path& current, const VerifiedUpdate& verified,
                                                     const UpdateSettings& settings, const LauncherProcess& process) {
  HandoffPlan plan{.exe = current, .folder = current.parent_path()};
  if (plan.folder.empty() || !plan.exe.has_filename()) return handoff_failed("Cannot determine install directory");
  const std::string file_name = verified.file.filename().string();
  const std::string lowered = text::ascii_lower(file_name);
  if (!lowered.ends_with(".tar.gz") || lowered.size() == std::string_view(".tar.gz").size()) {
    return handoff_failed(
        fmt::format("Format de mise à jour Linux non supporté: .{} — attendu .tar.gz", file_extension(file_name)));
  }
  auto root = backup_root(settings);
  if (!root) return handoff_failed(fmt::format("backup folder: {}", root.error()));
  plan.backup_root = *root;

  plan.exe_name = plan.exe.filename().string();
  const std::string stamp = fmt::format("{}-{}", process.pid, handoff_tag());
  plan.new_exe = plan.folder / fmt::format(".{}.new-{}", plan.exe_name, stamp);
  plan.backup_dir = plan.backup_root / stamp;
  plan.backup_exe = plan.backup_dir / plan.exe_name;
  plan.helper_log = plan.backup_root / (stamp + ".log");
  plan.script = verified.file.parent_path() / fmt::format("orvex-update-{}.sh", stamp);
  plan.values = {
      plan.new_exe.string(),    plan.exe.string(),        plan.backup_dir.string(),
      plan.backup_exe.string(), std::to_string(process.pid), process.image,
      verified.update.version,  plan.helper_log.string(), std::to_string(settings.helper_wait_tries)};
  // Before anything is staged: a value the helper cannot take refuses the whole hand-off.
  if (auto refused = refused_script_value(plan.values)) {
    return handoff_failed(fmt::format(
        "Mise à jour Linux impossible : une valeur du script ({}) contient des caractères incompatibles.", *refused));
  }
  return plan;
}

// The new executable unpacked beside the running one with its mode, and asked its version.
std::expected<void, std::string> stage_new_executable(const HandoffPlan& plan, const VerifiedUpdate& verified,
                                                      const UpdateSettings& settings, Staging& staging) {
  struct stat info {};
  if (::stat(plan.exe.c_str(), &info) != 0) {
    return handoff_failed(fmt::format("stat {}: {}", plan.exe.string(), platform::os_error_text(errno)));
  }
  staging.add(plan.new_exe);
  if (auto extracted = extract_launcher_executable(verified.file, plan.new_exe, info.st_mode, settings.size_cap);
      !extracted) {
    if (extracted.error().kind == ArchiveFailure::Kind::unwritable) {
      log::warn(log::kUpdaterTarget, "{}", extracted.error().text);
      return handoff_failed(fmt::format(
          "Le dossier du launcher n'est pas modifiable ({}) : réinstallez-le dans un dossier personnel ou téléchargez "
          "la nouvelle version sur {}.",
          text::lossy_path_text(plan.folder), settings.website_url));
    }
    return handoff_failed(fmt::format("Archive de mise à jour invalide: {}", extracted.error().text));
  }
  if (auto refusal = version_probe_refusal(plan.new_exe, verified.update.version, settings)) {
    return handoff_failed(fmt::format("Nouvel exécutable refusé ({}) : rien n'a été modifié.", *refusal));
  }
  return {};
}

// The running executable copied to the backup folder, and the helper script written.
std::expected<void, std::string> stage_backup_and_script(const HandoffPlan& plan, Staging& staging) {
  staging.add(plan.backup_dir);
  staging.add(plan.helper_log);
  std::error_code ignored;
  fs::create_directories(plan.backup_dir, ignored);
  std::error_code copy_error;
  fs::copy_file(plan.exe, plan.backup_exe, fs::copy_options::overwrite_existing, copy_error);
  if (copy_error) {
    return handoff_failed(fmt::format("backup {} -> {}: {}", plan.exe.string(), plan.backup_exe.string(),
                                      platform::os_error_text(copy_error)));
  }

  staging.add(plan.script);
  if (auto written = platform::write_file_atomically(plan.script, update_helper_script(), {.mode = 0700}); !written) {
    return handoff_failed(fmt::format("Écriture helper Linux: {}", written.error()));
  }
  return {};
}

// The helper started with the script's values; from then on what was staged is the helper's.
std::expected<void, std::string> start_helper(const HandoffPlan& plan, Staging& staging) {
  std::vector<std::string> args = {plan.script.string()};
  args.insert(args.end(), plan.values.begin(), plan.values.end());
  auto helper = platform::start_detached("/bin/sh", args);
  if (!helper) return handoff_failed(fmt::format("Lancement helper Linux: {}", helper.error()));
  staging.commit();
  // Reaped on the blocking pool, off this thread: the helper ends only after we have gone, and a
  // pool thread still waiting for it at exit holds nothing up.
  runtime::blocking_pool().spawn_detached([child = std::move(*helper)]() mutable { (void)child.wait(); });
  return {};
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
  const HandoffPlan plan = ORVEX_TRY(plan_handoff(*current, verified, settings, process));

  std::error_code ignored;
  fs::create_directories(plan.backup_root, ignored);
  prune_update_backups(plan.backup_root, kBackupsKept);
  remove_stale_new_files(plan.folder, plan.exe_name);

  // Whatever way this leaves before the helper runs, what it staged goes.
  Staging staging;
  ORVEX_TRY(stage_new_executable(plan, verified, settings, staging));
  ORVEX_TRY(stage_backup_and_script(plan, staging));
  ORVEX_TRY(start_helper(plan, staging));

  log::info(log::kUpdaterTarget, "Linux update handoff: helper started for version {}, quitting", verified.update.version);
  if (process.quit) process.quit(0);
  return records::UpdateInstallResult{true, "Redémarrage du launcher pour terminer la mise à jour.",
                                      verified.update.version};
}

}  // namespace orvex::update
