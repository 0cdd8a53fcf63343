/*
 * Unpacks a gzip-compressed tar archive into a staging folder, keeping only planned files whose
 * size and SHA-256 match the plan. Bytes are pulled through a chain of readers, from file to gzip
 * to cap to tar. Each accepted entry is written under a temporary name, verified and only then
 * renamed into place. A bad entry is logged and skipped, while a broken stream ends the run with
 * what was served so far, so the outcome may be partial and the caller must look at
 * `served_paths`.
 */
#include "sync/bundle/extract_bundle.hpp"

#include <fmt/format.h>

#include <system_error>
#include <variant>

#include "base/platform/remove_quietly.hpp"
#include "sync/bundle/bundle_temp_name.hpp"
#include "sync/bundle/capped_reader.hpp"
#include "sync/bundle/decompression_budget.hpp"
#include "sync/bundle/entry_path.hpp"
#include "base/archive/file_reader.hpp"
#include "base/archive/gzip_reader.hpp"
#include "base/logging/targets.hpp"
#include "sync/bundle/write_entry_hashed.hpp"
#include "base/text/path_text.hpp"
#include "base/logging/log.hpp"
#include "sync/paths/path_guards.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::bundle {

namespace fs = std::filesystem;

namespace {

void discard(const fs::path& temp) { platform::remove_quietly(temp); }

// Writes, checks and puts one planned entry in place; false when it was thrown away (logged).
bool serve_entry(archive::TarReader& archive, const std::string& path, const WantedFile& want, const fs::path& destination,
                 const std::set<std::string>& served) {
  const fs::path temp = bundle_temp_path(destination, path, served);
  auto written = write_entry_hashed(archive.data(), temp, want.size);
  if (!written) {
    log::warn(log::kTransferTarget, "Bundle: lecture/écriture échouée pour {} — fichier jeté: {}", path, written.error());
    discard(temp);
    return false;
  }
  if (std::holds_alternative<SizeMismatch>(*written)) {
    log::warn(log::kTransferTarget, "Bundle: taille inattendue pour {} — fichier jeté (per-file reprendra).", path);
    discard(temp);
    return false;
  }
  // The size mismatch is ruled out above because std::get throws on the wrong alternative.
  // Checking the digest before the rename keeps unverified bytes from ever standing under the
  // final name.
  if (std::get<EntryDigest>(*written).sha256_hex != want.sha256) {
    log::warn(log::kTransferTarget, "Bundle: SHA-256 non conforme pour {} — fichier jeté (per-file reprendra).", path);
    discard(temp);
    return false;
  }
  std::error_code error;
  fs::rename(temp, destination, error);
  if (error) {
    log::warn(log::kTransferTarget, "Bundle: rename impossible pour {} — per-file reprendra: {}", path,
              platform::os_error_text(error));
    discard(temp);
    return false;
  }
  return true;
}

}  // namespace

BundleOutcome extract_bundle_entries(archive::TarReader& archive, const WantedMap& wanted, const fs::path& staging_dir,
                                     ProgressSender* progress) {
  BundleOutcome outcome;
  for (;;) {
    auto next = archive.next_entry();
    // The result has two layers: the outer one carries a stream error, the inner one is empty at
    // the end of the archive.
    if (!next) {
      log::warn(log::kTransferTarget, "Bundle: flux tar interrompu — fichiers déjà vérifiés conservés: {}", next.error());
      return outcome;
    }
    if (!*next) return outcome;
    const archive::TarEntry& entry = **next;

    // Skipped without a warning, as the parent folders of planned files are created below whether
    // or not the archive lists them.
    if (entry.type == archive::TarEntryType::Directory) continue;
    // Links are refused with the rest: one placed here could lead a later entry out of the staging
    // folder.
    if (entry.type != archive::TarEntryType::Regular) {
      log::warn(log::kTransferTarget, "Bundle: entrée non régulière rejetée (type {}): {}",
                archive::tar_entry_type_name(entry.type, entry.type_flag), text::lossy_utf8(entry.path));
      continue;
    }
    // Comes before the path is looked up or logged as it stands; the branch above runs earlier and
    // so logs a lossy form.
    if (!text::is_valid_utf8(entry.path)) {
      log::warn(log::kTransferTarget, "Bundle: entrée au chemin illisible rejetée.");
      continue;
    }
    const std::string& path = entry.path;
    if (is_hostile_entry_path(path)) {
      log::warn(log::kTransferTarget, "Bundle: chemin hostile rejeté: {}", path);
      continue;
    }
    // The expected size and digest come from the plan, not from the archive's own header.
    const auto want = wanted.find(path);
    if (want == wanted.end()) {
      log::warn(log::kTransferTarget, "Bundle: entrée hors manifeste rejetée: {}", path);
      continue;
    }
    auto destination = paths::transfer_safe_join(staging_dir, path);
    if (!destination) {
      log::warn(log::kTransferTarget, "Bundle: chemin rejeté ({}): {}", path, destination.error());
      continue;
    }
    std::error_code error;
    fs::create_directories(destination->parent_path(), error);
    // An existing folder is no error, but a file in its place is: once "a" is served as a file,
    // "a/b" is skipped here.
    if (error) {
      log::warn(log::kTransferTarget, "Bundle: dossier parent impossible pour {}: {}", path, platform::os_error_text(error));
      continue;
    }
    // If a repeat of a served path fails its checks, the first copy stays in place and stays
    // counted, since only the rename touches the destination.
    if (!serve_entry(archive, path, want->second, *destination, outcome.served_paths)) continue;

    // A path served twice was replaced, not added: its size counts once.
    if (outcome.served_paths.insert(path).second) {
      outcome.served_bytes = saturating_add(outcome.served_bytes, want->second.size);
    }
    // Sent for repeats too: two good copies of a 100-byte file give two messages but add 100 to
    // `served_bytes`. The result is dropped, so a failed send does not stop the extraction.
    if (progress) (void)progress->send(records::TransferProgress{path, want->second.size});
  }
}

BundleOutcome extract_bundle_blocking(const fs::path& archive, const fs::path& staging_dir, const WantedMap& wanted,
                                      std::optional<ProgressSender> progress) {
  auto file = archive::FileReader::open(archive);
  if (!file) {
    log::warn(log::kTransferTarget, "Bundle: réouverture de l'archive impossible: {}", file.error());
    return {};
  }
  archive::GzipReader gzip(*file);
  // Sits above gzip so that it counts decompressed bytes, tar headers and skipped entries
  // included. It keeps a pointer to `gzip`, which must therefore be declared first and outlive it.
  CappedReader capped(gzip, decompression_budget(wanted));
  archive::TarReader tar(capped);
  return extract_bundle_entries(tar, wanted, staging_dir, progress ? &*progress : nullptr);
}

}  // namespace orvex::bundle
