// The two Java commands as the page calls them: modes, arguments and answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "app/commands/command_table.hpp"
#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "support/command_caller.hpp"
#include "support/temp_dir.hpp"

namespace orvex::commands {
namespace {

// Joins the gtest fixture with AppFixture by protected inheritance, so the tests reach
// AppFixture's helpers directly while code outside cannot. Both tests go through the command table
// or the dispatcher rather than calling the Java code itself.
class JavaCommands : public ::testing::Test, protected test::AppFixture {
 protected:
  // Hides the base method of the same name, so the inner call has to be qualified: unqualified
  // lookup would stop at this two-argument version and the three-argument call would not compile.
  Answer call(std::string name, std::string_view args) {
    return AppFixture::call(std::move(name), args, {.bound = std::chrono::seconds(60)});
  }
};

TEST_F(JavaCommands, BothRunAsTasks) {
  for (const char* name : {"detect_java_runtimes", "install_java_runtime"}) {
    const Command* command = application_commands().find(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->mode, Mode::async) << name;
  }
}

TEST_F(JavaCommands, ArgumentsAndAnswers) {
  // A finished runtime in the data folder: reused without the network.
  const auto java = data.write_file("java/21/bin/java", "#!/bin/sh\necho 'openjdk version \"21.0.5\"' >&2\n");
  std::filesystem::permissions(java, std::filesystem::perms::owner_all);
  data.write_file("java/21/.orvex-java-ok", "ok");
  const std::string dir = (data / "java/21").string();

  const Answer installed = call("install_java_runtime", R"({"request": {"targetDir": "x"}})");
  ASSERT_TRUE(installed) << installed.error();
  // The whole compact text is compared, so an extra member or another member order fails as well.
  // The target "x" from the request does not show up: the runtime in java/21 is what gets
  // answered.
  EXPECT_EQ(json::to_compact(*installed), "{\"installDir\":\"" + dir + "\",\"javaExecutable\":\"" + java.string() +
                                              "\",\"provider\":\"cached\",\"version\":\"21.0.5\"}");
  const Answer missing = call("install_java_runtime", R"({"request": {}})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "invalid args `request` for command `install_java_runtime`: missing field `targetDir`");

  const Answer detected = call("detect_java_runtimes", "{\"request\": {\"configuredPath\": \"" + dir + "\"}}");
  ASSERT_TRUE(detected) << detected.error();
  // The configured runtime has to come first. The entries after it are not looked at, so Java
  // installations on the build machine cannot change the result.
  const json::Value* first = &detected->find("runtimes")->if_array()->front();
  EXPECT_EQ(*first->find("path")->if_string(), java.string());
  EXPECT_EQ(*first->find("source")->if_string(), "configured");
  EXPECT_EQ(*first->find("recommended")->if_bool(), true);
  EXPECT_EQ(*detected->find("configuredPath")->if_string(), dir);
  const Answer no_request = call("detect_java_runtimes", "{}");
  ASSERT_FALSE(no_request);
  // Just the start is compared, which leaves the wording after the command name free to change.
  EXPECT_THAT(no_request.error(), ::testing::StartsWith("invalid args `request` for command `detect_java_runtimes`"));
}

}  // namespace
}  // namespace orvex::commands
