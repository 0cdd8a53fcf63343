// check_disk_space: the free bytes of the volume that holds a path.
//
// The volume is the mount with the longest mount point that contains the path, as the process sees
// its mounts (/proc/self/mountinfo). Only local block and memory file systems count as volumes; a
// path on a network or pseudo file system has no disk information.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::utility {

struct MountEntry {
  std::string mount_point;  // octal escapes of mountinfo decoded
  std::string fs_type;      // "ext4", "fuse.sshfs", ...
};

// Every well-formed line of a mountinfo text, in order; malformed lines are skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// Local block and memory file systems: what the launcher treats as a fixed or removable drive.
bool is_local_volume_type(std::string_view fs_type);

// Free bytes of the file system mounted at a mount point, not limited by quota.
using FreeBytesQuery = std::function<std::expected<std::uint64_t, std::string>(const std::filesystem::path&)>;

// statvfs: f_bfree × f_frsize.
std::expected<std::uint64_t, std::string> statvfs_free_bytes(const std::filesystem::path& mount_point);

// The free bytes of the volume holding `resolved` (an absolute canonical path) among `mountinfo`.
std::expected<std::uint64_t, std::string> free_bytes_on_volume(const std::filesystem::path& resolved,
                                                               std::string_view mountinfo,
                                                               const FreeBytesQuery& free_bytes);

// The path as the page gives it: resolved through its nearest existing ancestor first.
std::expected<std::uint64_t, std::string> check_disk_space(std::string_view path);

}  // namespace orvex::utility
