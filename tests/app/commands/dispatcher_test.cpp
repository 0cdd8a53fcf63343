// The dispatcher over the application's table: recognition, modes, argument errors, one answer.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "app/permissions/app_commands.hpp"
#include "support/temp_dir.hpp"

namespace orvex::commands {
namespace {

json::Value args_of(std::string_view text) { return *json::parse(text); }

struct Recorded {
  std::promise<Answer> answer;
  std::atomic<int> calls{0};
  std::thread::id thread;
};

// Runs one call and waits for its answer (or reports that the name was not recognised).
std::optional<Answer> call(const CommandTable& table, std::shared_ptr<const AppHandle> app, std::string name,
                           std::string_view args, std::thread::id* answered_on = nullptr) {
  auto recorded = std::make_shared<Recorded>();
  Invocation invocation{std::move(name), args_of(args), "main", [recorded](Answer a) {
                          recorded->thread = std::this_thread::get_id();
                          if (recorded->calls.fetch_add(1) == 0) recorded->answer.set_value(std::move(a));
                        }};
  auto future = recorded->answer.get_future();
  if (!invoke_handler(table, std::move(app), invocation)) {
    EXPECT_EQ(recorded->calls.load(), 0);
    return std::nullopt;
  }
  EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Answer answer = future.get();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(recorded->calls.load(), 1);
  if (answered_on) *answered_on = recorded->thread;
  return answer;
}

class DispatcherTest : public ::testing::Test {
 protected:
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
    if (answer->has_value()) {
      EXPECT_EQ(json::to_compact(**answer), c.expected);
    } else {
      EXPECT_EQ("error:" + answer->error(), c.expected);
    }
  }
}

TEST_F(DispatcherTest, UnknownNamesAreNotRecognisedAndNotAnswered) {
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
  EXPECT_NE(answered_on, std::this_thread::get_id());
  const json::Value& info = **answer;
  for (const char* key : {"installType", "installDir", "binaryPath", "isStandardLocation"}) {
    EXPECT_NE(info.find(key), nullptr) << key;
  }
}

TEST_F(DispatcherTest, ModesAndFailuresOfHandlers) {
  CommandTable table;
  std::atomic<bool> release{false};
  table.add("slow", Mode::async, [&](const json::Value&, const AppHandle&) -> Answer {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return "done";
  });
  table.add("throws", Mode::sync,
            [](const json::Value&, const AppHandle&) -> Answer { throw std::runtime_error("kaput"); });
  table.add("throws_async", Mode::async,
            [](const json::Value&, const AppHandle&) -> Answer { throw std::runtime_error("kaput later"); });
  table.add("here", Mode::sync, [](const json::Value&, const AppHandle&) -> Answer { return 1; });
  EXPECT_THROW(table.add("here", Mode::async, {}), std::logic_error);

  // An asynchronous command returns at once; its answer comes when the task ends.
  std::promise<Answer> slow_answer;
  Invocation slow{"slow", json::Object{}, "main", [&](Answer a) { slow_answer.set_value(std::move(a)); }};
  ASSERT_TRUE(invoke_handler(table, app, slow));
  auto future = slow_answer.get_future();
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release = true;
  EXPECT_EQ(json::to_compact(*future.get()), "\"done\"");

  std::thread::id on;
  auto here = call(table, app, "here", "{}", &on);
  EXPECT_EQ(on, std::this_thread::get_id());
  EXPECT_EQ(json::to_compact(**here), "1");
  EXPECT_EQ(call(table, app, "throws", "{}")->error(), "kaput");
  EXPECT_EQ(call(table, app, "throws_async", "{}")->error(), "kaput later");
}

TEST(CommandTableTest, EveryCommandIsOneThePermissionDataGrantsToMain) {
  for (const Command& command : application_commands().commands()) {
    bool granted = false;
    for (const auto& named : permissions::app_commands()) granted |= named.name == command.name && named.granted_to_main;
    EXPECT_TRUE(granted) << command.name;
  }
}

}  // namespace
}  // namespace orvex::commands
