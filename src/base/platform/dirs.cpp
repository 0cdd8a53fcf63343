/*
 * Works out the folders for data, state, logs and runtime files from environment variables, with
 * fallbacks under HOME or a temporary root. Most functions only build paths; ensure_private_dir
 * alone touches the disk, to create and check the fallback for the runtime folder.
 */
#include "base/platform/dirs.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "orvex/build_settings.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::platform {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> absolute_var(const EnvLookup& env, std::string_view name) {
  auto value = non_empty(env, name);
  if (!value) return std::nullopt;
  fs::path path(*value);
  // A relative value counts as unset, as the XDG base directory specification asks, so xdg_dir
  // moves on to HOME.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

std::optional<fs::path> xdg_dir(const EnvLookup& env, std::string_view variable, std::string_view under_home) {
  if (auto dir = absolute_var(env, variable)) return dir;
  // With HOME=/home/u and no XDG_DATA_HOME, roaming_data_dir gives /home/u/.local/share.
  if (auto home = absolute_var(env, "HOME")) return *home / under_home;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> roaming_data_dir(const EnvLookup& env) { return xdg_dir(env, "XDG_DATA_HOME", ".local/share"); }

std::optional<fs::path> local_data_dir(const EnvLookup& env) { return xdg_dir(env, "XDG_STATE_HOME", ".local/state"); }

std::expected<fs::path, std::string> app_data_dir(const EnvLookup& env) {
  auto base = roaming_data_dir(env);
  if (!base) return std::unexpected(std::string("no data directory: neither XDG_DATA_HOME nor HOME is set"));
  return *base / build::app_identifier;
}

fs::path log_dir(const EnvLookup& env) {
  // Unlike app_data_dir this has no error to return: without a base folder the logs go under the
  // current directory.
  return roaming_data_dir(env).value_or(fs::path(".")) / build::app_identifier / "logs";
}

std::expected<fs::path, std::string> runtime_dir(const EnvLookup& env, const fs::path& tmp_root) {
  if (auto dir = absolute_var(env, "XDG_RUNTIME_DIR")) return *dir;
  const uid_t uid = ::geteuid();
  // The uid in the name gives each user a separate folder under a shared root. tmp_root must exist
  // already, since mkdir makes one level only.
  return ensure_private_dir(tmp_root / fmt::format("orvex-{}", uid), uid);
}

std::expected<fs::path, std::string> ensure_private_dir(const fs::path& dir, uid_t owner) {
  if (::mkdir(dir.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the check below wants exactly 0700.
    if (::chmod(dir.c_str(), 0700) != 0) {
      return std::unexpected(fmt::format("chmod {}: {}", dir.string(), os_error_text(errno)));
    }
  } else if (errno != EEXIST) {
    return std::unexpected(fmt::format("create {}: {}", dir.string(), os_error_text(errno)));
  }

  struct stat info {};
  // lstat looks at the entry itself; stat would follow a link and describe its target, and the
  // link test below would never match.
  if (::lstat(dir.c_str(), &info) != 0) {
    return std::unexpected(fmt::format("stat {}: {}", dir.string(), os_error_text(errno)));
  }
  if (S_ISLNK(info.st_mode)) return std::unexpected(fmt::format("{} is a symbolic link", dir.string()));
  if (!S_ISDIR(info.st_mode)) return std::unexpected(fmt::format("{} is not a directory", dir.string()));
  if (info.st_uid != owner) {
    return std::unexpected(fmt::format("{} is owned by uid {}, not {}", dir.string(), info.st_uid, owner));
  }
  // The mask 07777 takes in the setuid, setgid and sticky bits, so 02700 is refused just as 0750
  // is.
  if ((info.st_mode & 07777) != 0700) {
    return std::unexpected(fmt::format("{} has mode {:o}, not 700", dir.string(), info.st_mode & 07777));
  }
  return dir;
}

}  // namespace orvex::platform
