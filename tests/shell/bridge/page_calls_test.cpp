// The page's calls through the one table, without a web view: the permission check before any
// entry, the platform entries over the shell's objects, the store under its plugin name, and the
// answers to granted names the table lacks.
#include "shell/bridge/page_calls.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/permissions/acl_check.hpp"
#include "app/permissions/platform_grants.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "shell/shell_fakes.hpp"
#include "support/command_caller.hpp"
#include "support/temp_dir.hpp"

namespace orvex::shell {
namespace {

// Sends page calls straight to route_page_call and compares each answer, turned into text, with an
// expected string. The fixture wires one context to a fake window that writes to a journal, a
// listener registry, a list of opened URLs and stores in a temporary folder, so a test can check
// both the answer and what the call did. The first test runs a table of calls in order against
// that shared state. The second compares the command table with the permission grants in both
// directions.
class PageCallsTest : public ::testing::Test {
 protected:
  // The answer as compact JSON, or "error:" + its text.
  std::string call(std::string command, std::string_view args, std::string window = "main") {
    orvex::test::AwaitedAnswer awaited;
    // Built before the next statement moves `command` away.
    const std::string what = "page call " + command;
    // Text that does not parse becomes a default json::Value instead of failing the test here.
    route_page_call(context_, commands::Invocation{std::move(command), json::parse(args).value_or(json::Value()),
                                                   std::move(window), awaited.responder()});
    const auto got = awaited.wait(std::chrono::seconds(30), what);
    // An entry that never responds gives "no answer" after 30 seconds, which fails the comparison
    // instead of hanging the test.
    return got ? orvex::test::answer_text(*got) : "no answer";
  }

  orvex::test::TempDir dir_;
  // With a delay of an hour, no timed save fires during a test. The folder is declared before the
  // stores, so it outlives them.
  store::StoreRegistry stores_{[this] { return platform::DataDir(dir_ / "data"); },
                               store::StoreConfig{.auto_save_delay = std::chrono::hours(1)}};
  store::StoreCommands store_{stores_};
  std::shared_ptr<testing::Journal> journal_ = std::make_shared<testing::Journal>();
  std::shared_ptr<testing::FakeWindow> window_ = std::make_shared<testing::FakeWindow>("main", journal_);
  EventListeners listeners_;
  std::vector<std::string> opened_;
  // Runs while the fixture is being built and hands out pointers to members, so it has to stay
  // below `store_`, `window_`, `listeners_` and `opened_`.
  PageCallContext context_ = [this] {
    PageCallContext context;
    context.app = std::make_shared<commands::AppHandle>();
    // Only "main" resolves to a window; any other label gives null.
    context.platform->window = [this](std::string_view label) -> std::shared_ptr<WindowHandle> {
      return label == "main" ? window_ : nullptr;
    };
    context.platform->listeners = &listeners_;
    context.platform->version = "2.0.10";
    // A refused URL returns before it is recorded, so `opened_` holds just what passed the prefix
    // check.
    context.platform->open_url = [this](std::string_view url) -> std::expected<void, std::string> {
      if (!url.starts_with("https://orvex.test/")) {
        return std::unexpected("URL not allowed to be opened: " + std::string(url));
      }
      opened_.emplace_back(url);
      return {};
    };
    // The entries get the same platform object the context keeps, so they work on the window,
    // listeners and URL opener set above.
    context.commands = page_commands(store_, context.platform);
    // download_modpack_parallel is in the table and granted to no window: the permission check
    // answers before its handler, which would refuse the missing `request` in its own words.
    return context;
  }();
};

TEST_F(PageCallsTest, EachCallIsCheckedThenAnsweredByItsEntry) {
  struct Case {
    const char* command;
    const char* args;
    std::string expected;
    const char* window = "main";
  };
  // Order matters, since the rows share one fixture: load answers 1, and set and get then pass
  // that as `rid`. The [1] that set stores under "k" is what get answers. A new store or listen
  // row placed earlier could shift these numbers.
  const Case cases[] = {
      {"is_auth_gated_build", "{}", "true"},
      {"is_auth_gated_build", "{}", "error:Command is_auth_gated_build not allowed by ACL", "other"},
      {"download_modpack_parallel", "{}", "error:Command download_modpack_parallel not allowed by ACL"},
      {"launch_minecraft", "{}",
       "error:invalid args `request` for command `launch_minecraft`: command launch_minecraft missing required key "
       "request"},
      {"no_such_command", "{}", "error:Command no_such_command not allowed by ACL"},
      // The window the page runs in, named or not; a label that is no text is not a name.
      {"plugin:window|minimize", R"({"label":"main"})", "null"},
      {"plugin:window|close", "{}", "null"},
      {"plugin:window|show", R"({"label":7})", "null"},
      {"plugin:window|start_dragging", R"({"label":"other"})",
       "error:plugin:window|start_dragging: window other is not the caller's"},
      {"plugin:window|hide", "{}", "error:command plugin:window|hide is not available in this launcher"},
      {"plugin:window|set_title", "{}", "error:Command plugin:window|set_title not allowed by ACL"},
      {"plugin:app|version", "{}", R"("2.0.10")"},
      {"plugin:app|name", "{}", "error:command plugin:app|name is not available in this launcher"},
      {"plugin:event|listen", R"({"event":"download_progress"})", "1"},
      {"plugin:event|listen", "{}",
       "error:invalid args `event` for command `plugin:event|listen`: command plugin:event|listen missing required "
       "key event"},
      {"plugin:event|emit", R"({"event":"x"})", "error:command plugin:event|emit is not available in this launcher"},
      {"plugin:shell|open", R"({"path":"https://orvex.test/aide"})", "null"},
      {"plugin:shell|open", R"({"path":"https://elsewhere.test/"})",
       "error:URL not allowed to be opened: https://elsewhere.test/"},
      // The store's entries keep their own names in argument errors.
      {"plugin:store|load", R"({"path":"orvex-ulmar-launcher.json"})", "1"},
      {"plugin:store|set", R"({"rid":1,"key":"k","value":[1]})", "null"},
      {"plugin:store|get", R"({"rid":1,"key":"k"})", "[[1],true]"},
      {"plugin:store|save", "null",
       "error:invalid args `rid` for command `save`: command save missing required key rid"},
      {"plugin:store|clear", R"({"rid":1})", "error:store command clear is not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args + " from " + c.window);
    // EXPECT lets later rows run after a mismatch, but a failed load also makes the rows using its
    // `rid` fail.
    EXPECT_EQ(call(c.command, c.args, c.window), c.expected);
  }
  // "main.hide" comes from the close row, because hide itself is answered with an error. The
  // refused start_dragging leaves no entry.
  EXPECT_EQ(journal_->entries(), (std::vector<std::string>{"main.minimize", "main.hide", "main.show"}));
  EXPECT_TRUE(listeners_.listened("download_progress"));
  // The id 1 is the one the first listen row was given; the listen row without an event registers
  // nothing.
  EXPECT_EQ(call("plugin:event|unlisten", R"({"eventId":1})"), "null");
  EXPECT_FALSE(listeners_.listened("download_progress"));
  EXPECT_EQ(opened_, std::vector<std::string>{"https://orvex.test/aide"});
}

// Walks the table against the permission check, then the store grants against the table, so
// neither can gain a name the other lacks.
TEST_F(PageCallsTest, EveryEntryIsGrantedAndEveryStoreGrantHasOne) {
  const commands::CommandTable table = page_commands(store_, context_.platform);
  // Save download_modpack_parallel, dispatched but granted to no window.
  for (const commands::Command& command : table.commands()) {
    if (command.name == "download_modpack_parallel") continue;
    EXPECT_TRUE(permissions::check_command_allowed("main", command.name)) << command.name;
  }
  // Only the store is held to this direction: other plugins have granted names without an entry,
  // such as plugin:window|hide and plugin:app|name, which the test above expects to be answered as
  // not available.
  for (const permissions::PluginGrant& grant : permissions::platform_grants()) {
    if (grant.plugin != "store") continue;
    for (std::string_view name : grant.commands) {
      // Grants hold the bare name, while the table is searched by the full one with its plugin.
      EXPECT_NE(table.find(permissions::platform_command_name("store", name)), nullptr) << name;
    }
  }
}

}  // namespace
}  // namespace orvex::shell
