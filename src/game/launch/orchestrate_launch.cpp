#include "game/launch/orchestrate_launch.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "base/error/try.hpp"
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

namespace fs = std::filesystem;

std::unexpected<LaunchError> refuse(std::string text) {
  return std::unexpected(LaunchError::message(std::move(text)));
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
const fs::path* first_missing(const std::vector<fs::path>& paths) {
  for (const auto& path : paths) {
    if (!metadata_readable(path)) return &path;
  }
  return nullptr;
}

// What the install checks settle: the folders of this launch and the version record it starts.
struct CheckedInstall {
  fs::path install_dir;
  fs::path game_dir;
  std::string version_id;
  json::Value record;
  std::string index_id;

  fs::path assets_root() const { return install_dir / "assets"; }
  fs::path index_path() const { return assets_root() / "indexes" / (index_id + ".json"); }
  fs::path libraries_dir() const { return install_dir / "libraries"; }
  fs::path version_natives_dir() const { return install_dir / "versions" / version_id / "natives"; }
};

// The mod loader's plan, and the loader's name for the start's INFO line.
struct PlannedLaunch {
  LaunchPlan plan;
  std::string loader_name;
};

// A second game would share the game folder, its saves and its mods with the first.
std::expected<void, LaunchError> refuse_second_game(const LaunchServices& services) {
  if (is_tracked_game_alive(services)) return std::unexpected(LaunchError::already_running());
  // A lock that cannot be read is no reason to refuse: it only stands for a game of an earlier run.
  if (auto locked = check_session_lock(services.data_dir); locked && *locked) {
    return std::unexpected(LaunchError::already_running());
  }
  return {};
}

// The page's manifest object is not trusted: only the verified raw text is used from here on.
std::expected<records::ModpackManifest, LaunchError> verified_manifest(const LaunchContext& context) {
  return ORVEX_TRY_OR(verify_launch_manifest(context.manifest_raw.value_or(std::string()), context.require_signature),
                      refuse_citing("Manifest non vérifié: {}"));
}

// The Java executable, which must be a Java 21.
std::expected<fs::path, LaunchError> checked_java(const LaunchServices& services, const LaunchContext& context) {
  auto java_path = ORVEX_TRY(resolve_java_executable(context.java_path, context.profile.javaPath, java_download_domain()));
  // Probed even when the manifest's own requirement already refuses, so that a broken runtime is
  // seen in the log whatever the pack asks.
  const auto detected = java::probe_java_major(java_path, services.hooks.java_probe_limit);
  if (auto refusal = java_version_error(context.manifest.java.major, detected)) return refuse(std::move(*refusal));
  return java_path;
}

// The version record, once its file is there.
std::expected<json::Value, LaunchError> load_version_record(const fs::path& install_dir, const std::string& version_id) {
  const auto version_file = install_dir / "versions" / version_id / (version_id + ".json");
  if (!metadata_readable(version_file)) {
    return refuse(fmt::format("Version Minecraft {} non installée. Synchronisez le modpack.", version_id));
  }
  return ORVEX_TRY_OR(load_version_json(install_dir, version_id), internal_with("Lecture des métadonnées de version"));
}

// The asset index, fetched when its file is missing. A failed fetch is only told in the log: the
// check after it refuses.
std::expected<void, LaunchError> ensure_asset_index(const LaunchServices& services, const CheckedInstall& install) {
  const auto index_path = install.index_path();
  if (!metadata_readable(index_path)) {
    if (auto fetched = download_asset_index(install.record, index_path, services.hooks.http_test); !fetched) {
      log::warn(log::kOrchestratorTarget, "Téléchargement index assets impossible: {}", fetched.error().outermost());
    }
  }
  if (!metadata_readable(index_path)) return refuse("Index des assets manquant. Synchronisez le modpack.");
  return {};
}

// The install folder, the game folder, the jars, the version record and the asset index, in this
// order: the first that is missing or wrong refuses.
std::expected<CheckedInstall, LaunchError> check_install(const LaunchServices& services, const LaunchContext& context,
                                                         const LaunchPlatform& platform) {
  CheckedInstall install{.install_dir = context.install_dir, .version_id = context.manifest.launch.versionId};
  if (!metadata_readable(install.install_dir)) {
    return refuse("Le dossier du modpack n'existe pas. Synchronisez le modpack avant de lancer.");
  }
  const auto custom = ORVEX_TRY_OR(custom_game_dir(context.profile.gameDir), as_refusal);
  install.game_dir = custom.value_or(install.install_dir);
  ORVEX_TRY_OR(verify_jar_integrity(install.install_dir, install.game_dir, context.manifest, platform), as_refusal);
  install.record = ORVEX_TRY(load_version_record(install.install_dir, install.version_id));
  install.index_id = asset_index_id(install.record);
  ORVEX_TRY(ensure_asset_index(services, install));
  return install;
}

// Mods the manifest does not name go out of the mods folder; one that cannot be moved refuses.
std::expected<void, LaunchError> set_aside_unknown_mods(const LaunchServices& services, const fs::path& game_dir,
                                                        const records::ModpackManifest& manifest) {
  const auto quarantine = ORVEX_TRY_OR(
      quarantine_unknown_mods(game_dir, manifest, services.clock()),
      refuse_citing("Vérification du dossier mods impossible ({}) — lancement annulé par sécurité."));
  if (quarantine.moved > 0) {
    log::warn(log::kOrchestratorTarget, "{} mod(s) localement obsolète(s) déplacé(s) hors du dossier mods.",
              quarantine.moved);
  }
  if (!quarantine.failures.empty()) {
    return refuse(fmt::format("Fichier non reconnu impossible à écarter : {} — lancement annulé par sécurité.",
                              joined(quarantine.failures, ", ")));
  }
  return {};
}

// The game folder made and given the game's own files, its mods folder reconciled with the manifest.
std::expected<void, LaunchError> prepare_game_folder(const LaunchServices& services, const fs::path& game_dir,
                                                     const records::ModpackManifest& manifest) {
  ORVEX_TRY_OR(create_dir_recursive(game_dir),
               internal_with(fmt::format("Création game_dir: {}", text::lossy_path_text(game_dir))));
  if (auto options = apply_default_options(game_dir); !options) {
    log::warn(log::kOrchestratorTarget, "Impossible d'écrire options.txt: {}", options.error().outermost());
  }
  if (auto servers = ensure_default_server_entry(game_dir); !servers) {
    log::warn(log::kOrchestratorTarget, "Impossible d'écrire servers.dat: {}", servers.error().outermost());
  }
  return set_aside_unknown_mods(services, game_dir, manifest);
}

// The plan's natives extracted into its natives folder, which must then be there.
std::expected<void, LaunchError> extract_plan_natives(const CheckedInstall& install, const LaunchPlan& plan,
                                                      const LaunchPlatform& platform) {
  ORVEX_TRY_OR(extract_natives(install.record, install.install_dir, install.libraries_dir(), plan.natives_dir, platform),
               internal_with("Extraction des bibliothèques natives"));
  if (!metadata_readable(plan.natives_dir)) return refuse("Bibliothèques natives manquantes. Synchronisez le modpack.");
  return {};
}

// Every library of the class path, then of the module path, is there; the first missing refuses.
std::expected<void, LaunchError> check_libraries(const LaunchPlan& plan) {
  if (const auto* missing = first_missing(plan.class_path)) {
    return refuse(fmt::format("Bibliothèque manquante dans la classpath: {}", text::lossy_path_text(*missing)));
  }
  if (const auto* missing = first_missing(plan.module_path)) {
    return refuse(fmt::format("Bibliothèque manquante dans le module-path: {}", text::lossy_path_text(*missing)));
  }
  return {};
}

// The mod loader's plan over this launch's placeholders, its natives extracted and every library
// it names present.
std::expected<PlannedLaunch, LaunchError> plan_launch(const LaunchContext& context, const CheckedInstall& install,
                                                      const LaunchPlatform& platform) {
  const auto placeholders =
      build_placeholder_map(context.manifest, context.auth,
                            {install.game_dir, install.assets_root(), install.index_id, install.libraries_dir(),
                             install.version_natives_dir(), install.version_id});
  const auto profile = select_mod_loader(context.manifest);
  const LaunchPlanInput input{install.install_dir, context.manifest, install.record, placeholders, platform};
  auto plan = ORVEX_TRY_OR(profile->build(input),
                           internal_with(fmt::format("Construction du plan {} échouée", profile->name())));
  if (plan.needs_natives) ORVEX_TRY(extract_plan_natives(install, plan, platform));
  ORVEX_TRY(check_libraries(plan));
  return PlannedLaunch{std::move(plan), std::string(profile->name())};
}

// The command line made from the plan, the manifest, the profile and the request, and the game
// started with it.
std::expected<GameStarted, LaunchError> start_game(const LaunchServices& services, LaunchContext& context,
                                                   fs::path java, const CheckedInstall& install,
                                                   const PlannedLaunch& planned, const LaunchPlatform& platform) {
  auto line = build_game_command_line({
      .plan = planned.plan,
      .manifest = context.manifest,
      .profile = context.profile,
      .min_memory_mb = context.min_memory_mb,
      .max_memory_mb = context.max_memory_mb,
      .extra_jvm_args = context.extra_jvm_args,
      .jvm_optimized = context.jvm_optimized,
      .total_memory_mb = [] { return total_memory_mb(); },
      .path_list_separator = platform.path_list_separator,
  });

  GameProcessInput input{
      .java = std::move(java),
      .jvm_args = std::move(line.jvm_args),
      .main_class = std::move(line.main_class),
      .game_args = std::move(line.game_args),
      .game_dir = install.game_dir,
      .profile_name = planned.loader_name,
      .version_id = install.version_id,
  };
  return start_game_process(services, context, std::move(input));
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
  ORVEX_TRY(refuse_second_game(services));
  context.manifest = ORVEX_TRY(verified_manifest(context));
  fs::path java = ORVEX_TRY(checked_java(services, context));
  const CheckedInstall install = ORVEX_TRY(check_install(services, context, platform));
  ORVEX_TRY(prepare_game_folder(services, install.game_dir, context.manifest));
  const PlannedLaunch planned = ORVEX_TRY(plan_launch(context, install, platform));
  return start_game(services, context, std::move(java), install, planned, platform);
}

}  // namespace orvex::launch
