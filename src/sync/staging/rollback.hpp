// Undoing an apply that could not finish: the files already moved into place are taken back, last
// first, so that the install is the one from before the apply.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "sync/manifest/manifest_sections.hpp"

namespace orvex::staging {

// `applied` lists the rel of every file moved into place, in order. A replaced file gets its previous
// version back from `backup_dir`; a file that was new is deleted. Never fails: it goes as far as it
// can, and whatever it cannot restore stays in `backup_dir`.
void rollback_transaction(const std::filesystem::path& install_root, const std::filesystem::path& backup_dir,
                          std::span<const std::string> applied);

// The same for an apply that moved the first `applied` planned files into place, in plan order:
// their rels are read from the plan, not kept by the apply.
void rollback_transaction(const std::filesystem::path& install_root, const std::filesystem::path& backup_dir,
                          std::span<const records::ManifestFile> planned, std::size_t applied);

}  // namespace orvex::staging
