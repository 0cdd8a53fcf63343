// Folder operations whose effect must survive a power cut: a rename is only durable once the
// folders holding the old and the new name are flushed, and a new folder once its parent is.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace orvex::staging {

// Folders whose new entries are not flushed yet. Flushing is left until something that must survive
// a power cut depends on them: a previous version about to be moved into them. Until then a crash
// loses at most folders that held nothing worth keeping.
class PendingDirectorySyncs {
 public:
  void add(const std::filesystem::path& dir);
  // Flushes every folder noted, outermost first, and forgets them; the first failure's text.
  std::expected<void, std::string> flush();
  bool empty() const { return dirs_.empty(); }

 private:
  std::vector<std::filesystem::path> dirs_;
};

// Creates `dir` and its missing parents; each folder made is appended to `created` (when given),
// outermost first. The parent of each folder made is flushed at once, or noted in `pending` when
// given, to be flushed once it matters.
std::expected<void, std::string> create_directories_durably(const std::filesystem::path& dir,
                                                            std::vector<std::filesystem::path>* created = nullptr,
                                                            PendingDirectorySyncs* pending = nullptr);

// Renames `from` to `to` (replacing a file there) without following links; the error is the
// operating system's text.
std::expected<void, std::string> rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace orvex::staging
