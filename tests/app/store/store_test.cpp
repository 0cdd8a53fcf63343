#include "app/store/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/json/parse.hpp"
#include "app/store/counting_writer.hpp"
#include "support/log_capture.hpp"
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

// A file damaged at rest never reads again: it is set aside beside itself (a link moved itself,
// never followed), the store begins empty, says so once, and saves again.
struct DamagedFile {
  const char* name;
  std::function<void(const orvex::test::TempDir&, const std::filesystem::path& file)> plant;
  std::function<void(const orvex::test::TempDir&, const std::filesystem::path& aside)> check;
};

void plant_bytes(const std::filesystem::path& file, std::string_view bytes) { orvex::test::write_whole_file(file, bytes); }
void holds(const std::filesystem::path& aside, std::string_view bytes) { EXPECT_EQ(orvex::test::read_whole_file(aside), bytes); }

void PrintTo(const DamagedFile& damaged, std::ostream* out) { *out << damaged.name; }

class StoreDamagedFileTest : public ::testing::TestWithParam<DamagedFile> {};

TEST_P(StoreDamagedFileTest, IsSetAsideAndTheStoreBeginsEmptyAndSavesAgain) {
  orvex::test::TempDir dir;
  const auto file = dir / "orvex-ulmar-launcher.json";
  GetParam().plant(dir, file);
  {
    orvex::test::LogCapture capture;
    auto store = Store::open(file);
    ASSERT_TRUE(store) << store.error();
    EXPECT_TRUE((*store)->keys().empty());
    EXPECT_TRUE((*store)->take_began_anew());
    EXPECT_FALSE((*store)->take_began_anew()) << "said once";
    EXPECT_EQ(capture.messages_at(log::Level::Warn).size(), 1u);

    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().starts_with("orvex-ulmar-launcher.json.unreadable-")) copies.push_back(entry);
    }
    ASSERT_EQ(copies.size(), 1u);
    GetParam().check(dir, copies[0]);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));

    (*store)->set("settings", json::Object{{"general", json::Object{}}});
    ASSERT_TRUE((*store)->flush());
  }
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  auto again = Store::open(file);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)->keys(), std::vector<std::string>{"settings"});
  EXPECT_FALSE((*again)->take_began_anew());
  if (std::filesystem::exists(dir / "elsewhere.json")) {
    EXPECT_EQ(dir.read_file("elsewhere.json"), R"({"auth":{"mode":"none"}})") << "a link's target is never written";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoreDamagedFileTest,
    ::testing::Values(
        DamagedFile{"truncated", [](const auto&, const auto& f) { plant_bytes(f, R"({"auth":{"mode")"); },
                    [](const auto&, const auto& aside) { holds(aside, R"({"auth":{"mode")"); }},
        DamagedFile{"empty", [](const auto&, const auto& f) { plant_bytes(f, ""); },
                    [](const auto&, const auto& aside) { holds(aside, ""); }},
        DamagedFile{"random_bytes", [](const auto&, const auto& f) { plant_bytes(f, "\x01\x02\xff not json"); },
                    [](const auto&, const auto& aside) { holds(aside, "\x01\x02\xff not json"); }},
        DamagedFile{"trailing", [](const auto&, const auto& f) { plant_bytes(f, "{} {}"); },
                    [](const auto&, const auto& aside) { holds(aside, "{} {}"); }},
        DamagedFile{"array", [](const auto&, const auto& f) { plant_bytes(f, "[1,2]"); },
                    [](const auto&, const auto& aside) { holds(aside, "[1,2]"); }},
        DamagedFile{"folder",
                    [](const auto&, const auto& f) {
                      std::filesystem::create_directory(f);
                      plant_bytes(f / "inside", "kept");
                    },
                    [](const auto&, const auto& aside) { holds(aside / "inside", "kept"); }},
        // To a good store elsewhere: followed, it would be read, and the saves would go elsewhere.
        DamagedFile{"link",
                    [](const orvex::test::TempDir& dir, const auto& f) {
                      std::filesystem::create_symlink(dir.write_file("elsewhere.json", R"({"auth":{"mode":"none"}})"), f);
                    },
                    [](const orvex::test::TempDir& dir, const auto& aside) {
                      EXPECT_EQ(std::filesystem::read_symlink(aside), dir / "elsewhere.json");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex::store
