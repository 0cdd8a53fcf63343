// The dispatcher over the application's table: recognition, modes, argument errors, one answer.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/commands/dispatcher.hpp"
#include "base/runtime/thread_pool.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "app/permissions/app_commands.hpp"
#include "app/utility/utility_records.hpp"
#include "support/command_caller.hpp"
#include "support/temp_dir.hpp"

namespace orvex::commands {
namespace {

// Sends commands through invoke_handler and checks the single answer that reaches the responder,
// first over the application's own table and then over small tables built inside the tests. The
// fixture's tests go through call, which parses the arguments, runs the command with a private
// pool and returns the answer, or nullopt for a name the table does not hold. The fixture supplies
// the handle that the Discord commands take their presence from. The last test runs nothing and
// only compares command names with the permission data. Argument text must be valid JSON, since
// the parse result is dereferenced unchecked.
json::Value args_of(std::string_view text) { return *json::parse(text); }

// Runs one call to its end and gives its one answer (or reports that the name was not recognised).
std::optional<Answer> call(const CommandTable& table, std::shared_ptr<const AppHandle> app, std::string name,
                           std::string_view args, std::thread::id* answered_on = nullptr) {
  // Declared outside the pool's block so that it outlives the worker, which may still be answering
  // through its responder.
  test::AwaitedAnswer awaited;
  // Built before the next line moves `name` away.
  const std::string what = "command " + name;
  Invocation invocation{std::move(name), args_of(args), "main", awaited.responder()};
  std::optional<Answer> answer;
  {
    // Its own pool: leaving this block runs the task to its end, so every answer it gave is counted.
    runtime::ThreadPool pool("dispatcher-test", 1, 4);
    // A refused name must leave the responder untouched. The nullopt keeps this case apart from a
    // command that ran and answered with an error.
    if (!invoke_handler(table, std::move(app), invocation, pool)) {
      EXPECT_EQ(awaited.answers(), 0);
      return std::nullopt;
    }
    answer = awaited.wait(std::chrono::seconds(30), what);
  }
  EXPECT_EQ(awaited.answers(), 1);
  if (answered_on) *answered_on = awaited.answered_on();
  // A wait that ran out becomes an error answer, because nullopt would tell the caller that the
  // name was not recognised.
  return answer ? std::move(*answer) : Answer(std::unexpected(std::string("no answer")));
}

class DispatcherTest : public ::testing::Test {
 protected:
  // Must stay above `app`: members are initialised in the order of declaration, and the
  // initialiser of `app` reads this path.
  test::TempDir socket_dir;
  std::shared_ptr<AppHandle> app = [this] {
    auto handle = std::make_shared<AppHandle>();
    // A presence that finds no Discord client: operations return at once and change nothing visible.
    handle->discord_presence = std::make_shared<discord_presence::DiscordPresence>(
        discord_presence::DiscordIpcConfig{"1", {socket_dir.path()}, std::chrono::milliseconds(100)});
    return handle;
  }();
};

TEST_F(DispatcherTest, AnswersOfTheDispatcherItself) {
  struct Case {
    const char* command;
    const char* args;
    std::string expected;  // compact JSON, or "error:" + text
  };
  // The second row passes keys to a command that reads none, one of them with an odd type, and
  // still expects "true": surplus arguments are no error. The rows for `enabled` tell a wrong type
  // from a missing key by their texts.
  const Case cases[] = {
      {"is_auth_gated_build", "{}", "true"},
      {"is_auth_gated_build", R"({"anything":[1,2],"enabled":"no"})", "true"},
      {"set_discord_presence_enabled", R"({"enabled":true})", "null"},
      {"set_discord_presence_enabled", R"({"enabled":false})", "null"},
      {"set_discord_presence_enabled", R"({"enabled":"true"})",
       "error:invalid args `enabled` for command `set_discord_presence_enabled`: invalid type: string \"true\", "
       "expected a boolean"},
      {"set_discord_presence_enabled", "{}",
       "error:invalid args `enabled` for command `set_discord_presence_enabled`: command "
       "set_discord_presence_enabled missing required key enabled"},
      {"set_discord_presence_launching", "{}", "null"},
      {"clear_discord_presence", "{}", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    auto answer = call(application_commands(), app, c.command, c.args);
    ASSERT_TRUE(answer.has_value());
    // Two layers: the outer optional says whether the name was recognised, the inner expected
    // whether the command succeeded. Hence the double dereference to reach the JSON value.
    if (answer->has_value()) {
      EXPECT_EQ(json::to_compact(**answer), c.expected);
    } else {
      EXPECT_EQ("error:" + answer->error(), c.expected);
    }
  }
  // A presence that was never registered is asked for before the arguments are read.
  auto no_presence = std::make_shared<AppHandle>();
  for (const char* command : {"clear_discord_presence", "set_discord_presence_launching", "set_discord_presence_enabled"}) {
    SCOPED_TRACE(command);
    // "yes" is no boolean, so if set_discord_presence_enabled read its arguments first, its error
    // would be about the type and not about the presence.
    auto answer = call(application_commands(), no_presence, command, R"({"enabled":"yes"})");
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), "Discord presence state is not registered");
  }
}

TEST_F(DispatcherTest, UnknownNamesAreNotRecognisedAndNotAnswered) {
  // Near misses of a real name (other case, a trailing space, one letter short) show that the
  // lookup is exact. The empty name and two names absent from the table must fail in the same way.
  for (const char* name : {"", "IS_AUTH_GATED_BUILD", "is_auth_gated_Build", "is_auth_gated_build ",
                           "is_auth_gated_buil", "uninstall_launcher", "plugin:store|get"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(call(application_commands(), app, name, "{}").has_value());
  }
}

TEST_F(DispatcherTest, AsynchronousCommandsAnswerFromAWorker) {
  std::thread::id answered_on;
  auto answer = call(application_commands(), app, "get_install_location", "{}", &answered_on);
  ASSERT_TRUE(answer && answer->has_value()) << (answer ? answer->error() : "");
  // An answer given on the test's own thread would mean that the command had run inside
  // invoke_handler and held up its caller.
  EXPECT_NE(answered_on, std::this_thread::get_id());
  const json::Value& info = **answer;
  for (const char* key : {"installType", "installDir", "binaryPath", "isStandardLocation"}) {
    EXPECT_NE(info.find(key), nullptr) << key;
  }
}

TEST_F(DispatcherTest, ModesAndFailuresOfHandlers) {
  CommandTable table;
  std::promise<void> release;
  // share() makes the captured future copyable, so the closure can be copied too; a plain
  // std::future would make it move-only.
  table.add("slow", Mode::async, [released = release.get_future().share()] {
    released.wait();
    return "done";
  });
  // The return type is spelled out because a lambda that only throws would otherwise be deduced to
  // return void.
  table.add("throws", Mode::sync, []() -> Answer { throw std::runtime_error("kaput"); });
  table.add("throws_async", Mode::async, []() -> Answer { throw std::runtime_error("kaput later"); });
  table.add("here", Mode::sync, [] { return 1; });
  // A name can be registered once, whatever the mode. The first registration stays in force, as
  // the call of "here" below shows by answering 1 on the calling thread.
  EXPECT_THROW(table.add("here", Mode::async, [] { return 2; }), std::logic_error);

  // An asynchronous command returns at once; its answer comes when the task ends.
  test::AwaitedAnswer slow_answer;
  // Built by hand because call waits for the answer before it returns, while this command can only
  // end after the release further down.
  Invocation slow{"slow", json::Object{}, "main", slow_answer.responder()};
  ASSERT_TRUE(invoke_handler(table, app, slow));
  // No race here: the handler is blocked on the promise, so it cannot have answered yet however
  // fast the worker is.
  EXPECT_EQ(slow_answer.answers(), 0);
  release.set_value();
  const auto released = slow_answer.wait(std::chrono::seconds(30), "the released command slow");
  ASSERT_TRUE(released);
  EXPECT_EQ(json::to_compact(**released), "\"done\"");

  std::thread::id on;
  auto here = call(table, app, "here", "{}", &on);
  EXPECT_EQ(on, std::this_thread::get_id());
  EXPECT_EQ(json::to_compact(**here), "1");
  EXPECT_EQ(call(table, app, "throws", "{}")->error(), "kaput");
  EXPECT_EQ(call(table, app, "throws_async", "{}")->error(), "kaput later");
}

// What the typed registration reads, in which order, and how each kind of result is answered.
TEST_F(DispatcherTest, TypedCommandsReadTheirParametersInOrderAndAnswerTheirResults) {
  CommandTable table;
  int runs = 0;
  // The names are matched to the function's parameters by position: "text" fills the string,
  // "count" the integer. The counter needs no lock, since a sync command runs on the test's
  // thread.
  table.add("pair", Mode::sync, {"text", "count"}, [&](std::string text, std::uint32_t count) {
    ++runs;
    return json::Array{json::Value(std::move(text)), json::Value(count)};
  });
  // Neither parameter has a name in the registration: the dispatcher supplies both itself, and the
  // address comparison checks that they lead to the same handle.
  table.add("caller", Mode::async, [](const Call& call, const AppHandle& app) {
    return std::string(call.window_label) + (&call.app == &app ? " same" : " other");
  });
  // From here on, one command for each kind of result: an error, a void success, an empty
  // optional, a filled optional and a record.
  table.add("refused", Mode::sync, []() -> std::expected<std::string, std::string> { return std::unexpected("non"); });
  table.add("nothing", Mode::sync, []() -> std::expected<void, std::string> { return {}; });
  table.add("none", Mode::sync,
            []() -> std::expected<std::optional<std::uint32_t>, std::string> { return std::nullopt; });
  table.add("some", Mode::sync, [] { return std::optional<std::uint32_t>(7); });
  table.add("record", Mode::sync, [] { return records::PathRequest{"/d"}; });
  CommandTable plugin;
  plugin.add("pair", Mode::sync, {"text"}, [](const std::string& text) { return text; });
  // The prefix keeps the plugin's "pair" apart from the one above, as it is found under
  // "plugin:x|pair". Its argument errors still use the short name.
  table.add_under("plugin:x|", plugin);

  struct Case {
    const char* command;
    const char* args;
    std::string expected;  // compact JSON, or "error:" + text
  };
  // The first row gives the keys in reverse, so they are found by name. The second has two faults,
  // no text and a string for the count; the error is about the text, which shows that reading
  // follows the registered order and stops at the first fault. In the third, -1 is outside the
  // range of u32.
  const Case cases[] = {
      {"pair", R"({"count":2,"text":"a"})", R"(["a",2])"},
      {"pair", R"({"count":"2"})",
       "error:invalid args `text` for command `pair`: command pair missing required key text"},
      {"pair", R"({"text":"a","count":-1})",
       "error:invalid args `count` for command `pair`: invalid value: integer `-1`, expected u32"},
      {"caller", "{}", R"("main same")"},
      {"refused", "{}", "error:non"},
      {"nothing", "{}", "null"},
      {"none", "{}", "null"},
      {"some", "{}", "7"},
      {"record", "{}", R"({"path":"/d"})"},
      {"plugin:x|pair", "{}", "error:invalid args `text` for command `pair`: command pair missing required key text"},
      {"plugin:x|pair", R"({"text":"b"})", R"("b")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    auto answer = call(table, app, c.command, c.args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer ? json::to_compact(**answer) : "error:" + answer->error(), c.expected);
  }
  // Three rows reach the "pair" of the main table, and only the first has arguments that can be
  // read.
  EXPECT_EQ(runs, 1) << "a refused argument stops the call before the function runs";
  EXPECT_EQ(table.find("pair")->mode, Mode::sync);
  EXPECT_EQ(table.find("caller")->mode, Mode::async);
  // The prefix alone is not a command; add_under registers full names only.
  EXPECT_EQ(table.find("plugin:x|"), nullptr);
}

TEST(CommandTableTest, EveryCommandIsOneThePermissionDataGrantsToMain) {
  // Save download_modpack_parallel, which the data names and grants to no window.
  for (const Command& command : application_commands().commands()) {
    bool granted = false;
    // Name and grant must meet in the same entry, so an entry that names the command without
    // granting it does not count. The check runs one way: a name in the data without a command is
    // not noticed.
    for (const auto& named : permissions::app_commands()) granted |= named.name == command.name && named.granted_to_main;
    EXPECT_TRUE(granted || command.name == "download_modpack_parallel") << command.name;
  }
}

}  // namespace
}  // namespace orvex::commands
