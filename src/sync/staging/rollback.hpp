// Undoing an apply that could not finish: the files already moved into place are taken back, last
// first, so that the install is the one from before the apply.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace orvex::staging {

// `applied` lists the rel of every file moved into place, in order. A replaced file gets its previous
// version back from `backup_dir`; a file that was new is deleted. Never fails: it goes as far as it
// can, and whatever it cannot restore stays in `backup_dir`.
void rollback_transaction(const std::filesystem::path& install_root, const std::filesystem::path& backup_dir,
                          std::span<const std::string> applied);

}  // namespace orvex::staging
