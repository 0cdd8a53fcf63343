// The pure rules of the extraction: the decompression budget, the budget's reader, hostile entry
// paths and temporary names.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "sync/bundle/bundle_temp_name.hpp"
#include "sync/bundle/capped_reader.hpp"
#include "sync/bundle/decompression_budget.hpp"
#include "sync/bundle/entry_path.hpp"
#include "base/archive/byte_reader.hpp"

namespace orvex::bundle {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMiB16 = 16777216;

// The budget is the planned sizes, plus 1024 bytes for each entry, plus 16 MiB, and each step
// stops at the 64-bit maximum instead of wrapping to a small number.
TEST(DecompressionBudget, SizesPlusFramingPlusSlackSaturating) {
  struct Case {
    const char* name;
    std::uint64_t sum;
    std::uint64_t entries;
    std::uint64_t budget;
  };
  // The large counts sit on both sides of a limit: 2^54 entries times 1024 is 2^64, which no
  // longer fits, while one entry fewer gives 2^64 - 1024, which fits until the slack is added. The
  // last two cases stand one byte past the maximum and exactly on it.
  const std::vector<Case> cases = {
      {"empty plan: the slack alone", 0, 0, kMiB16},
      {"two files", 300, 2, 300 + 2048 + kMiB16},
      {"a large count", 5, std::uint64_t{1} << 40, 5 + (std::uint64_t{1} << 50) + kMiB16},
      {"largest count whose framing fits: the slack saturates", 0, (std::uint64_t{1} << 54) - 1, kMax},
      {"framing past 64 bits", 0, std::uint64_t{1} << 54, kMax},
      {"sizes plus framing saturate", kMax - 1000, 1, kMax},
      {"only the slack overflows", kMax - kMiB16 - 1024 + 1, 1, kMax},
      {"exactly the maximum", kMax - kMiB16 - 1024, 1, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decompression_budget(c.sum, c.entries), c.budget) << c.name;
  }
}

TEST(DecompressionBudget, FromTheWantedMap) {
  // The size of "b" alone fills 64 bits, so adding "a" must saturate. Without "b" one entry is
  // left: 10 + 1024 + 16 MiB.
  WantedMap wanted{{"a", {10, "x"}}, {"b", {kMax, "y"}}};
  EXPECT_EQ(decompression_budget(wanted), kMax);
  wanted.erase("b");
  EXPECT_EQ(decompression_budget(wanted), 10 + 1024 + kMiB16);
}

// Hands out a fixed text, or fails with a text of its own.
class TextReader final : public archive::ByteReader {
 public:
  explicit TextReader(std::string text, std::string error = {}) : text_(std::move(text)), error_(std::move(error)) {}
  std::expected<std::size_t, std::string> read(std::span<std::byte> buffer) override {
    // The error comes only after the whole text has been handed out, and again on every later
    // read. Without an error text the reader gives 0 there, the normal end.
    if (pos_ == text_.size() && !error_.empty()) return std::unexpected(error_);
    const std::size_t n = std::min(buffer.size(), text_.size() - pos_);
    std::memcpy(buffer.data(), text_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  std::string error_;
  std::size_t pos_ = 0;
};

TEST(CappedReader, HandsOutTheBudgetThenFailsEvenAtTheStreamsEnd) {
  struct Case {
    const char* name;
    std::string stream;
    std::string inner_error;
    std::uint64_t budget;
    std::string delivered;  // everything read before the first failure or the end
    std::string failure;    // empty: the stream ended normally
  };
  const std::string spent(kBudgetSpentText);
  // A stream that ends exactly at the budget still fails, so a budget must be larger than the
  // stream for a normal end. An error of the inner reader that comes before the budget is spent
  // passes through word for word.
  const std::vector<Case> cases = {
      {"budget above the stream", "abcdef", "", 100, "abcdef", ""},
      {"budget below the stream", "abcdef", "", 4, "abcd", spent},
      {"stream ends exactly at the budget", "abcdef", "", 6, "abcdef", spent},
      {"no budget at all", "abcdef", "", 0, "", spent},
      {"the decoder's error unchanged", "ab", "gzip: incorrect header check", 100, "ab",
       "gzip: incorrect header check"},
  };
  for (const auto& c : cases) {
    TextReader inner(c.stream, c.inner_error);
    CappedReader capped(inner, c.budget);
    std::string delivered, failure;
    // Three bytes cannot take a budget of 4 or 6 in one read, so the count has to carry over from
    // read to read.
    std::array<std::byte, 3> buffer;
    for (;;) {
      auto n = capped.read(buffer);
      if (!n) {
        failure = n.error();
        break;
      }
      // Zero bytes mean the end of the stream, which leaves failure empty.
      if (*n == 0) break;
      delivered.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    EXPECT_EQ(delivered, c.delivered) << c.name;
    EXPECT_EQ(failure, c.failure) << c.name;
    // A caller that reads on after a failure must not get more data or a normal end.
    if (!c.failure.empty()) {
      EXPECT_FALSE(capped.read(buffer)) << c.name << ": the failure stays";
    }
  }
}

TEST(EntryPath, HostileAndOrdinaryPaths) {
  struct Case {
    std::string_view path;
    bool hostile;
  };
  // A path is hostile when a part between slashes is empty, "." or "..", or when it holds a
  // backslash or a NUL. Dots within a longer part are fine, as in "a..b" or "..x". The explicit
  // length of 3 keeps the NUL inside the view.
  const std::vector<Case> cases = {
      {"../x", true},
      {"/x", true},
      {"a//b", true},
      {"./a", true},
      {"a/", true},
      {"a\\b", true},
      {"", true},
      {"a/./b", true},
      {"a/../b", true},
      {"..", true},
      {".", true},
      {"a/..", true},
      {"\\x", true},
      {std::string_view("a\0b", 3), true},
      {"mods/a.jar", false},
      {"a..b", false},
      {"...", false},
      {".hidden", false},
      {"config/..x/y", false},
      {"é/ü.txt", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_hostile_entry_path(c.path), c.hostile) << '"' << c.path << '"';
}

// The temporary file lies in the destination's folder and takes its name plus ".bundletmp", or
// "entry.bundletmp" when there is no usable name.
TEST(BundleTempPath, BesideTheDestinationAndNeverOverAServedFile) {
  struct Case {
    const char* name;
    std::filesystem::path destination;
    std::string relative;
    std::set<std::string> served;
    std::filesystem::path temp;
  };
  // Served paths are relative to the staging folder. A taken name gets the suffix once more, and a
  // served file below it, as "d/a.bundletmp/x", takes it too. Of the two lookalikes, '-' sorts
  // before '/' and 'x' after it, so they stand on either side of where such a child would be in
  // the set.
  const std::vector<Case> cases = {
      {"plain", "/s/mods/a.jar", "mods/a.jar", {}, "/s/mods/a.jar.bundletmp"},
      {"no file name", "/s/mods/", "mods/", {}, "/s/mods/entry.bundletmp"},
      {"not UTF-8", "/s/\xff.bin", "\xff.bin", {}, "/s/entry.bundletmp"},
      {"a served file holds the name", "/s/a", "a", {"a.bundletmp"}, "/s/a.bundletmp.bundletmp"},
      {"a served folder holds the name", "/s/d/a", "d/a", {"d/a.bundletmp/x"}, "/s/d/a.bundletmp.bundletmp"},
      {"a neighbour's name only starts alike", "/s/a", "a", {"a.bundletmpx", "a.bundletmp-"}, "/s/a.bundletmp"},
      {"the same name in another folder", "/s/a", "a", {"d/a.bundletmp"}, "/s/a.bundletmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bundle_temp_path(c.destination, c.relative, c.served), c.temp) << c.name;
  }
}

}  // namespace
}  // namespace orvex::bundle
