// Folder operations whose effect must survive a power cut: a rename is only durable once the
// folders holding the old and the new name are flushed, and a new folder once its parent is.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace orvex::staging {

// Creates `dir` and its missing parents, flushing the parent of each folder it created; each folder
// made is appended to `created` (when given), outermost first.
std::expected<void, std::string> create_directories_durably(const std::filesystem::path& dir,
                                                            std::vector<std::filesystem::path>* created = nullptr);

// Renames `from` to `to` (replacing a file there) without following links; the error is the
// operating system's text.
std::expected<void, std::string> rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace orvex::staging
