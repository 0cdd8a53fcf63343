// The Linux update artifact: a .tar.gz whose top folder holds the executable `orvex-ulmar-launcher`.
// Only that entry is taken; every other entry is passed over.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvex::update {

inline constexpr std::string_view kLauncherExecutableName = "orvex-ulmar-launcher";

// Why the executable could not be had from the archive.
struct ArchiveFailure {
  enum class Kind {
    invalid,      // missing, doubled, too large, or the archive unreadable
    unwritable,   // the new file could not be created or written
  };
  Kind kind;
  std::string text;
};

// Whether a tar path is `<top>/orvex-ulmar-launcher` (a leading "./" allowed).
bool is_launcher_entry_path(std::string_view path);

// Streams the one launcher entry of `archive` into `target` (created, never replaced, with `mode`),
// then flushes the file and its folder. The entry may hold at most `cap` bytes, and the whole archive
// may unpack to little more, so that a small download cannot unpack without end. A failure
// removes `target` again.
std::expected<void, ArchiveFailure> extract_launcher_executable(const std::filesystem::path& archive,
                                                                const std::filesystem::path& target, mode_t mode,
                                                                std::uint64_t cap);

}  // namespace orvex::update
