#include "base/hashing/file_sha256.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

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

// Small files read by batches give every answer, error text and count that hashing them one by one
// gives, whatever the batch holds: files at and past the batch's size limit, a file that is not as
// long as the caller last saw it (shorter, longer, or past the room of its slot), a missing file and
// a folder. Twice over, so that the second batch finds its slots free again.
TEST(FileSha256Test, BatchesAnswerAsOneByOne) {
  test::TempDir dir;
  dir.make_dir("folder");
  struct Case {
    const char* name;
    std::size_t content;  // bytes of content; npos: nothing written
    std::uint64_t seen;   // the length the caller gives
  };
  constexpr std::size_t kNone = std::string::npos;
  const Case cases[] = {
      {"empty", 0, 0},
      {"small", 3, 3},
      {"under-limit", kHashBatchFileMax - 1, kHashBatchFileMax - 1},
      {"at-limit", kHashBatchFileMax, kHashBatchFileMax},
      {"large", 2 * kInstallHashBlock + 1, 2 * kInstallHashBlock + 1},
      {"grew", 300, 200},
      {"shrank", 100, 200},
      {"grew-past-slot", kHashBatchFileMax + 5, 10},
      {"missing", kNone, 5},
      {"folder", kNone, 0},
      {"second-small", 40, 40},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    if (c.content != kNone) {
      std::string content(c.content, '\0');
      for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + (i * 7 + c.content) % 26);
      dir.write_file(c.name, content);
    }
    paths.push_back((dir / c.name).string());
  }
  std::vector<std::expected<std::string, std::string>> alone;
  std::atomic<std::uint64_t> alone_count{0};
  for (const std::string& path : paths) alone.push_back(file_sha256_hex(path, &alone_count));
  ASSERT_EQ(alone[9].error(), "Is a directory (os error 21)");

  for (const Batching batching : {Batching::on, Batching::off}) {
    SCOPED_TRACE(batching == Batching::on ? "batching" : "one by one");
    FileHasher hasher(kInstallHashBlock, batching);
    if (batching == Batching::on && !hasher.batching()) {
      std::cout << "[   NOTE   ] this kernel gives no io_uring: the batches were read one by one\n";
    }
    for (int round = 0; round < 2; ++round) {
      std::atomic<std::uint64_t> count{0};
      for (std::size_t first = 0; first < std::size(cases); first += kHashBatchFiles) {
        const std::size_t n = std::min(kHashBatchFiles, std::size(cases) - first);
        std::vector<BatchFile> files;
        for (std::size_t i = first; i < first + n; ++i) files.push_back({paths[i].c_str(), cases[i].seen});
        std::vector<std::expected<std::string, std::string>> answers(n);
        hasher.hash_hex_batch(files, answers, &count);
        for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(answers[k], alone[first + k]) << cases[first + k].name;
      }
      EXPECT_EQ(count.load(), alone_count.load());
    }
  }
}

}  // namespace
}  // namespace orvex::hashing
