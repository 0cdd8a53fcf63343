#include "game/launch/game_process.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "base/records/rfc3339.hpp"
#include "base/runtime/thread_pool.hpp"
#include "base/text/path_text.hpp"
#include "game/launch/launch_paths.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "game/launch/placeholders.hpp"
#include "game/launch/running_game.hpp"
#include "game/launch/session_token.hpp"

extern char** environ;

namespace orvex::launch {

namespace fs = std::filesystem;

namespace {

bool is_entry_of(std::string_view entry, std::string_view name) {
  return entry.starts_with(name) && (entry.size() == name.size() || entry[name.size()] == '=');
}

std::vector<std::string> launcher_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

// The token's entry is wiped over its whole buffer as soon as posix_spawn returned (the child has
// its own copy then), and on every way out before that.
class SessionEntryWipe {
 public:
  explicit SessionEntryWipe(std::vector<std::string>& environment) : environment_(environment) {}
  ~SessionEntryWipe() { wipe(); }
  void wipe() {
    for (std::string& entry : environment_) {
      if (is_entry_of(entry, kSessionEnvName)) explicit_bzero(entry.data(), entry.capacity());
    }
  }
  SessionEntryWipe(const SessionEntryWipe&) = delete;
  SessionEntryWipe& operator=(const SessionEntryWipe&) = delete;

 private:
  std::vector<std::string>& environment_;
};

// Steps 8 to 10: the started game in memory and in the session lock.
std::expected<void, LaunchError> record_started_game(const LaunchServices& services, std::uint32_t pid,
                                                     const std::string& log_text) {
  {
    auto guard = services.running_pid->lock();
    if (!guard) return std::unexpected(LaunchError::message("État interne corrompu (lock pid)."));
    **guard = pid;
  }
  {
    auto guard = services.game_log_path->lock();
    if (!guard) return std::unexpected(LaunchError::message("État interne corrompu (lock log)."));
    **guard = log_text;
  }
  if (auto written = write_session_lock(services.data_dir, pid, log_text, services.clock()); !written) {
    return std::unexpected(LaunchError::message(fmt::format("Verrou Minecraft impossible: {}", written.error().outermost())));
  }
  return {};
}

// The game log, one open file behind both streams so that their lines interleave.
struct GameLog {
  std::string text;
  platform::UniqueFd out;
  platform::UniqueFd err;
};

// Steps 1 to 3: the logs folder, the JVM's crash log beside ours unless the player chose where,
// and the game log.
std::expected<GameLog, LaunchError> open_game_log(const LaunchServices& services, const LaunchContext& context,
                                                  std::vector<std::string>& jvm_args) {
  // 1. The logs folder.
  const fs::path logs_dir = context.logs_dir;
  ORVEX_TRY_OR(create_dir_recursive(logs_dir), internal_with(fmt::format("Création logs_dir: {}", context.logs_dir)));

  // 2. The JVM's crash log goes beside ours, unless the player chose where.
  const bool user_error_file = std::ranges::any_of(
      jvm_args, [](const std::string& arg) { return std::string_view(arg).starts_with(kErrorFileArg); });
  if (!user_error_file) jvm_args.push_back(kErrorFileArg + path_to_plain_string(logs_dir / "hs_err_%p.log"));

  // 3. The game log, one open file behind both streams so that their lines interleave.
  const fs::path log_path = logs_dir / ("minecraft-" + game_log_file_name(services.clock().now()) + ".log");
  GameLog game_log{.text = text::lossy_path_text(log_path)};
  game_log.out =
      ORVEX_TRY_OR(create_log_file(log_path), internal_with(fmt::format("Création log: {}", game_log.text)));
  game_log.err = platform::UniqueFd(::fcntl(game_log.out.get(), F_DUPFD_CLOEXEC, 3));
  if (!game_log.err) {
    return std::unexpected(LaunchError::internal(
        error::ContextError("Duplication descripteur log", platform::os_error_text(errno))));
  }
  return game_log;
}

// Steps 4 to 6: what is started told in the log, and Java started in the game folder with the
// game's environment and both streams in the game log.
std::expected<platform::ChildProcess, LaunchError> spawn_game(const LaunchServices& services, LaunchContext& context,
                                                              GameProcessInput input, const GameLog& game_log) {
  using log::kOrchestratorTarget;
  // 4. What is started, secrets hidden.
  log::info(kOrchestratorTarget, "Lancement Minecraft (loader={}, version={}, main={})", input.profile_name,
            input.version_id, input.main_class);
  log::debug(kOrchestratorTarget, "JVM args: {}", redact_game_args(input.jvm_args));
  log::debug(kOrchestratorTarget, "Game args: {}", redact_game_args(input.game_args));

  // 5. The command: JVM arguments, main class, game arguments; the launcher's environment without
  // the signing key, and the session token the only way the game gets it.
  std::vector<std::string> args = std::move(input.jvm_args);
  args.push_back(input.main_class);
  args.insert(args.end(), std::make_move_iterator(input.game_args.begin()),
              std::make_move_iterator(input.game_args.end()));
  std::vector<std::string> environment =
      game_environment(services.hooks.environment ? services.hooks.environment() : launcher_environment());
  SessionEntryWipe wipe(environment);
  std::optional<std::string> token = std::exchange(context.launcher_session_token, std::nullopt);
  ORVEX_TRY(apply_session_token_env(environment, std::move(token)));

  // 6. The start.
  platform::SessionProcessSpec spec;
  spec.program = input.java;
  spec.args = std::move(args);
  spec.working_dir = input.game_dir;
  spec.environment = &environment;
  spec.stdout_fd = game_log.out.get();
  spec.stderr_fd = game_log.err.get();
  auto child = platform::start_session_process(spec);
  wipe.wipe();
  if (!child) {
    return std::unexpected(
        LaunchError::message(fmt::format("Démarrage de Java échoué (vérifiez Java 17/21). {}", child.error())));
  }
  return std::move(*child);
}

}  // namespace

std::string game_log_file_name(std::chrono::system_clock::time_point time) {
  return records::compact_utc_stamp(records::UtcTime::from(time));
}

std::int64_t unix_millis_now(std::chrono::system_clock::time_point time) {
  return std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::expected<platform::UniqueFd, std::string> create_log_file(const fs::path& path) {
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) return std::unexpected(platform::os_error_text(errno));
  return fd;
}

std::expected<void, std::string> create_dir_recursive(const fs::path& path) {
  // Cut at its NUL the path would name another folder.
  if (text::holds_nul(path.native())) return std::unexpected(platform::os_error_text(EINVAL));
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  return {};
}

std::vector<std::string> game_environment(std::vector<std::string> base) {
  std::erase_if(base, [](const std::string& entry) { return is_entry_of(entry, kManifestSigningKeyEnv); });
  return base;
}

std::expected<GameStarted, LaunchError> start_game_process(const LaunchServices& services, LaunchContext& context,
                                                           GameProcessInput input) {
  GameLog game_log = ORVEX_TRY(open_game_log(services, context, input.jvm_args));
  auto child = ORVEX_TRY(spawn_game(services, context, std::move(input), game_log));
  // 7. The start time the activity shows.
  const std::int64_t started_ms = unix_millis_now(services.clock().now());
  game_log.out.reset();
  game_log.err.reset();

  // 8. to 10. Recorded in memory and in the session lock; a game started but not fully recorded is
  // watched all the same, so that its end is still seen and cleared.
  if (child.pid() <= 0) return std::unexpected(LaunchError::message("PID Java introuvable après spawn."));
  const auto pid = static_cast<std::uint32_t>(child.pid());
  auto recorded = record_started_game(services, pid, game_log.text);

  // 11. The activity, only for a fully recorded game.
  if (recorded && services.presence) services.presence->set_presence_in_game(started_ms);

  // 12. The watcher owns the game from here on.
  GameWatch watch{std::move(child), pid, services.running_pid, services.game_log_path, services.data_dir,
                  services.presence};
  runtime::task_pool().spawn_detached([watch = std::move(watch)]() mutable { watch_game_exit(std::move(watch)); });

  if (!recorded) return std::unexpected(std::move(recorded.error()));
  // 13.
  return GameStarted{pid, std::move(game_log.text)};
}

void watch_game_exit(GameWatch watch) {
  // 1. The end; how it ended is no concern here.
  (void)watch.child.wait_until_ended();
  // 2. Reaped under running_pid, which stop_minecraft holds while it signals that pid: it never
  // signals a pid that was freed meanwhile. Memory is cleared only while it still names this game:
  // a newer launch owns it otherwise.
  bool cleared = false;
  {
    auto guard = watch.running_pid->lock();
    (void)watch.child.wait();
    if (guard && **guard == watch.pid) {
      **guard = std::nullopt;
      cleared = true;
    }
  }
  // 3.
  if (cleared) {
    if (auto guard = watch.game_log_path->lock(); guard) **guard = std::nullopt;
    if (watch.presence) watch.presence->clear_presence();
  }
  // 4. The lock stays when it names another live game.
  (void)release_session_lock(watch.data_dir, watch.pid);
}

}  // namespace orvex::launch
