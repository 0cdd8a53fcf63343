// check_disk_space: the volume that holds a path, chosen over the process's mount table.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

#include "support/temp_dir.hpp"
#include "support/command_caller.hpp"
#include "app/utility/disk_space.hpp"

namespace orvex::utility {
namespace {

namespace fs = std::filesystem;

// Free bytes = 1000 × the mount's number below, so the answer names the mount that was chosen.
constexpr std::string_view mountinfo = R"(22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw
23 22 0:21 / /proc rw,nosuid,nodev,noexec shared:2 - proc proc rw
24 22 8:2 / /mnt/data rw shared:3 - xfs /dev/sdb1 rw
25 22 8:3 / /mnt/data2 rw shared:4 master:9 - btrfs /dev/sdc1 rw
26 24 8:4 / /mnt/data/nested rw - ext4 /dev/sdd1 rw
27 22 0:50 / /mnt/nas rw - nfs4 server:/export rw,vers=4.2
28 22 8:5 / /mnt/over rw - ext4 /dev/sde1 rw
29 28 0:51 / /mnt/over rw - cifs //srv/share rw
30 22 0:52 / /mnt/back rw - nfs srv:/x rw
31 30 8:7 / /mnt/back rw - ext4 /dev/sdf1 rw
32 22 8:8 / /media/My\040Disk rw - vfat /dev/sdg1 rw
this line is not a mount
33 22 0:60 / /run/user/1000 rw - tmpfs tmpfs rw
)";

TEST(DiskSpaceTest, VolumeOfAPathOverAMountTable) {
  const std::map<std::string, std::uint64_t> free_of = {
      {"/", 1000},         {"/mnt/data", 2000}, {"/mnt/data2", 3000},    {"/mnt/data/nested", 4000},
      {"/mnt/back", 7000}, {"/mnt/over", 5000}, {"/media/My Disk", 8000}, {"/run/user/1000", 9000},
  };
  std::vector<std::string> asked;
  FreeBytesQuery query = [&](const fs::path& mount) -> std::expected<std::uint64_t, std::string> {
    asked.push_back(mount.string());
    return free_of.at(mount.string());
  };
  struct Case {
    const char* path;
    std::string expected;  // free bytes, or the error
  };
  const Case cases[] = {
      {"/", "1000"},
      {"/home/player/games", "1000"},
      {"/mnt/dat", "1000"},
      {"/mnt/data", "2000"},
      {"/mnt/data/x/y", "2000"},
      {"/mnt/data2/x", "3000"},          // a longer name is not a sub-folder
      {"/mnt/data/nested/z", "4000"},    // the longest mount point wins
      {"/media/My Disk/games", "8000"},  // escaped space in the table
      {"/run/user/1000/x", "9000"},
      {"/mnt/back/x", "7000"},  // a local volume mounted over a share: the later entry is visible
      {"/mnt/over/x", "Aucune information disque trouvee pour /mnt/over/x"},  // and the other way round
      {"/mnt/nas/file", "Aucune information disque trouvee pour /mnt/nas/file"},
      {"/proc/1", "Aucune information disque trouvee pour /proc/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto answer = free_bytes_on_volume(c.path, mountinfo, query);
    EXPECT_EQ(answer ? std::to_string(*answer) : answer.error(), c.expected);
  }
  EXPECT_EQ(free_bytes_on_volume("/x", "", query).error(), "Aucune information disque trouvee pour /x");
  // The free bytes asked of the chosen mount only, once per answer.
  EXPECT_EQ(asked.size(), 10u);
}

TEST(DiskSpaceTest, MountTableParsing) {
  auto entries = parse_mountinfo(mountinfo);
  ASSERT_EQ(entries.size(), 12u);
  EXPECT_EQ(entries[3].mount_point, "/mnt/data2");
  EXPECT_EQ(entries[3].fs_type, "btrfs");
  EXPECT_EQ(entries[10].mount_point, "/media/My Disk");
  for (const char* type : {"ext4", "xfs", "btrfs", "vfat", "exfat", "ntfs3", "fuseblk", "tmpfs", "overlay", "zfs"}) {
    EXPECT_TRUE(is_local_volume_type(type)) << type;
  }
  for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p", "proc", "sysfs", "cgroup2", "autofs"}) {
    EXPECT_FALSE(is_local_volume_type(type)) << type;
  }
}

TEST(DiskSpaceTest, RealCall) {
  test::TempDir tmp;
  auto app = std::make_shared<commands::AppHandle>();
  const std::string missing = (tmp / "not/yet/there").string();
  const std::string answer = test::call_command_text(app, "check_disk_space", fmt::format(R"({{"request":{{"path":"{}"}}}})", missing));
  ASSERT_FALSE(answer.starts_with("error:")) << answer;
  EXPECT_GT(std::stoull(answer), 0u);
  EXPECT_TRUE(check_disk_space("relative/not/there").has_value());
  EXPECT_EQ(check_disk_space("/proc/version").error(), "Aucune information disque trouvee pour /proc/version");
  // Cut at its NUL the path would be /proc/self, a link to this process's folder.
  EXPECT_EQ(check_disk_space(std::string("/proc/self\0/x", 13)).error(), "Aucune information disque trouvee pour /proc");
}

}  // namespace
}  // namespace orvex::utility
