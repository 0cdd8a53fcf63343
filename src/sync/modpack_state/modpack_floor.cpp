#include "sync/modpack_state/modpack_floor.hpp"

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "sync/modpack_state/file_name.hpp"
#include "sync/modpack_state/pack_version.hpp"
#include "base/platform/read_file.hpp"
#include "sync/modpack_state/signed_manifest_gate.hpp"
#include "base/platform/atomic_file.hpp"
#include "base/text/dotted_version.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::modpack_state {
namespace {

// The trimmed floor text; none when there is no path, no readable file, or nothing in it.
std::optional<std::string> read_floor(const platform::DataDir& data_dir, std::string_view slug) {
  const auto path = modpack_floor_path(data_dir, slug);
  if (!path) return std::nullopt;
  const auto content = platform::read_whole_file(*path);
  if (!content) return std::nullopt;
  const std::string_view trimmed = text::trim_unicode_whitespace(*content);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<std::filesystem::path> modpack_floor_path(const platform::DataDir& data_dir, std::string_view slug) {
  if (!data_dir) return std::nullopt;
  return *data_dir / kFloorDirName / sanitize_file_name(slug);
}

std::expected<void, std::string> check_modpack_floor(const platform::DataDir& data_dir, std::string_view slug,
                                                     std::string_view version, const platform::EnvLookup& env) {
  const std::string_view v = text::trim_unicode_whitespace(version);
  const std::optional<std::string> floor = read_floor(data_dir, slug);

  const bool older = floor && compare_pack_versions(v, *floor) == PackVersionOrder::less;
  if (older) {
    // Read at every check, exactly "1": no trimming, no other spelling of true.
    if (env(kFloorEnvName) == std::optional<std::string>("1")) {
      return std::unexpected(fmt::format(
          "Synchronisation refusée (anti-rejeu) : la version proposée ({}) est plus ancienne que la version maximale "
          "déjà installée ({}).",
          v, *floor));
    }
    log::warn(log::kCommandsTarget,
              "Anti-rejeu modpack (observation): version {} < floor {} — accepté car ORVEX_MODPACK_FLOOR≠1.", v, *floor);
  }

  if (!text::parse_dotted_version(v)) return {};
  const std::string_view new_floor = older ? std::string_view(*floor) : v;
  if (floor && new_floor == *floor) return {};
  if (const auto path = modpack_floor_path(data_dir, slug)) {
    // A floor that cannot be written is no reason to stop a sync: it stays as it was, but say so,
    // since the replay protection did not move.
    if (auto written = platform::write_file_atomically(*path, new_floor, {.create_parent = true}); !written) {
      log::warn(log::kCommandsTarget, "Plancher anti-rejeu non enregistré ({}): {}", path->string(), written.error());
    }
  }
  return {};
}

}  // namespace orvex::modpack_state
