#include "game/launch/orchestrate_launch.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"
#include "game/java/java_probe.hpp"
#include "game/launch/asset_index.hpp"
#include "game/launch/game_command_line.hpp"
#include "game/launch/game_files.hpp"
#include "game/launch/game_process.hpp"
#include "game/launch/jar_integrity.hpp"
#include "game/launch/java_check.hpp"
#include "game/launch/launch_plan.hpp"
#include "game/launch/launch_platform.hpp"
#include "game/launch/launch_text.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "game/launch/mods_quarantine.hpp"
#include "game/launch/natives.hpp"
#include "game/launch/placeholders.hpp"
#include "game/launch/running_game.hpp"
#include "game/launch/version_records.hpp"
#include "orvex/build_settings.hpp"
#include "sync/manifest/verify_signed_manifest.hpp"

namespace orvex::launch {
namespace {

std::unexpected<LaunchError> refuse(std::string text) {
  return std::unexpected(LaunchError::message(std::move(text)));
}

std::unexpected<LaunchError> internal(error::ContextError error) {
  return std::unexpected(LaunchError::internal(std::move(error)));
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += separator;
    out += item;
  }
  return out;
}

// The first missing entry of `paths`, if any.
const std::filesystem::path* first_missing(const std::vector<std::filesystem::path>& paths) {
  for (const auto& path : paths) {
    if (!metadata_readable(path)) return &path;
  }
  return nullptr;
}

}  // namespace

std::expected<records::ModpackManifest, std::string> verify_launch_manifest(std::string_view raw, bool require) {
  return verify_launch_manifest(raw, require, build::manifest_public_keys);
}

std::expected<records::ModpackManifest, std::string> verify_launch_manifest(std::string_view raw, bool require,
                                                                            std::span<const std::string_view> keys) {
  return manifest::verify_with_trusted_keys(raw, keys, require);
}

std::expected<std::optional<std::filesystem::path>, std::string> custom_game_dir(std::string_view game_dir) {
  const std::string trimmed(text::trim_unicode_whitespace(game_dir));
  if (trimmed.empty()) return std::nullopt;
  const std::filesystem::path path(trimmed);
  if (!path.is_absolute()) {
    return std::unexpected(fmt::format("Le dossier de jeu personnalisé doit être un chemin absolu : {}", trimmed));
  }
  if (has_parent_dir_component(path)) {
    return std::unexpected(fmt::format("Le dossier de jeu personnalisé ne doit pas contenir de '..' : {}", trimmed));
  }
  if (path.relative_path().empty()) {
    return std::unexpected(
        std::string("Le dossier de jeu personnalisé ne peut pas être la racine du système de fichiers."));
  }
  return path;
}

std::expected<GameStarted, LaunchError> orchestrate_launch(const LaunchServices& services, LaunchContext context) {
  const auto& platform = host_launch_platform();

  // A second game would share the game folder, its saves and its mods with the first.
  if (is_tracked_game_alive(services)) return std::unexpected(LaunchError::already_running());
  // A lock that cannot be read is no reason to refuse: it only stands for a game of an earlier run.
  if (auto locked = check_session_lock(services.data_dir); locked && *locked) {
    return std::unexpected(LaunchError::already_running());
  }

  // The page's manifest object is not trusted: only the verified raw text is used from here on.
  auto verified = verify_launch_manifest(context.manifest_raw.value_or(std::string()), context.require_signature);
  if (!verified) return refuse(fmt::format("Manifest non vérifié: {}", verified.error()));
  context.manifest = std::move(*verified);
  const auto& manifest = context.manifest;
  const auto& version_id = manifest.launch.versionId;

  auto java_path = resolve_java_executable(context.java_path, context.profile.javaPath, java_download_domain());
  if (!java_path) return std::unexpected(std::move(java_path.error()));
  // Probed even when the manifest's own requirement already refuses, so that a broken runtime is
  // seen in the log whatever the pack asks.
  const auto detected = java::probe_java_major(*java_path, services.hooks.java_probe_limit);
  if (auto refusal = java_version_error(manifest.java.major, detected)) return refuse(std::move(*refusal));

  const std::filesystem::path install_dir(context.install_dir);
  if (!metadata_readable(install_dir)) {
    return refuse("Le dossier du modpack n'existe pas. Synchronisez le modpack avant de lancer.");
  }

  auto custom = custom_game_dir(context.profile.gameDir);
  if (!custom) return refuse(std::move(custom.error()));
  const std::filesystem::path game_dir = custom->value_or(install_dir);

  if (auto jars = verify_jar_integrity(install_dir, game_dir, manifest, platform); !jars) {
    return refuse(std::move(jars.error()));
  }

  const auto version_file = install_dir / "versions" / version_id / (version_id + ".json");
  if (!metadata_readable(version_file)) {
    return refuse(fmt::format("Version Minecraft {} non installée. Synchronisez le modpack.", version_id));
  }
  auto record = load_version_json(install_dir, version_id);
  if (!record) return internal(error::ContextError("Lecture des métadonnées de version", std::move(record.error())));

  const auto assets_root = install_dir / "assets";
  const auto index_id = asset_index_id(*record);
  const auto index_path = assets_root / "indexes" / (index_id + ".json");
  if (!metadata_readable(index_path)) {
    if (auto fetched = download_asset_index(*record, index_path, services.hooks.http_test); !fetched) {
      log::warn(log::kOrchestratorTarget, "Téléchargement index assets impossible: {}", fetched.error().outermost());
    }
  }
  if (!metadata_readable(index_path)) return refuse("Index des assets manquant. Synchronisez le modpack.");

  if (auto created = create_dir_recursive(game_dir); !created) {
    return internal(error::ContextError(fmt::format("Création game_dir: {}", text::lossy_path_text(game_dir)),
                                        std::move(created.error())));
  }

  if (auto options = apply_default_options(game_dir); !options) {
    log::warn(log::kOrchestratorTarget, "Impossible d'écrire options.txt: {}", options.error().outermost());
  }
  if (auto servers = ensure_default_server_entry(game_dir); !servers) {
    log::warn(log::kOrchestratorTarget, "Impossible d'écrire servers.dat: {}", servers.error().outermost());
  }

  auto quarantine = quarantine_unknown_mods(game_dir, manifest, services.clock());
  if (!quarantine) {
    return refuse(fmt::format("Vérification du dossier mods impossible ({}) — lancement annulé par sécurité.",
                              quarantine.error().outermost()));
  }
  if (quarantine->moved > 0) {
    log::warn(log::kOrchestratorTarget, "{} mod(s) localement obsolète(s) déplacé(s) hors du dossier mods.",
              quarantine->moved);
  }
  if (!quarantine->failures.empty()) {
    return refuse(fmt::format("Fichier non reconnu impossible à écarter : {} — lancement annulé par sécurité.",
                              joined(quarantine->failures, ", ")));
  }

  const auto libraries_dir = install_dir / "libraries";
  const auto placeholders = build_placeholder_map(
      manifest, context.auth,
      {game_dir, assets_root, index_id, libraries_dir, install_dir / "versions" / version_id / "natives", version_id});

  const auto profile = select_mod_loader(manifest);
  auto plan = profile->build({install_dir, manifest, *record, placeholders, platform});
  if (!plan) return internal(std::move(plan.error()).wrapped(fmt::format("Construction du plan {} échouée", profile->name())));

  if (plan->needs_natives) {
    if (auto extracted = extract_natives(*record, install_dir, libraries_dir, plan->natives_dir, platform); !extracted) {
      return internal(std::move(extracted.error()).wrapped("Extraction des bibliothèques natives"));
    }
    if (!metadata_readable(plan->natives_dir)) {
      return refuse("Bibliothèques natives manquantes. Synchronisez le modpack.");
    }
  }

  if (const auto* missing = first_missing(plan->class_path)) {
    return refuse(fmt::format("Bibliothèque manquante dans la classpath: {}", text::lossy_path_text(*missing)));
  }
  if (const auto* missing = first_missing(plan->module_path)) {
    return refuse(fmt::format("Bibliothèque manquante dans le module-path: {}", text::lossy_path_text(*missing)));
  }

  auto line = build_game_command_line({
      .plan = *plan,
      .manifest = manifest,
      .profile = context.profile,
      .min_memory_mb = context.min_memory_mb,
      .max_memory_mb = context.max_memory_mb,
      .extra_jvm_args = context.extra_jvm_args,
      .jvm_optimized = context.jvm_optimized,
      .total_memory_mb = [] { return total_memory_mb(); },
      .path_list_separator = platform.path_list_separator,
  });

  GameProcessInput input{
      .java = std::move(*java_path),
      .jvm_args = std::move(line.jvm_args),
      .main_class = std::move(line.main_class),
      .game_args = std::move(line.game_args),
      .game_dir = game_dir,
      .profile_name = std::string(profile->name()),
      .version_id = version_id,
  };
  return start_game_process(services, context, std::move(input));
}

}  // namespace orvex::launch
