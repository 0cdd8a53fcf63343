/*
 * Refuses a start when a jar listed in the manifest is missing, unreadable or different from its
 * SHA-256. verify_jar_integrity collects the jars that apply to the platform, then lets several
 * workers take them one by one through check_jar. The workers share two atomic indices, the next
 * jar to take and the lowest faulty one found so far, and each result goes into its jar's own
 * slot. The slots are read in manifest order afterwards, so the refusal reported does not depend
 * on which thread was faster.
 */
#include "game/launch/jar_integrity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <vector>

#include "base/hashing/file_sha256.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/runtime/parallel_chunks.hpp"
#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"
#include "game/launch/launch_text.hpp"
#include "sync/paths/path_text.hpp"

namespace orvex::launch {

namespace {

// A missing or empty platform list means the file applies to every platform.
bool applies_to(const records::ManifestFile& file, std::string_view platform_key) {
  if (!file.platforms || file.platforms->empty()) return true;
  return std::find(file.platforms->begin(), file.platforms->end(), platform_key) != file.platforms->end();
}

// What the sync refuses in a manifest path, and a drive.
bool is_unsafe(std::string_view path) {
  return !paths::is_safe_relative(path) || path.find(':') != std::string_view::npos;
}

// `file` points into the manifest, which must outlive the check. Refusal texts show that entry's
// path, not the normalized one.
struct JarCheck {
  const records::ManifestFile* file = nullptr;
  std::string path;  // "/" separated, case as written
  bool is_mod = false;
};

std::optional<std::string> check_jar(const JarCheck& jar, const std::filesystem::path& install_dir,
                                     const std::filesystem::path& game_dir, bool custom_game_dir) {
  const auto& shown = jar.file->path;
  const auto expected = text::trim_unicode_whitespace(jar.file->sha256);
  // An entry without a hash refuses the start instead of letting its jar through unchecked.
  if (expected.empty()) {
    return fmt::format("Manifest signé mais SHA-256 vide pour le jar « {} » — lancement refusé.", shown);
  }
  if (is_unsafe(jar.path)) return fmt::format("Chemin de jar non sûr dans le manifest: « {} » — lancement refusé.", shown);
  // Joined only after is_unsafe, since an absolute right-hand path would replace the base folder.
  // `mods/a.jar` is looked for in the game folder, a jar outside `mods/` in the install folder.
  const auto full = (jar.is_mod ? game_dir : install_dir) / jar.path;
  if (!metadata_readable(full)) {
    const auto ending = jar.is_mod && custom_game_dir
                            ? fmt::format(" (dossier de jeu personnalisé : {}). Réparez le modpack ou réinitialisez le "
                                          "dossier de jeu du profil.",
                                          text::lossy_path_text(game_dir))
                            : std::string(". Réparez le modpack avant de lancer.");
    return fmt::format("Jar manquant: « {} »{}", shown, ending);
  }
  auto digest = hashing::file_sha256(full);
  if (!digest) {
    const auto step = digest.error().step == hashing::FileHashError::Step::open ? "open" : "read";
    return fmt::format("Impossible de vérifier l'intégrité du jar « {} »: {}: {}", shown, step, digest.error().text);
  }
  if (!text::equals_ascii_ignore_case(*digest, expected)) {
    return fmt::format("Intégrité compromise: le jar « {} » ne correspond pas au manifest signé (attendu {}, obtenu {}). "
                       "Réparez le modpack avant de lancer.",
                       shown, expected, *digest);
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::size_t, std::string> verify_jar_integrity(const std::filesystem::path& install_dir,
                                                             const std::filesystem::path& game_dir,
                                                             const records::ModpackManifest& manifest,
                                                             const LaunchPlatform& platform, unsigned threads) {
  std::vector<JarCheck> jars;
  for (const auto& file : manifest.files) {
    auto path = paths::normalize_separators(file.path);
    // Lower case serves the tests only: `Mods/A.JAR` counts as a mod jar, but is opened under its
    // own spelling.
    const auto lower = text::ascii_lower(path);
    if (!lower.ends_with(".jar") || !applies_to(file, platform.platform_key)) continue;
    jars.push_back({&file, std::move(path), lower.starts_with("mods/")});
  }
  const bool custom_game_dir = !(install_dir == game_dir);

  // Every jar is checked on its own; the refusal reported is the first in manifest order, so jars
  // after a known fault need not be hashed.
  std::vector<std::optional<std::string>> refusals(jars.size());
  std::atomic<std::size_t> next{0};
  // The value jars.size() means no fault yet, so no index is skipped at first.
  std::atomic<std::size_t> first_fault{jars.size()};
  // With 8 threads and 3 jars this gives 3 workers; with no jar or 0 threads it still gives 1.
  const auto workers = std::max<std::size_t>(1, std::min<std::size_t>(threads, jars.size()));
  runtime::parallel_chunks(workers, [&](std::size_t) {
    for (auto i = next.fetch_add(1); i < jars.size(); i = next.fetch_add(1)) {
      // Only jars after the lowest known fault are skipped. If jar 5 fails first, jar 2 is still
      // checked and, if faulty too, becomes the one reported.
      if (i > first_fault.load()) continue;
      refusals[i] = check_jar(jars[i], install_dir, game_dir, custom_game_dir);
      if (refusals[i]) {
        auto seen = first_fault.load();
        // Lowers first_fault to i but never raises it. A failed exchange reloads `seen`: with i =
        // 2, a concurrent 4 is replaced on the next try, while a concurrent 1 ends the loop.
        while (i < seen && !first_fault.compare_exchange_weak(seen, i)) {
        }
      }
    }
  });
  for (auto& refusal : refusals) {
    if (refusal) return std::unexpected(std::move(*refusal));
  }
  if (!jars.empty()) {
    log::info(log::kOrchestratorTarget, "F-5: {} jar(s) re-vérifié(s) contre le manifest signé au lancement.",
              jars.size());
  }
  return jars.size();
}

}  // namespace orvex::launch
