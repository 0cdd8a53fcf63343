// The four support commands as the page calls them: modes, arguments and answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "app/commands/command_table.hpp"
#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "base/platform/platform_identity.hpp"
#include "support/command_caller.hpp"
#include "support/temp_dir.hpp"

namespace orvex::commands {
namespace {

// Looks up the four support commands in the application's table and calls them through the shared
// fixture with raw JSON arguments. Successful answers are read as JSON objects and compared with
// the platform's own identity and with the files left in the data directory. Failed ones are
// compared by error text, which tells an argument that could not be decoded from a path that was
// refused.
class SupportCommands : public ::testing::Test, protected test::AppFixture {};

TEST_F(SupportCommands, AllRunAsTasks) {
  for (const char* name : {"generate_support_report", "upload_support_report", "system_info", "get_detailed_system_info"}) {
    const Command* command = application_commands().find(name);
    // Stops the test on a missing command, because the next check dereferences the pointer.
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->mode, Mode::async) << name;
  }
}

TEST_F(SupportCommands, Answers) {
  const Answer info = call("system_info", "{}");
  ASSERT_TRUE(info) << info.error();
  EXPECT_EQ(*info->find("osName")->if_string(), platform::platform_identity.name);
  EXPECT_GE(*info->find("cpuCount")->if_u64(), 1u);
  const Answer detailed = call("get_detailed_system_info", "{}");
  ASSERT_TRUE(detailed) << detailed.error();
  EXPECT_EQ(*detailed->find("osArch")->if_string(), platform::platform_identity.arch);

  const Answer report = call("generate_support_report", "{}");
  ASSERT_TRUE(report) << report.error();
  const std::string zip = *report->find("zipPath")->if_string();
  EXPECT_EQ(std::filesystem::path(zip).parent_path(), data.path());
  EXPECT_TRUE(std::filesystem::exists(zip));

  // mcUsername may be left out; zipPath may not.
  const Answer missing = call("upload_support_report", "{}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `zipPath` for command `upload_support_report`: command upload_support_report missing required "
            "key zipPath");
  const Answer bad_name = call("upload_support_report", R"({"zipPath": 3})");
  ASSERT_FALSE(bad_name);
  EXPECT_THAT(bad_name.error(), ::testing::StartsWith("invalid args `zipPath`"));
  // The file really exists in the data directory, so the refusal below concerns which file it is
  // and not its absence.
  const std::string key = data.write_file(".device.key", "k").string();
  const Answer refused = call("upload_support_report", R"({"zipPath": ")" + key + R"("})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Seul un rapport de support généré par le launcher peut être envoyé: " + key);
  // The path is the one just refused, yet the error names mcUsername: both arguments are decoded
  // before the path is judged.
  const Answer bad_user = call("upload_support_report", R"({"zipPath": ")" + key + R"(", "mcUsername": 5})");
  ASSERT_FALSE(bad_user);
  EXPECT_THAT(bad_user.error(), ::testing::StartsWith("invalid args `mcUsername`"));
}

}  // namespace
}  // namespace orvex::commands
