// The hashing phase as a caller sees it: the total it announces, the calls that open and close it,
// and what a failure leaves out.
#include "sync/verify/hash_phase.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <list>

#include "support/install_fixture.hpp"

namespace orvex::verify {
namespace {

using ProgressCalls = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

TEST(HashPhase, AnnouncesTheJobSizesAndClosesOnlyWhenEveryFileWasRead) {
  struct Case {
    const char* name;
    std::function<std::vector<HashJob>(test::InstallFixture&)> jobs;
    std::expected<std::vector<std::string>, std::string> result;
    std::pair<std::uint64_t, std::uint64_t> first;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> last;  // none: every call is `first`
  };
  // Jobs view their path and digest: the texts stay here for the test's length.
  std::list<std::string> kept;
  // A job for `content` on disk, announced with `size` and expecting the digest of `listed`.
  const auto job = [&kept](test::InstallFixture& fx, std::string_view rel, std::string_view content,
                           std::uint64_t size, std::string_view listed) {
    fx.write(rel, content);
    return HashJob{rel, fx / rel, kept.emplace_back(fx.sha256_of(listed)), size};
  };
  const std::vector<Case> cases = {
      {"nothing to hash", [](auto&) { return std::vector<HashJob>{}; }, std::vector<std::string>{}, {0, 0},
       std::pair<std::uint64_t, std::uint64_t>{0, 0}},
      {"the total is the sum of the job sizes",
       [&](auto& fx) { return std::vector{job(fx, "a", "aaa", 3, "aaa"), job(fx, "b", "bbbbb", 5, "other")}; },
       std::vector<std::string>{"b"}, {0, 8}, std::pair<std::uint64_t, std::uint64_t>{8, 8}},
      {"a file that grew since the survey: the total stays the announced one",
       [&](auto& fx) { return std::vector{job(fx, "a", "grown to ten", 2, "aa")}; }, std::vector<std::string>{"a"},
       {0, 2}, std::pair<std::uint64_t, std::uint64_t>{2, 2}},
      {"a folder where a file was surveyed: no closing call",
       [&](auto& fx) {
         std::filesystem::create_directories(fx / "d");
         return std::vector{HashJob{"d", fx / "d", kept.emplace_back(fx.sha256_of("d")), 4}};
       },
       std::unexpected(std::string("Is a directory (os error 21)")), {0, 4}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::InstallFixture fx;
    const std::vector<HashJob> jobs = c.jobs(fx);
    ProgressCalls calls;
    auto result = hash_phase(jobs, 4, [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
    EXPECT_EQ(result, c.result);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), c.first);
    if (c.last) {
      ASSERT_GE(calls.size(), 2u);
      EXPECT_EQ(calls.back(), *c.last);
    } else {
      for (const auto& call : calls) EXPECT_EQ(call, c.first);
    }
    for (auto [done, total] : calls) {
      EXPECT_LE(done, total);
      EXPECT_EQ(total, c.first.second);
    }
  }
}

}  // namespace
}  // namespace orvex::verify
