// Parallel hashing: how jobs are cut into chunks and threads, which failure wins, what progress sees.
#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <list>
#include <mutex>
#include <set>
#include <thread>
#include <stdexcept>

#include "sync/verify/hash_files_parallel.hpp"
#include "support/install_fixture.hpp"
#include "sync/verify/verify_installation.hpp"

namespace orvex::verify {
namespace {

using Strings = std::vector<std::string>;

// The worker count is the smaller of jobs and processors, capped at eight, and an unknown
// processor count gives one worker. The chunk size is jobs divided by workers, rounded up. So 17
// jobs on 32 processors give 8 workers and chunks of 3, and no jobs give 0 and 0 rather than a
// division by zero.
TEST(HashFilesParallel, WorkersAndChunkSizes) {
  struct Case {
    std::size_t jobs;
    std::optional<std::size_t> processors;
    std::size_t workers, chunk_size;
  };
  const Case cases[] = {
      {9, 8, 8, 2},  {3, 16, 3, 1},  {8, 8, 8, 1},          {17, 32, 8, 3},
      {100, 4, 4, 25}, {5, std::nullopt, 1, 5}, {1, 1, 1, 1}, {0, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jobs << " jobs, " << (c.processors ? *c.processors : 0) << " processors");
    EXPECT_EQ(hash_worker_count(c.jobs, c.processors), c.workers);
    EXPECT_EQ(hash_chunk_size(c.jobs, c.processors), c.chunk_size);
  }
}

// The threads a whole verification starts, seen from inside each one.
TEST(HashFilesParallel, OneThreadPerChunkDuringAVerification) {
  struct Case {
    std::size_t files;
    std::size_t processors;
    // Expected job count of each chunk, in chunk order. Rounding up can leave fewer chunks than
    // workers: 20 files on 8 processors make chunks of 3, so six full ones and a last one of 2,
    // seven threads in all.
    std::vector<std::size_t> chunk_jobs;
  };
  const Case cases[] = {
      {9, 8, {2, 2, 2, 2, 1}},
      {3, 16, {1, 1, 1}},
      {20, 8, {3, 3, 3, 3, 3, 3, 2}},
      {4, 1, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.files << " files on " << c.processors);
    test::InstallFixture fx;
    for (std::size_t i = 0; i < c.files; ++i) fx.add("f" + std::to_string(i), std::string(i + 1, 'x'));

    std::mutex mutex;
    // The spare slots let a few chunks past the expected ones be recorded without at() throwing
    // inside a worker.
    std::vector<std::size_t> seen(c.chunk_jobs.size() + 4, 0);
    std::set<std::thread::id> threads;
    VerifyEnvironment environment{.processors = std::optional<std::size_t>(c.processors)};
    // The hook runs on the worker threads, several at a time, so the lock guards both the vector
    // and the set.
    environment.hooks.on_chunk_start = [&](std::size_t chunk, std::size_t jobs) {
      std::lock_guard lock(mutex);
      seen.at(chunk) = jobs;
      threads.insert(std::this_thread::get_id());
    };
    auto result = verify_installation(fx.manifest(), fx.root(), "x", false, {}, environment);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(result->valid);
    // This drops the spare slots before the comparison, so a surplus chunk does not show there.
    // The count of thread ids is the check for that.
    seen.resize(c.chunk_jobs.size());
    EXPECT_EQ(seen, c.chunk_jobs);
    EXPECT_EQ(threads.size(), c.chunk_jobs.size());
    // The calling thread hashes nothing itself, not even when there is a single chunk, as with 4
    // files on 1 processor.
    EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  }
}

// Fixture that turns a string of kinds into files on disk and the jobs that hash them. Each rel is
// the kind's letter followed by its position, so "gbg" gives "g0", "b1" and "g2", and the expected
// results can be written out by hand.
class HashJobs : public ::testing::Test {
 protected:
  // 'g': good file, 'b': wrong digest, 'd': a folder, 'm': absent, 'p': its thread throws on start.
  std::vector<HashJob> jobs_of(std::string_view kinds) {
    std::vector<HashJob> jobs;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const std::string_view rel = kept(std::string(1, kinds[i]) + std::to_string(i));
      // Digest and size are both taken from the text of the rel, so a file matches exactly when it
      // contains its own name. A 'b' file is therefore longer than its job says: "not b1" has 6
      // bytes, the job announces 2.
      HashJob job{rel, fx.root() / rel, kept(fx.sha256_of(rel)), rel.size()};
      switch (kinds[i]) {
        // On disk a 'p' file is a good one. Its fault comes from the start hook in
        // FirstFailureInChunkOrderWins, which looks at the first letter of the rel.
        case 'g': case 'p': fx.write(rel, rel); break;
        case 'b': fx.write(rel, "not " + std::string(rel)); break;
        case 'd': std::filesystem::create_directories(job.absolute); break;
        case 'm': fx.make_root(); break;
      }
      jobs.push_back(std::move(job));
    }
    return jobs;
  }
  // Jobs view their path and digest: the texts stay here for the test's length.
  std::string_view kept(std::string text) { return kept_.emplace_back(std::move(text)); }
  // All cases of one test share this folder. The leading letter keeps the kinds apart, so an 'm'
  // rel stays absent and a 'd' rel stays a folder whatever earlier cases wrote.
  test::InstallFixture fx;

 private:
  // A list, because adding to it never moves the texts already there. In a vector, growth would
  // move short strings and leave the views in earlier jobs dangling.
  std::list<std::string> kept_;
};

// The result is the failure of the lowest-numbered failing chunk, not of the one that failed first
// in time. Without a failure it is the mismatching rels in job order, however the chunks finish.
TEST_F(HashJobs, FirstFailureInChunkOrderWins) {
  struct Case {
    const char* kinds;
    std::size_t chunk_size;
    std::expected<Strings, std::string> expected;
  };
  const std::string is_dir = "Is a directory (os error 21)";
  const std::string absent = "No such file or directory (os error 2)";
  // A worker's exception reaches the caller as this fixed text. The "worker fault" message thrown
  // below is not passed on.
  const std::string panic = "Panic pendant le hachage parallèle de vérification.";
  // A failure also discards the mismatches found elsewhere: "bbbbbbbbm" in chunks of 2 has four
  // chunks of mismatches, and the fifth, holding only "m8", decides the result.
  const std::vector<Case> cases = {
      {"gbggbb", 2, Strings{"b1", "b4", "b5"}},
      {"bgbgb", 1, Strings{"b0", "b2", "b4"}},
      {"ggdgmg", 2, std::unexpected(is_dir)},
      {"ggmgdg", 2, std::unexpected(absent)},
      {"gmdggg", 3, std::unexpected(absent)},  // a chunk stops at its first error
      {"ggggpd", 2, std::unexpected(panic)},
      {"gdggpg", 2, std::unexpected(is_dir)},
      {"bbbbbbbbm", 2, std::unexpected(absent)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds);
    const std::vector<HashJob> jobs = jobs_of(c.kinds);
    // Rounded up, so 9 jobs in chunks of 2 count as 5. This must equal the number of chunks really
    // started: one too many and chunk 0 would wait on the latch forever.
    const std::size_t chunks = (jobs.size() + c.chunk_size - 1) / c.chunk_size;
    // The first chunk holds back until every other one has started, so a later chunk's failure is
    // always known first.
    std::latch others_started(static_cast<std::ptrdiff_t>(chunks - 1));
    HashThreadHooks hooks{[&](std::size_t chunk, std::size_t) {
      if (chunk == 0) {
        others_started.wait();
      } else {
        others_started.count_down();
      }
      // The scan comes after the latch step, so a chunk that is about to throw has already counted
      // down and cannot leave chunk 0 waiting. The upper bound is clipped because the last chunk
      // may be short.
      for (std::size_t i = chunk * c.chunk_size; i < std::min(jobs.size(), (chunk + 1) * c.chunk_size); ++i) {
        if (jobs[i].rel.front() == 'p') throw std::runtime_error("worker fault");
      }
    }};
    std::atomic<std::uint64_t> counter{0};
    auto result = hash_files_parallel(jobs, c.chunk_size, counter, 0, {}, hooks);
    EXPECT_EQ(result, c.expected);
  }
}

// The digest is compared as plain text with lower-case hexadecimal, with no trimming and no case
// folding. Any difference, even an empty expected digest, is reported as a mismatching file and
// not as an error.
TEST_F(HashJobs, DigestsCompareByteForByte) {
  struct Case {
    const char* name;
    std::function<std::string(std::string)> expected_text;
    bool differs;
  };
  const std::vector<Case> cases = {
      {"lower-case hexadecimal", [](std::string s) { return s; }, false},
      {"upper-case hexadecimal",
       [](std::string s) {
         // The cast to unsigned char is needed because toupper is undefined for negative values,
         // which a plain char may hold.
         for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
         return s;
       },
       true},
      {"trailing space", [](std::string s) { return s + " "; }, true},
      {"leading space", [](std::string s) { return " " + s; }, true},
      {"truncated", [](std::string s) { return s.substr(0, 63); }, true},
      {"empty", [](std::string) { return std::string(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HashJob> jobs = jobs_of("g");
    // The job only views its digest, so the altered text has to be stored in the fixture before it
    // is assigned.
    jobs[0].expected_sha256 = kept(c.expected_text(std::string(jobs[0].expected_sha256)));
    std::atomic<std::uint64_t> counter{0};
    auto result = hash_chunk_worker(jobs, counter);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, c.differs ? Strings{"g0"} : Strings{});
    // The bytes read are counted whether or not the digest matches.
    EXPECT_EQ(counter.load(), 2u);  // "g0" is two bytes long
  }
}

// Each report is the smaller of counter and total, paired with the total. A counter of 1000
// against a total of 10 is reported as 10 of 10, and a total of 0 gives 0 of 0.
TEST_F(HashJobs, ProgressSeesTheCounterCappedAtTheTotal) {
  struct Case {
    std::uint64_t counter_at_start;
    std::uint64_t total;
    std::pair<std::uint64_t, std::uint64_t> first_call;
  };
  const Case cases[] = {
      {0, 10, {0, 10}},
      {3, 10, {3, 10}},
      {10, 10, {10, 10}},
      {1000, 10, {10, 10}},  // the files grew after their sizes were taken
      {5, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.counter_at_start << " of " << c.total);
    const std::vector<HashJob> jobs = jobs_of("gggg");
    // Workers wait for the first report, so at least one poll happens before any byte is counted.
    std::latch reported(1);
    HashThreadHooks hooks{[&](std::size_t, std::size_t) { reported.wait(); }};
    // There is no lock here, so the test relies on progress calls not overlapping. The vector is
    // read only after hashing has returned.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    VerifyProgress progress = [&](std::uint64_t done, std::uint64_t total) {
      // Only the first call may count down: taking a latch below zero is undefined behaviour.
      if (calls.empty()) reported.count_down();
      calls.emplace_back(done, total);
    };
    std::atomic<std::uint64_t> counter{c.counter_at_start};
    auto result = hash_files_parallel(jobs, 2, counter, c.total, progress, hooks);
    ASSERT_TRUE(result.has_value()) << result.error();
    ASSERT_FALSE(calls.empty());
    // Only the first report has a fixed value, since the workers are still held. Later ones depend
    // on timing, so they are checked against bounds alone.
    EXPECT_EQ(calls.front(), c.first_call);
    for (auto [done, total] : calls) {
      EXPECT_LE(done, c.total);
      EXPECT_EQ(total, c.total);
    }
    // The cap applies to the reports and not to the counter: starting at 1000, four files of two
    // bytes leave it at 1008 although the total is 10.
    EXPECT_EQ(counter.load(), c.counter_at_start + 4 * 2);
  }
}

// With chunks of 3, "b1" and "b3" fall in different chunks, so this also checks that the
// mismatches of both are joined in order.
TEST_F(HashJobs, WithoutProgressTheCallerOnlyJoins) {
  const std::vector<HashJob> jobs = jobs_of("gbgb");
  std::atomic<std::uint64_t> counter{0};
  auto result = hash_files_parallel(jobs, 3, counter, 8, {});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, (Strings{"b1", "b3"}));
  // The counter follows the bytes actually read, 16 here, and not the 8 passed as the total.
  EXPECT_EQ(counter.load(), 2 + 6 + 2 + 6u);  // "g0", "not b1", "g2", "not b3"
}

}  // namespace
}  // namespace orvex::verify
