/*
 * Tests how the install root is found in the settings, first on parsed JSON alone and then through
 * a store registry. The registry tests show where the answer comes from: the file while the store
 * is not open, and the open store's memory afterwards, saved or not.
 */
#include "app/store/install_root.hpp"

#include <gtest/gtest.h>

#include "base/json/parse.hpp"
#include "app/store/store_name.hpp"
#include "support/temp_dir.hpp"

namespace orvex::store {
namespace {

TEST(InstallRootTest, ReadsOnlyTheTextMemberOfGeneralInSettings) {
  struct Case {
    const char* settings;
    std::optional<std::string> root;
  };
  // An empty text is still an answer, distinct from no answer; a wrong type, a wrong case or a
  // wrong level gives nullopt.
  const std::vector<Case> cases = {
      {R"({"general":{"installRoot":"/games/orvex"}})", "/games/orvex"},
      {R"({"general":{"installRoot":"  /games  "}})", "  /games  "},  // trimming is the reader's
      {R"({"general":{"installRoot":""}})", ""},
      {R"({"general":{"installRoot":null}})", std::nullopt},
      {R"({"general":{"installRoot":7}})", std::nullopt},
      {R"({"general":{"installroot":"/x"}})", std::nullopt},
      {R"({"general":"/x"})", std::nullopt},
      {R"({"installRoot":"/x"})", std::nullopt},
      {R"(["general"])", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    auto settings = json::parse(c.settings);
    ASSERT_TRUE(settings);
    EXPECT_EQ(install_root_of_settings(*settings), c.root);
  }
}

class PersistedInstallRootTest : public ::testing::Test {
 protected:
  orvex::test::TempDir dir_;
  // Declared after dir_, which its folder callback reads, so it is destroyed first. The one-hour
  // delay keeps the automatic save from running during a test.
  StoreRegistry stores_{[this] { return std::expected<std::filesystem::path, std::string>(dir_.path()); },
                        StoreConfig{.auto_save_delay = std::chrono::hours(1)}};
};

TEST_F(PersistedInstallRootTest, AChangeCountsFromMemoryBeforeItIsSaved) {
  dir_.write_file("orvex-ulmar-launcher.json", R"({"settings":{"general":{"installRoot":"/old"}}})");
  EXPECT_EQ(persisted_install_root(stores_), "/old");  // from the file: the store is not open yet

  auto store = stores_.open(kPageStoreFile);
  ASSERT_TRUE(store);
  (*store)->set("settings", *json::parse(R"({"general":{"installRoot":"/new"}})"));
  EXPECT_EQ(persisted_install_root(stores_), "/new");
  EXPECT_NE(dir_.read_file("orvex-ulmar-launcher.json").find("/old"), std::string::npos) << "not saved yet";

  // The removal counts at once as well: the file still says "/old", yet the answer is nothing and
  // does not fall back to it.
  EXPECT_TRUE((*store)->remove("settings"));
  EXPECT_EQ(persisted_install_root(stores_), std::nullopt);
}

TEST_F(PersistedInstallRootTest, NothingWhenTheFileIsMissingOrCorrupt) {
  EXPECT_EQ(persisted_install_root(stores_), std::nullopt);
  // Three braces are opened and one is closed, so the text does not parse even though the root can
  // be read in it.
  dir_.write_file("orvex-ulmar-launcher.json", R"({"settings":{"general":{"installRoot":"/x"})");
  EXPECT_EQ(persisted_install_root(stores_), std::nullopt);
}

}  // namespace
}  // namespace orvex::store
