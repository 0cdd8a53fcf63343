// app_paths and detect_platform, and the modes the six utility commands are registered with.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/commands/command_table.hpp"
#include "support/temp_dir.hpp"
#include "app/utility/app_paths.hpp"
#include "support/command_caller.hpp"
#include "app/utility/detect_platform.hpp"
#include "base/platform/platform_identity.hpp"

namespace orvex::utility {
namespace {

namespace fs = std::filesystem;

// Checks the mode each utility command is registered with, then the answers of app_paths and
// detect_platform. app_paths is run by name through the command caller, with an AppHandle whose
// app_data_dir function each test replaces, and once directly for a failure midway.
// detect_platform joins the build's fixed identity with the system name that
// os_release_pretty_name finds in an os-release text, so the tests hand it files of their own.
TEST(UtilityCommandsTest, RegisteredWithTheirModes) {
  using commands::Mode;
  // pick_directory alone is registered as sync; the other five are async.
  const std::pair<const char*, Mode> expected[] = {
      {"app_paths", Mode::async},        {"detect_platform", Mode::async}, {"calculate_sha256", Mode::async},
      {"check_disk_space", Mode::async}, {"open_directory", Mode::async},  {"pick_directory", Mode::sync},
  };
  for (const auto& [name, mode] : expected) {
    SCOPED_TRACE(name);
    const commands::Command* command = commands::application_commands().find(name);
    // An assertion that ends the test here, since the next line dereferences the pointer.
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->mode, mode);
  }
}

TEST(AppPathsTest, CreatesTheFiveFoldersAndAnswersTheSamePathsAgain) {
  test::TempDir tmp;
  auto app = std::make_shared<commands::AppHandle>();
  // Captures tmp by reference, so tmp has to outlive the calls made through app. Neither fresh nor
  // data exists at this point.
  app->app_data_dir = [&] { return tmp / "fresh/data"; };
  const std::string base = (tmp / "fresh/data").string();
  // Doubled braces stand for single ones in the result, and {0} puts the same base path into all
  // six values.
  const std::string expected = fmt::format(
      R"({{"appDataDir":"{0}","cacheDir":"{0}/cache","javaDir":"{0}/java","logsDir":"{0}/logs",)"
      R"("modpacksDir":"{0}/modpacks","profilesDir":"{0}/profiles"}})",
      base);
  EXPECT_EQ(test::call_command_text(app, "app_paths", "{}"), expected);
  for (const char* sub : {"cache", "modpacks", "profiles", "logs", "java"}) EXPECT_TRUE(fs::is_directory(tmp / "fresh/data" / sub));
  // Folders that already exist are no error, so the command can be repeated.
  EXPECT_EQ(test::call_command_text(app, "app_paths", "{}"), expected);
}

TEST(AppPathsTest, Failures) {
  test::TempDir tmp;
  // "logs" already there as a file: the folders before it are made, then the first failure answers.
  tmp.write_file("data/logs", "");
  EXPECT_EQ(app_paths(tmp / "data").error(), "Not a directory (os error 20)");
  // profiles comes before logs in the order of creation and java after it. What was made before
  // the failure is not removed again.
  EXPECT_TRUE(fs::is_directory(tmp / "data/profiles"));
  EXPECT_FALSE(fs::exists(tmp / "data/java"));
  // The application's own folder, as the command hands it on.
  auto app = std::make_shared<commands::AppHandle>();
  app->app_data_dir = [] { return platform::DataDir(std::unexpected("HOME is not set")); };
  // The command puts its own words in front of the lookup error.
  EXPECT_EQ(test::call_command_text(app, "app_paths", "{}"), "error:app_data_dir unavailable: HOME is not set");
}

TEST(DetectPlatformTest, PrettyNameOfOsRelease) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  // Single and double quotes around the value are removed, as is a carriage return at the end.
  // Inside double quotes a backslash before a quote, a backslash or a dollar sign is dropped, so
  // `\$x` gives `$x`. The last of several entries wins, a commented line does not count, and an
  // empty value is the same as none.
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Arch Linux'\n", "Arch Linux"},
      {"PRETTY_NAME=Alpine\r\n", "Alpine"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$x\"\n", "Say \"hi\" \\ $x"},
      {"PRETTY_NAME=first\nPRETTY_NAME=second\n", "second"},
      {"NAME=Debian\n# PRETTY_NAME=commented\n", std::nullopt},
      {"PRETTY_NAME=\"\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(os_release_pretty_name(c.text), c.expected);
  }
}

TEST(DetectPlatformTest, IdentityOfTheBuildAndTheSystemName) {
  test::TempDir tmp;
  // The path is passed in, so the result does not depend on the system the tests run on.
  auto info = detect_platform(tmp.write_file("os-release", "PRETTY_NAME=\"Test OS 1\"\n"));
  EXPECT_EQ(info.os, platform::platform_identity.os);
  EXPECT_EQ(info.arch, platform::platform_identity.arch);
  EXPECT_EQ(info.platform, platform::platform_identity.platform);
  EXPECT_EQ(info.name, platform::platform_identity.name);
  // supported is tied to platform: it is false exactly when that is "unknown".
  EXPECT_EQ(info.supported, info.platform != "unknown");
  EXPECT_EQ(info.version, "Test OS 1");
  // A file that cannot be read gives the word "unknown", and the call still succeeds.
  EXPECT_EQ(detect_platform(tmp / "missing").version, "unknown");
  EXPECT_EQ(detect_platform(tmp.path()).version, "unknown");  // a folder in its place
}

}  // namespace
}  // namespace orvex::utility
