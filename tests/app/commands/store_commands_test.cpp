/*
 * Drives the store commands through a command table with JSON arguments and checks answers, error
 * texts and the file on disk. The fixture chains a temp folder, a registry that writes through a
 * counting writer, the commands over that registry and the table holding them. A test first loads
 * the page's file to get a numeric id, then passes that id to the other commands. Changes stay in
 * memory until a save, which the write count and the file's content confirm.
 */
#include "app/store/store_commands.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/commands/command_table.hpp"
#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "app/store/counting_writer.hpp"
#include "support/command_caller.hpp"
#include "support/temp_dir.hpp"

namespace orvex::store {
namespace {

// Text that does not parse fails the test but still yields a JSON null, so the caller can go on.
json::Value args(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(json::Value());
}

class StoreCommandsTest : public ::testing::Test {
 protected:
  // Through the table, as the page's calls reach it; every store command answers at once.
  std::expected<json::Value, std::string> call(std::string_view command, std::string_view arguments) {
    // `may_be_unknown` lets a command absent from the table come back as an ordinary error, which
    // the `execute` row below relies on.
    return orvex::test::call_command(app_, std::string(command), args(arguments),
                              {.table = &table_, .at_once = true, .may_be_unknown = true});
  }

  // Expects the plain numeric form of the answer. On anything else it records a failure and
  // returns 0, which the commands refuse as an id.
  std::uint64_t load() {
    auto rid = call("load", R"({"path":"orvex-ulmar-launcher.json","autoSave":100,"defaults":{}})");
    EXPECT_TRUE(rid && rid->if_u64()) << (rid ? "" : rid.error());
    return rid && rid->if_u64() ? *rid->if_u64() : 0;
  }

  // The order of these members matters: each is built from ones above it, and they are destroyed
  // in reverse, so the registry goes before the folder and writer it uses.
  orvex::test::TempDir dir_;
  // This is just a path; the folder is not created here, which lets a test check that refused
  // calls leave it absent.
  std::filesystem::path data_ = dir_ / "data";
  test::CountingWriter writes_;
  // With the registry's delay at an hour, a timed write should not fall within a test, and the
  // counter then reflects explicit saves.
  StoreRegistry stores_{[this] { return std::expected<std::filesystem::path, std::string>(data_); },
                        StoreConfig{.auto_save_delay = std::chrono::hours(1), .writer = writes_.writer()}};
  StoreCommands commands_{stores_};
  // The lambda runs at once, filling the table while the fixture is being built. `commands_` must
  // already exist by then.
  commands::CommandTable table_ = [this] {
    commands::CommandTable table;
    commands::add_store_commands(table, commands_);
    return table;
  }();
  std::shared_ptr<const commands::AppHandle> app_ = std::make_shared<commands::AppHandle>();
};

TEST_F(StoreCommandsTest, ThePagesCallsInTheirShapes) {
  // Before any load there is no instance to name, and `get_store` answers null instead of opening
  // the file.
  EXPECT_EQ(call("get_store", R"({"path":"orvex-ulmar-launcher.json"})"), json::Value());
  const auto rid = load();
  EXPECT_EQ(load(), rid) << "one instance per file, one id";
  EXPECT_EQ(call("get_store", R"({"path":"orvex-ulmar-launcher.json"})"), json::Value(rid));

  // This is the shared start of the arguments. With id 1, the first `get` below sends
  // `{"rid":1,"key":"auth"}`.
  const std::string r = fmt::format(R"("rid":{})", rid);
  // The answer to `get` is a pair: the value, then whether the key exists.
  EXPECT_EQ(call("get", "{" + r + R"(,"key":"auth"})"), args("[null,false]"));
  EXPECT_EQ(call("set", "{" + r + R"(,"key":"auth","value":{"mode":"none"}})"), json::Value());
  EXPECT_EQ(call("set", "{" + r + R"(,"key":"nothing","value":null})"), json::Value());
  EXPECT_EQ(call("get", "{" + r + R"(,"key":"auth"})"), args(R"([{"mode":"none"},true])"));
  // A key holding null exists: the page tells it from a missing one.
  EXPECT_EQ(call("get", "{" + r + R"(,"key":"nothing"})"), args("[null,true]"));
  EXPECT_EQ(call("has", "{" + r + R"(,"key":"auth"})"), json::Value(true));
  EXPECT_EQ(call("keys", "{" + r + "}"), args(R"(["auth","nothing"])"));
  // Delete reports whether there was something to remove, so the same call made twice answers
  // true, then false.
  EXPECT_EQ(call("delete", "{" + r + R"(,"key":"nothing"})"), json::Value(true));
  EXPECT_EQ(call("delete", "{" + r + R"(,"key":"nothing"})"), json::Value(false));
  EXPECT_EQ(call("has", "{" + r + R"(,"key":"nothing"})"), json::Value(false));

  // Two sets and a delete have happened by now, and none of them has touched the disk.
  EXPECT_EQ(writes_.count(), 0u);
  EXPECT_EQ(call("save", "{" + r + "}"), json::Value());
  EXPECT_EQ(writes_.count(), 1u);
  // Comparing parsed values leaves the file's layout out of this check. The deleted key must not
  // have reached the file.
  EXPECT_EQ(json::parse(orvex::test::read_whole_file(data_ / "orvex-ulmar-launcher.json")),
            args(R"({"auth":{"mode":"none"}})"));
}

TEST_F(StoreCommandsTest, LoadOpensOnlyThePagesOwnFile) {
  struct Case {
    const char* path;
    const char* error_start;
  };
  // The file name alone is accepted: even the right name under `sub/` is refused.
  // `install-metadata.json` is well formed as a path and so gets a different text, saying that it
  // is closed to the page.
  const std::vector<Case> cases = {
      {"../x", "store path refused: \"../x\""},
      {"../../etc/passwd", "store path refused: "},
      {"/etc/passwd", "store path refused: "},
      {"sub/orvex-ulmar-launcher.json", "store path refused: "},
      {"", "store path refused: \"\""},
      {".", "store path refused: "},
      {"install-metadata.json", "store file install-metadata.json is not open to the page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // `get_store` must refuse the same paths as `load`, or it would be a way around the check.
    for (const char* command : {"load", "get_store"}) {
      auto answer = call(command, fmt::format(R"({{"path":"{}"}})", c.path));
      ASSERT_FALSE(answer);
      EXPECT_TRUE(answer.error().starts_with(c.error_start)) << answer.error();
    }
  }
  // A refusal must come before any disk work: neither the data folder nor anything beside it may
  // appear.
  EXPECT_FALSE(std::filesystem::exists(data_));
  EXPECT_EQ(test::names_in(dir_.path()), std::vector<std::string>{});
}

TEST_F(StoreCommandsTest, ArgumentsAreCheckedBeforeAnythingRuns) {
  // A valid id is needed so that the rows about `key` and `value` get past the check on `rid`.
  const auto rid = load();
  struct Case {
    const char* command;
    std::string arguments;
    std::string error;
  };
  // Arguments of JSON null are treated like an object without keys. Ids 99 and 0 have the right
  // type but were not handed out, so the error comes from the lookup. `clear` is known but
  // refused, whereas `execute` is not in the table at all.
  const std::vector<Case> cases = {
      {"load", "{}", "invalid args `path` for command `load`: command load missing required key path"},
      {"load", R"({"path":7})", "invalid args `path` for command `load`: invalid type: integer `7`, expected a string"},
      {"get", R"({"key":"auth"})", "invalid args `rid` for command `get`: command get missing required key rid"},
      {"get", R"({"rid":"1","key":"auth"})",
       "invalid args `rid` for command `get`: invalid type: string \"1\", expected u32"},
      {"get", fmt::format(R"({{"rid":{}}})", rid),
       "invalid args `key` for command `get`: command get missing required key key"},
      {"set", fmt::format(R"({{"rid":{},"key":"auth"}})", rid),
       "invalid args `value` for command `set`: command set missing required key value"},
      {"has", R"({"rid":99,"key":"auth"})", "resource id 99 is invalid"},
      {"keys", R"({"rid":0})", "resource id 0 is invalid"},
      {"save", "null", "invalid args `rid` for command `save`: command save missing required key rid"},
      {"clear", fmt::format(R"({{"rid":{}}})", rid), "store command clear is not available"},
      {"execute", "{}", "not in the table"},
  };
  for (const auto& c : cases) {
    // The inner parentheses make a std::string first; two plain `const char*` values cannot be
    // added.
    SCOPED_TRACE(c.command + (" " + c.arguments));
    auto answer = call(c.command, c.arguments);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
  }
  // The rejected `set` used a real id, so an empty key list shows that it stored nothing.
  EXPECT_EQ(stores_.find(kPageStoreFile)->keys(), std::vector<std::string>{});
}

// The page learns once that its file could not be read and was begun anew; its bytes stay beside it.
TEST_F(StoreCommandsTest, ADamagedFileIsSetAsideAndTheFirstLoadSaysSo) {
  // The JSON breaks off inside an array, so it cannot be parsed.
  const std::string corrupt = "{\"settings\": [1, 2,";
  dir_.write_file("data/orvex-ulmar-launcher.json", corrupt);

  auto loaded = call("load", R"({"path":"orvex-ulmar-launcher.json"})");
  ASSERT_TRUE(loaded) << loaded.error();
  // This load answers an object with the id and a reset flag instead of the bare number, which is
  // why the test does not use the `load()` helper here.
  EXPECT_EQ(*loaded, args(R"({"rid":1,"reset":true})"));
  EXPECT_EQ(load(), 1u) << "said once: the next load answers the id alone";
  // Nothing is salvaged from the damaged text: `settings` counts as missing, and the store starts
  // empty.
  EXPECT_EQ(call("get", R"({"rid":1,"key":"settings"})"), args("[null,false]"));
  EXPECT_EQ(call("set", R"({"rid":1,"key":"auth","value":{"mode":"none"}})"), json::Value());
  EXPECT_EQ(call("save", R"({"rid":1})"), json::Value());

  const std::vector<std::string> names = test::names_in(data_);
  // One file is the new store and the other the one set aside. The plain name is a prefix of the
  // longer one, so it comes first in sorted order.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "orvex-ulmar-launcher.json");
  EXPECT_TRUE(names[1].starts_with("orvex-ulmar-launcher.json.unreadable-")) << names[1];
  // The old content must survive the later save under the original name.
  EXPECT_EQ(orvex::test::read_whole_file(data_ / names[1]), corrupt);
  // Here the exact text counts: two-space indentation and no newline at the end.
  EXPECT_EQ(orvex::test::read_whole_file(data_ / names[0]), "{\n  \"auth\": {\n    \"mode\": \"none\"\n  }\n}");
}

}  // namespace
}  // namespace orvex::store
