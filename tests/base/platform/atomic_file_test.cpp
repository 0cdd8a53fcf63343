// The one atomic file writer: the bytes and the exact mode, the fixed temporary some files need,
// the step before the rename, and which step failed, with no temporary left behind.
#include "base/platform/atomic_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/umask_for.hpp"

namespace orvex::platform {
namespace {

namespace fs = std::filesystem;
using test::UmaskFor;

// Directory iteration has no fixed order, so the names are sorted to make lists comparable.
std::vector<std::string> entries_of(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t permission_bits(const fs::path& file) {
  // lstat looks at the entry itself and not at a link's target. The mask 07777 keeps the set-id
  // and sticky bits, so a stray one would show too.
  struct stat st {};
  EXPECT_EQ(::lstat(file.c_str(), &st), 0) << file;
  return st.st_mode & 07777;
}

TEST(AtomicFile, WholeBytesWithTheExactModeAndNothingBeside) {
  test::TempDir dir;
  const fs::path file = dir / "state.json";
  {
    // With umask 0 nothing is removed from a requested mode, so 0600 has to come from the writer
    // itself.
    const UmaskFor loose(0);
    ASSERT_TRUE(write_file_atomically(file, "a longer first content", {.mode = 0600}));
    EXPECT_EQ(permission_bits(file), 0600u);
  }
  {
    // This umask would cut 0644 down to 0600 at creation, so the full mode shows that the writer
    // does not leave it to the umask. The shorter content also shows that no tail of the longer
    // one remains.
    const UmaskFor strict(077);
    ASSERT_TRUE(write_file_atomically(file, "short"));
    EXPECT_EQ(permission_bits(file), 0644u) << "the default mode, whatever the umask";
  }
  EXPECT_EQ(dir.read_file("state.json"), "short");
  // The explicit length keeps both NUL bytes; the content is written by size and not up to the
  // first NUL.
  ASSERT_TRUE(write_file_atomically(file, std::string_view("\0x\0", 3)));
  EXPECT_EQ(dir.read_file("state.json"), std::string("\0x\0", 3));
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"state.json"});

  // More than one missing level is created, not just the direct parent.
  ASSERT_TRUE(write_file_atomically(dir / "new/deeper/file", "x", {.create_parent = true}));
  EXPECT_EQ(dir.read_file("new/deeper/file"), "x");
}

TEST(AtomicFile, FixedTemporaryReplacesALeftoverAndNeverFollowsALink) {
  test::TempDir dir;
  const fs::path file = dir / "lock.json";
  const fs::path temporary = dir / "lock.json.tmp";
  // A leftover at the fixed name must neither block the write nor end up in the new content.
  dir.write_file("lock.json.tmp", "half of an earlier write");
  ASSERT_TRUE(write_file_atomically(file, "first", {.temporary = temporary}));
  EXPECT_EQ(dir.read_file("lock.json"), "first");
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{"lock.json"});

  // A link planted at the temporary's name is removed, not written through.
  const fs::path elsewhere = dir.write_file("elsewhere", "untouched");
  fs::create_symlink(elsewhere, temporary);
  ASSERT_TRUE(write_file_atomically(file, "second", {.temporary = temporary}));
  EXPECT_EQ(dir.read_file("lock.json"), "second");
  EXPECT_EQ(dir.read_file("elsewhere"), "untouched");
  // symlink_status does not follow links, so a link left at this name would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

TEST(AtomicFile, BeforeRenameSeesTheCompleteTemporaryWhileTheOldFileStands) {
  test::TempDir dir;
  const fs::path file = dir.write_file("key", "old");
  fs::path seen;
  std::string seen_content;
  std::string seen_at_name;
  mode_t seen_mode = 0;
  AtomicWriteOptions options{.mode = 0600, .temporary = dir / "key.tmp"};
  // The callback only records what it sees and changes the mode; the checks follow once the write
  // has returned.
  options.before_rename = [&](const fs::path& temporary) {
    seen = temporary;
    seen_content = dir.read_file(temporary.filename());
    seen_at_name = dir.read_file("key");
    seen_mode = permission_bits(temporary);
    // Changes 0600 to 0400. The final mode shows that the writer does not set its own mode again
    // after this step.
    fs::permissions(temporary, fs::perms::owner_read);  // an access rule of its own
  };
  ASSERT_TRUE(write_file_atomically(file, "new", std::move(options)));
  EXPECT_EQ(seen, dir / "key.tmp");
  EXPECT_EQ(seen_content, "new");
  EXPECT_EQ(seen_at_name, "old");
  EXPECT_EQ(seen_mode, 0600u);
  EXPECT_EQ(permission_bits(file), 0400u) << "the rule stays on the renamed file";
  EXPECT_EQ(dir.read_file("key"), "new");

  // Our own temporary names are passed too.
  fs::path own;
  AtomicWriteOptions plain;
  plain.before_rename = [&](const fs::path& temporary) { own = temporary; };
  ASSERT_TRUE(write_file_atomically(dir / "other", "x", std::move(plain)));
  // Without a fixed name the temporary still lies beside the target, because a rename is atomic
  // only within one file system.
  EXPECT_EQ(own.parent_path(), dir.path());
  EXPECT_TRUE(own.filename().string().starts_with("other.tmp-")) << own;
}

TEST(AtomicFile, AFailureNamesItsStepAndLeavesTheOldFileAndNoTemporary) {
  struct Case {
    const char* name;
    AtomicWriteStep step;
  };
  // Each case blocks one step: folders cannot be made below a plain file, a missing parent stops
  // the creation of the temporary, and a file cannot be renamed over a folder.
  const Case cases[] = {
      {"parent under a file", AtomicWriteStep::create_parent},
      {"parent missing, not to be made", AtomicWriteStep::write},
      {"fixed temporary taken by a folder", AtomicWriteStep::write},
      {"file is a folder", AtomicWriteStep::rename},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    fs::path file = dir / "f";
    AtomicWriteOptions options;
    const std::string_view name = c.name;
    if (name == "parent under a file") {
      dir.write_file("plain", "x");
      file = dir / "plain/sub/f";
      options.create_parent = true;
    } else if (name == "parent missing, not to be made") {
      file = dir / "missing/f";
    } else if (name == "fixed temporary taken by a folder") {
      dir.write_file("f", "old");
      // The file inside keeps the folder from being removed like an ordinary leftover, so the
      // temporary cannot be created.
      dir.write_file("f.tmp/inside", "x");
      options.temporary = dir / "f.tmp";
    } else {
      dir.write_file("f/inside", "x");
    }
    // Taken after the preparation, so any difference at the end is something the two writes left
    // behind.
    const auto before = entries_of(dir.path());
    // Both forms of the writer meet the same obstacle and must report the same text; only the
    // second also names the step.
    const auto text_only = write_file_atomically(file, "new", options);
    const auto written = write_file_atomically_by_step(file, "new", options);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().step, c.step);
    EXPECT_NE(written.error().text.find(" (os error "), std::string::npos) << written.error().text;
    ASSERT_FALSE(text_only);
    EXPECT_EQ(text_only.error(), written.error().text);
    EXPECT_EQ(entries_of(dir.path()), before);
    // Applies to the case with the blocked temporary, where an old file exists and must keep its
    // content.
    if (fs::is_regular_file(dir / "f")) EXPECT_EQ(dir.read_file("f"), "old");
  }
}

}  // namespace
}  // namespace orvex::platform
