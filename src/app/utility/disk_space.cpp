#include "app/utility/disk_space.hpp"

#include <sys/statvfs.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"
#include "base/text/split.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::utility {

namespace fs = std::filesystem;

namespace {

// mountinfo writes space, tab, newline and "\" in names as "\ooo".
std::string decode_octal_escapes(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.size() == 3 && std::all_of(digits.begin(), digits.end(), text::is_ascii_octal_digit)) {
        out.push_back(static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> entries;
  for (const std::string_view line : text::split(text, '\n')) {
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    const auto fields = text::split(line, ' ', text::EmptyParts::drop);
    if (fields.size() < 7) continue;
    auto separator = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
    if (separator == fields.end() || std::next(separator) == fields.end()) continue;
    entries.push_back({decode_octal_escapes(fields[4]), std::string(*std::next(separator))});
  }
  return entries;
}

bool is_local_volume_type(std::string_view fs_type) {
  static constexpr std::array<std::string_view, 13> local = {"ext2",  "ext3",  "ext4",    "xfs",   "btrfs",
                                                             "f2fs",  "vfat",  "exfat",   "ntfs3", "fuseblk",
                                                             "tmpfs", "overlay", "zfs"};
  return std::find(local.begin(), local.end(), fs_type) != local.end();
}

std::expected<std::uint64_t, std::string> statvfs_free_bytes(const fs::path& mount_point) {
  struct statvfs stats {};
  if (::statvfs(mount_point.c_str(), &stats) != 0) return std::unexpected(platform::os_error_text(errno));
  return static_cast<std::uint64_t>(stats.f_bfree) * static_cast<std::uint64_t>(stats.f_frsize);
}

std::expected<std::uint64_t, std::string> free_bytes_on_volume(const fs::path& resolved, std::string_view mountinfo,
                                                               const FreeBytesQuery& free_bytes) {
  // A mount point listed again is an over-mount: the later entry is the one visible there.
  std::vector<MountEntry> visible;
  for (MountEntry& entry : parse_mountinfo(mountinfo)) {
    auto same = std::find_if(visible.begin(), visible.end(),
                             [&](const MountEntry& seen) { return seen.mount_point == entry.mount_point; });
    if (same != visible.end()) visible.erase(same);
    visible.push_back(std::move(entry));
  }
  // The path lives on the file system of its longest containing mount point; when that is not a
  // local volume (a network share, /proc), there is no disk to report, even if "/" is local.
  const MountEntry* holder = nullptr;
  for (const MountEntry& entry : visible) {
    if (!paths::lies_under(resolved, fs::path(entry.mount_point))) continue;
    if (holder == nullptr || entry.mount_point.size() > holder->mount_point.size()) holder = &entry;
  }
  if (holder == nullptr || !is_local_volume_type(holder->fs_type)) {
    return std::unexpected(fmt::format("Aucune information disque trouvee pour {}", text::lossy_path_text(resolved)));
  }
  return free_bytes(fs::path(holder->mount_point));
}

std::expected<std::uint64_t, std::string> check_disk_space(std::string_view path) {
  std::error_code ec;
  fs::path requested{std::string(path)};
  if (requested.is_relative()) {
    const fs::path current = fs::current_path(ec);
    if (ec) return std::unexpected(platform::os_error_text(ec));
    requested = current / requested;
  }
  std::optional<fs::path> existing;
  // Only the volume matters here: a dangling link counts as missing and its folder is measured, and
  // so does a path holding a NUL, which names nothing (the system would read it cut short).
  if (!text::holds_nul(requested.native()) && fs::exists(requested, ec)) {
    existing = requested;
  } else {
    existing = paths::nearest_existing_ancestor(requested);
  }
  fs::path resolved;
  if (existing) {
    resolved = fs::canonical(*existing, ec);
    if (ec) return std::unexpected(platform::os_error_text(ec));
  } else {
    resolved = fs::current_path(ec);
    if (ec) return std::unexpected(platform::os_error_text(ec));
  }

  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  if (!in) return std::unexpected(platform::os_error_text(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return free_bytes_on_volume(resolved, text.str(), statvfs_free_bytes);
}

}  // namespace orvex::utility
