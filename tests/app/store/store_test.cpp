#include "app/store/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/json/parse.hpp"
#include "app/store/counting_writer.hpp"
#include "support/temp_dir.hpp"

namespace orvex::store {
namespace {

using namespace std::chrono_literals;
using test::CountingWriter;
using test::names_in;

class StoreTest : public ::testing::Test {
 protected:
  std::unique_ptr<Store> open(std::chrono::milliseconds delay = 100ms) {
    auto store = Store::open(file_, StoreConfig{.auto_save_delay = delay, .writer = writes_.writer()});
    EXPECT_TRUE(store.has_value()) << store.error();
    return store ? std::move(*store) : nullptr;
  }

  json::Value on_disk() const {
    auto value = json::parse(orvex::test::read_whole_file(file_));
    EXPECT_TRUE(value.has_value());
    return value.value_or(json::Value());
  }

  unsigned mode_on_disk() const {
    struct stat info {};
    EXPECT_EQ(::stat(file_.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  orvex::test::TempDir dir_;
  std::filesystem::path file_ = dir_ / "orvex-ulmar-launcher.json";
  CountingWriter writes_;
};

TEST_F(StoreTest, ABurstOfChangesIsOneWriteADelayAfterTheLast) {
  using Clock = std::chrono::steady_clock;
  constexpr auto delay = 100ms;
  // A burst: each change is made before the deadline of the one before it, so the store owes one
  // write, a delay after the last. The test measures that this held (from the start of each change
  // to the end of the next); a stall of the test's own thread longer than the delay makes the burst
  // no burst, and it is made again on a fresh file, so no machine's speed changes the verdict.
  std::unique_ptr<Store> store;
  Clock::time_point last_began;
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 20) << "no burst of changes ever fitted within the delay";
    store = open(delay);
    bool burst = true;
    Clock::time_point began;
    for (int i = 0; i < 10; ++i) {
      const auto previous_began = began;
      began = Clock::now();
      store->set("n", json::Value(i));
      const auto ended = Clock::now();
      if (i > 0 && ended - previous_began >= delay) burst = false;
      std::this_thread::sleep_for(4ms);
    }
    if (burst) {
      last_began = began;
      break;
    }
    store.reset();
    std::filesystem::remove(file_);
    writes_.clear();
  }
  EXPECT_EQ(store->get("n"), json::Value(9));  // answered from memory at once

  const auto written_at = writes_.wait_for_writes(1);
  ASSERT_EQ(writes_.count(), 1u);
  // Never early: the delay counts from the last change, not the first.
  EXPECT_GE(written_at - last_began, delay);
  EXPECT_FALSE(store->dirty());
  EXPECT_EQ(on_disk(), json::Value(json::Object{{"n", json::Value(9)}}));
  EXPECT_EQ(mode_on_disk(), 0600u);

  // And nothing more comes of the burst: a later change is the barrier. Its write, a delay after it,
  // is the next one; a stray write of the burst would have come before it or be that one, too early.
  const auto m_began = Clock::now();
  store->set("m", json::Value(1));
  const auto next_at = writes_.wait_for_writes(2);
  ASSERT_EQ(writes_.count(), 2u);
  EXPECT_GE(next_at - m_began, delay);
  EXPECT_EQ(on_disk(), json::Value(json::Object{{"n", json::Value(9)}, {"m", json::Value(1)}}));
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"orvex-ulmar-launcher.json"});
}

TEST_F(StoreTest, APendingChangeIsWrittenByFlushAndAtDestruction) {
  // A delay that never ends within the test: only flush and destruction can write.
  auto store = open(std::chrono::hours(1));
  store->set("a", "first");
  ASSERT_TRUE(store->flush());
  EXPECT_EQ(writes_.count(), 1u);
  EXPECT_EQ(on_disk(), json::Value(json::Object{{"a", "first"}}));
  ASSERT_TRUE(store->flush());
  EXPECT_EQ(writes_.count(), 1u) << "nothing pending, nothing written";

  store->set("b", json::Value(json::Array{1, 2}));
  EXPECT_TRUE(store->remove("a"));
  EXPECT_FALSE(store->remove("missing"));
  store.reset();
  EXPECT_EQ(writes_.count(), 2u);
  EXPECT_EQ(on_disk(), json::Value(json::Object{{"b", json::Value(json::Array{1, 2})}}));
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"orvex-ulmar-launcher.json"});
}

TEST_F(StoreTest, AMissingFileIsEmptyAndStaysUnwrittenUntilAChange) {
  auto store = open();
  EXPECT_TRUE(store->keys().empty());
  EXPECT_FALSE(store->has("auth"));
  EXPECT_EQ(store->get("auth"), std::nullopt);
  store.reset();
  EXPECT_EQ(writes_.count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(file_));

  // save writes even without a change.
  store = open();
  ASSERT_TRUE(store->save());
  EXPECT_EQ(on_disk(), json::Value(json::Object{}));
}

TEST_F(StoreTest, TheFileIsReadBackWithItsKeys) {
  orvex::test::write_whole_file(file_, R"({"settings":{"general":{"installRoot":"/games"}},"auth":null})");
  auto store = open();
  EXPECT_EQ(store->keys(), (std::vector<std::string>{"auth", "settings"}));
  EXPECT_EQ(store->get("auth"), json::Value());
  EXPECT_TRUE(store->has("auth"));
}

TEST_F(StoreTest, TheFileIsPrivateWhateverTheUmaskAndTheModeItHadBefore) {
  orvex::test::write_whole_file(file_, "{}");
  ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
  const mode_t previous = ::umask(0);
  auto store = open();
  store->set("k", true);
  auto flushed = store->flush();
  ::umask(previous);
  ASSERT_TRUE(flushed) << flushed.error();
  EXPECT_EQ(mode_on_disk(), 0600u);
}

TEST_F(StoreTest, AFailedWriteLeavesNoTemporaryAndIsTriedAgain) {
  auto store = open(std::chrono::hours(1));
  store->set("k", "v");
  // A folder where the file must go: the rename fails.
  std::filesystem::create_directory(file_);
  auto flushed = store->flush();
  ASSERT_FALSE(flushed);
  EXPECT_NE(flushed.error().find("cannot write store file"), std::string::npos) << flushed.error();
  EXPECT_TRUE(store->dirty());
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"orvex-ulmar-launcher.json"});
  EXPECT_TRUE(std::filesystem::is_directory(file_));

  std::filesystem::remove(file_);
  ASSERT_TRUE(store->flush());
  EXPECT_EQ(on_disk(), json::Value(json::Object{{"k", "v"}}));
}

struct BadFile {
  const char* name;
  const char* content;  // nullptr: a folder stands where the file should be
  const char* error_part;
};

class StoreBadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(StoreBadFileTest, IsReportedAndNeverTakenForEmpty) {
  orvex::test::TempDir dir;
  const auto file = dir / "orvex-ulmar-launcher.json";
  if (GetParam().content != nullptr) {
    orvex::test::write_whole_file(file, GetParam().content);
  } else {
    std::filesystem::create_directory(file);
  }
  auto store = Store::open(file);
  ASSERT_FALSE(store.has_value());
  EXPECT_NE(store.error().find(GetParam().error_part), std::string::npos) << store.error();
  EXPECT_NE(store.error().find(file.string()), std::string::npos) << store.error();
}

INSTANTIATE_TEST_SUITE_P(Files, StoreBadFileTest,
                         ::testing::Values(BadFile{"truncated", R"({"auth":{"mode")",
                                                   "is not valid JSON: EOF while parsing"},
                                           BadFile{"empty", "", "is not valid JSON"},
                                           BadFile{"garbage", "\x01\x02 not json", "is not valid JSON"},
                                           BadFile{"trailing", "{} {}", "is not valid JSON: trailing characters"},
                                           BadFile{"array", "[1,2]", "does not hold a JSON object"},
                                           BadFile{"text", R"("settings")", "does not hold a JSON object"},
                                           BadFile{"folder", nullptr, "cannot read store file"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::store
