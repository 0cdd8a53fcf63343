/*
 * Tests that a registry hands out one shared store per file name, flushes them together and
 * refuses names that could lead out of its folder. The fixture's stores write through a counting
 * writer, so a test can tell a real write from a flush with nothing to do. The folder comes from a
 * callback, whose failure surfaces when a store is opened.
 */
#include "app/store/store_registry.hpp"

#include <gtest/gtest.h>

#include "app/store/counting_writer.hpp"
#include "app/store/store_name.hpp"
#include "support/temp_dir.hpp"

namespace orvex::store {
namespace {

using namespace std::chrono_literals;

class StoreRegistryTest : public ::testing::Test {
 protected:
  orvex::test::TempDir dir_;
  test::CountingWriter writes_;
  // Must stay the last member: the callback uses dir_ and the writer uses writes_, so both have to
  // outlive the stores. The "data" folder is deliberately not made here.
  StoreRegistry stores_{[this] { return std::expected<std::filesystem::path, std::string>(dir_ / "data"); },
                        StoreConfig{.auto_save_delay = std::chrono::hours(1), .writer = writes_.writer()}};
};

TEST_F(StoreRegistryTest, OneInstancePerFile) {
  // Looking up a store does not open it, so there is nothing to find before the first open.
  EXPECT_EQ(stores_.find(kPageStoreFile), nullptr);
  auto first = stores_.open(kPageStoreFile);
  auto again = stores_.open(kPageStoreFile);
  auto other = stores_.open("other.json");
  ASSERT_TRUE(first && again && other);
  EXPECT_EQ(first->get(), again->get());
  EXPECT_NE(first->get(), other->get());
  EXPECT_EQ(stores_.find(kPageStoreFile), *first);
  EXPECT_EQ((*first)->path(), dir_ / "data" / "orvex-ulmar-launcher.json");
}

TEST_F(StoreRegistryTest, FlushAllWritesEveryPendingChangeAndCreatesTheFolder) {
  auto page = stores_.open(kPageStoreFile);
  auto other = stores_.open("other.json");
  ASSERT_TRUE(page && other);
  (*page)->set("a", 1);
  (*other)->set("b", 2);
  ASSERT_TRUE(stores_.flush_all());
  EXPECT_EQ(writes_.count(), 2u);
  EXPECT_EQ(test::names_in(dir_ / "data"), (std::vector<std::string>{"orvex-ulmar-launcher.json", "other.json"}));
  // The first flush made one write per store, 2 in all; with nothing pending the second adds none
  // and the count stays 2.
  ASSERT_TRUE(stores_.flush_all());
  EXPECT_EQ(writes_.count(), 2u);
}

TEST(StoreRegistryFolderTest, AnUnavailableFolderIsTheOpeningsError) {
  StoreRegistry stores([] { return std::expected<std::filesystem::path, std::string>(std::unexpected("no HOME")); });
  auto store = stores.open(kPageStoreFile);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), "app_data_dir unavailable: no HOME");
}

struct NameCase {
  std::string name;
  bool accepted;
};

TEST(StoreNameTest, OnlyBareFileNamesAreAccepted) {
  // "..json" passes because only the exact names "." and ".." are special. The last name needs its
  // explicit length: without it the string would end at the zero byte and test "a" instead.
  const std::vector<NameCase> cases = {
      {"orvex-ulmar-launcher.json", true},
      {"other.json", true},
      {"..json", true},
      {"../x", false},
      {"..", false},
      {".", false},
      {"", false},
      {"a/b", false},
      {"/etc/passwd", false},
      {"x/", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
  };
  orvex::test::TempDir dir;
  StoreRegistry stores([&] { return std::expected<std::filesystem::path, std::string>(dir / "data"); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = check_store_name(c.name);
    EXPECT_EQ(checked.has_value(), c.accepted);
    auto opened = stores.open(c.name);
    EXPECT_EQ(opened.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(checked.error().starts_with("store path refused: ")) << checked.error();
      // Opening must refuse with the very error of the name check.
      EXPECT_EQ(opened.error(), checked.error());
    }
  }
  EXPECT_EQ(check_store_name("../x").error(),
            "store path refused: \"../x\" (only a file name inside the application data folder is allowed)");
  // Nothing was made outside the folder (nor inside: openings write nothing).
  EXPECT_EQ(test::names_in(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvex::store
