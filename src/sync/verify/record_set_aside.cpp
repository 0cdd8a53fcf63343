/*
 * Reads the install record and moves it away only when it is present but unreadable.
 */
#include "sync/verify/record_set_aside.hpp"

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/set_aside.hpp"
#include "base/text/path_text.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/stale_phase.hpp"

namespace orvex::verify {

std::expected<std::optional<std::filesystem::path>, std::string> set_aside_unreadable_record(
    const std::filesystem::path& install_root, const platform::Clock& clock) {
  const std::optional<RecordRead> record = read_record_if_present(install_root);
  // Two layers: an empty optional means there is no record, a false inner result one that did not
  // read. Only the second goes on.
  if (!record || *record) return std::nullopt;
  const std::filesystem::path record_file = local_install_record_path(install_root);
  // A failed move returns here, before the warning, so the log does not claim a move that did not
  // happen.
  std::filesystem::path aside = ORVEX_TRY(platform::set_aside(record_file, clock));
  log::warn(log::kCommandsTarget,
            "Enregistrement d'installation illisible ({}: {}), mis de côté sous {}: chaque fichier est vérifié par "
            "son empreinte.",
            text::lossy_path_text(record_file), record->error(), text::lossy_path_text(aside));
  return aside;
}

}  // namespace orvex::verify
