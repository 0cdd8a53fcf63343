/*
 * Checks how the data, log and runtime folders are derived from environment variables, and when a
 * private folder is accepted. The path tests pass a made-up environment, so the outcome does not
 * depend on the user running them. The runtime folder falls back to a folder below a given root,
 * and the last tests check the rules for such a folder on the real file system, each in a fresh
 * temporary directory.
 */
#include "base/platform/dirs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "orvex/build_settings.hpp"
#include "support/temp_dir.hpp"

namespace orvex::platform {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string, std::less<>>;

// The last two fields are the expected folders, with std::nullopt where the environment gives no
// usable base.
struct BaseCase {
  std::string name;
  Env env;
  std::optional<fs::path> roaming;
  std::optional<fs::path> local;
};

TEST(Dirs, BasesFollowTheXdgRules) {
  // A variable counts only if it holds an absolute path. With XDG_DATA_HOME set to "data", the
  // search goes on to HOME and gives /home/p/.local/share; a relative or empty HOME leaves
  // nothing.
  const std::vector<BaseCase> cases = {
      {"xdg wins over home", {{"XDG_DATA_HOME", "/x/data"}, {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/p"}},
       "/x/data", "/x/state"},
      {"home alone", {{"HOME", "/home/p"}}, "/home/p/.local/share", "/home/p/.local/state"},
      {"empty xdg falls back to home", {{"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", ""}, {"HOME", "/home/p"}},
       "/home/p/.local/share", "/home/p/.local/state"},
      {"relative xdg is ignored", {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/p"}}, "/home/p/.local/share",
       "/home/p/.local/state"},
      {"nothing usable", {{"HOME", ""}}, std::nullopt, std::nullopt},
      {"relative home", {{"HOME", "p"}}, std::nullopt, std::nullopt},
      {"empty environment", {}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto env = fixed_env(c.env);
    EXPECT_EQ(roaming_data_dir(env), c.roaming) << c.name;
    EXPECT_EQ(local_data_dir(env), c.local) << c.name;

    const auto app = app_data_dir(env);
    // Unlike app_data_dir, which reports an error, log_dir has to return a path in every case, so
    // without a base it uses the current directory.
    const fs::path logs = log_dir(env);
    if (c.roaming) {
      ASSERT_TRUE(app.has_value()) << c.name;
      EXPECT_EQ(*app, *c.roaming / "fr.vesk-lorn.orvex-ulmar") << c.name;
      EXPECT_EQ(logs, *c.roaming / "fr.vesk-lorn.orvex-ulmar" / "logs") << c.name;
    } else {
      EXPECT_FALSE(app.has_value()) << c.name;
      EXPECT_FALSE(app.error().empty()) << c.name;
      EXPECT_EQ(logs, fs::path(".") / "fr.vesk-lorn.orvex-ulmar" / "logs") << c.name;
    }
  }
}

TEST(Dirs, IdentifierIsTheBuildSetting) {
  // Ties the path to the build setting, while the table above spells the identifier out; changing
  // the setting means changing those literals too.
  EXPECT_EQ(log_dir(fixed_env({{"HOME", "/h"}})), fs::path("/h/.local/share") / build::app_identifier / "logs");
}

TEST(Dirs, RuntimeDirIsXdgRuntimeDirWhenSet) {
  test::TempDir tmp;
  const auto dir = runtime_dir(fixed_env({{"XDG_RUNTIME_DIR", "/run/user/1000"}}), tmp.path());
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, "/run/user/1000");
  EXPECT_TRUE(fs::is_empty(tmp.path())) << "nothing is created under the temporary root";
}

TEST(Dirs, RuntimeDirFallsBackToAPrivateFolderUnderTmp) {
  test::TempDir tmp;
  ::umask(0022);
  const auto dir = runtime_dir(fixed_env({}), tmp.path());
  ASSERT_TRUE(dir.has_value()) << dir.error();
  // The name carries the effective user id, so users who share the same temporary root get
  // separate folders.
  EXPECT_EQ(*dir, tmp / ("orvex-" + std::to_string(::geteuid())));
  struct stat info {};
  // lstat would show a link as a link, so the check below proves that a real directory was made.
  ASSERT_EQ(::lstat(dir->c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  // A second call finds it and accepts it.
  EXPECT_EQ(runtime_dir(fixed_env({}), tmp.path()), dir);
}

struct PrivateDirCase {
  std::string name;
  fs::path relative;
  // Runs before the call under test and sets up what is found at the path, which does not exist
  // yet.
  std::function<void(const fs::path& dir)> prepare;
  std::string error_part;  // empty: accepted
};

TEST(Dirs, PrivateDirIsCheckedBeforeUse) {
  const std::vector<PrivateDirCase> cases = {
      {"missing: created", "orvex-0", [](const fs::path&) {}, ""},
      {"already private", "orvex-0", [](const fs::path& d) { fs::create_directory(d); ::chmod(d.c_str(), 0700); }, ""},
      {"open to the group", "orvex-0", [](const fs::path& d) { fs::create_directory(d); ::chmod(d.c_str(), 0750); },
       "has mode 750, not 700"},
      {"a plain file", "orvex-0", [](const fs::path& d) { test::write_whole_file(d, "x"); }, "is not a directory"},
      {"a link to a private folder", "orvex-0",
       [](const fs::path& d) {
         // The link's target is itself a folder with mode 0700, so the link alone can be the
         // reason for the refusal.
         fs::create_directory(d.string() + "-real");
         ::chmod((d.string() + "-real").c_str(), 0700);
         fs::create_directory_symlink(d.string() + "-real", d);
       },
       "is a symbolic link"},
      {"parent missing", "gone/orvex-0", [](const fs::path&) {}, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    // A new root for each case lets them all use the same folder name without seeing each other's
    // leftovers.
    test::TempDir tmp;
    const fs::path dir = tmp / c.relative;
    c.prepare(dir);
    // Creates at most the last folder of the path. A missing parent is reported as a system error
    // and not filled in.
    const auto result = ensure_private_dir(dir, ::geteuid());
    if (c.error_part.empty()) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_NE(result.error().find(c.error_part), std::string::npos) << c.name << ": " << result.error();
    }
  }
}

TEST(Dirs, PrivateDirOwnedBySomeoneElseIsRefused) {
  test::TempDir tmp;
  const fs::path dir = tmp / "orvex-0";
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 0700);
  // An id that differs from the caller's; it need not belong to an existing account.
  const uid_t other = ::geteuid() + 4242;
  // Giving a folder away normally needs root, so the test is skipped elsewhere. The -1 leaves the
  // group unchanged, and the mode is already 0700, so the owner is the only thing left to refuse.
  if (::chown(dir.c_str(), other, static_cast<gid_t>(-1)) != 0) GTEST_SKIP() << "cannot chown without root";
  const auto result = ensure_private_dir(dir, ::geteuid());
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find("is owned by uid " + std::to_string(other)), std::string::npos) << result.error();
}

}  // namespace
}  // namespace orvex::platform
