#include "base/hashing/file_sha256.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace orvex::hashing {
namespace {

TEST(FileSha256Test, DigestsAndCountsEveryBlock) {
  test::TempDir dir;
  struct Case {
    std::string content;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Across block boundaries: one byte past two whole blocks.
      {std::string(2 * kFileHashBlock + 1, 'a'), nullptr},
  };
  for (const Case& c : cases) {
    const auto file = dir.write_file("f", c.content);
    std::atomic<std::uint64_t> counter{5};
    auto digest = file_sha256_hex(file, &counter);
    ASSERT_TRUE(digest) << digest.error();
    EXPECT_EQ(digest->size(), 64u);
    if (c.digest) {
      EXPECT_EQ(*digest, c.digest);
    }
    EXPECT_EQ(counter.load(), 5 + c.content.size());
    EXPECT_EQ(file_sha256_hex(file).value(), *digest);
    // Any block size gives the same digest.
    for (std::size_t block : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
      EXPECT_EQ(file_sha256(file, {.block_size = block}).value(), *digest) << block;
    }
  }
}

TEST(FileSha256Test, FailuresAreTheSystemText) {
  test::TempDir dir;
  EXPECT_EQ(file_sha256_hex(dir / "missing").error(), "No such file or directory (os error 2)");
  dir.make_dir("folder");
  EXPECT_EQ(file_sha256_hex(dir / "folder").error(), "Is a directory (os error 21)");
  // A folder opens but cannot be read: the two steps are told apart.
  EXPECT_EQ(file_sha256(dir / "missing").error().step, FileHashError::Step::open);
  EXPECT_EQ(file_sha256(dir / "folder").error().step, FileHashError::Step::read);
}

}  // namespace
}  // namespace orvex::hashing
