// Everything the self-update takes from the build and the machine, in one place: the build's values
// by default, a test's own (loopback backend, test CA, short waits, private folders) where given.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/launcher_install/install_location.hpp"
#include "base/platform/clock.hpp"
#include "base/platform/platform_identity.hpp"
#include "net/http/test_settings_ref.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::update {

inline constexpr std::uint64_t kUpdateSizeCap = 1073741824;  // 1 GiB, announced or received
inline constexpr unsigned kHelperWaitTries = 600;             // one second apart

struct UpdateSettings {
  std::string base_url = std::string(build::backend_base_url);
  // The platform named to the backend.
  std::string platform = std::string(platform::platform_identity.platform);
  std::string public_key_hex = std::string(build::update_public_key);
  std::string own_version = std::string(launcher_install::configured_version());
  std::uint64_t size_cap = kUpdateSizeCap;
  std::chrono::milliseconds check_timeout = std::chrono::seconds(15);
  std::chrono::milliseconds download_timeout = std::chrono::seconds(600);
  // How long a new executable may take to answer --version.
  std::chrono::milliseconds version_probe_timeout = std::chrono::seconds(10);
  // None: `orvex-update` in the private runtime folder.
  std::optional<std::filesystem::path> update_dir;
  // None: `orvex/backup` in the local data folder, else in the runtime folder.
  std::optional<std::filesystem::path> backup_root;
  unsigned helper_wait_tries = kHelperWaitTries;
  // Where a user whose launcher folder is read-only gets a new build.
  std::string website_url = std::string(build::presence_website_url);
  const platform::Clock* clock = &platform::system_clock();
  // Only tests set it: their CA and host mappings for every client the update builds.
  http::TestSettingsRef http_test;

  // The members' own values are the build's.
  static UpdateSettings from_build() { return {}; }
};

// The update folder the settings name (not created).
std::expected<std::filesystem::path, std::string> update_folder(const UpdateSettings& settings);

// The backup root the settings name (not created).
std::expected<std::filesystem::path, std::string> backup_root(const UpdateSettings& settings);

}  // namespace orvex::update
