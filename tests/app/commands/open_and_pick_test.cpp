// open_directory hands only confined folders to the desktop handler; pick_directory answers the
// chooser's folder as it is.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.hpp"
#include "support/command_caller.hpp"

namespace orvex::utility {
namespace {

namespace fs = std::filesystem;

// The `{}` is filled in later, when the test formats the expected answer with the path it asked
// for.
constexpr const char* outside_text =
    "Chemin hors des dossiers autorisés du launcher: {}. Le chemin doit être dans le répertoire du launcher ou le "
    "dossier d'installation choisi.";

// A stand-in xdg-open first on PATH, which records each argument it gets and exits with the code in
// T/exit-code (0 when absent).
class OpenDirectoryTest : public ::testing::Test {
 protected:
  // The tree has one sample for each outcome: a folder with a space in its name, a plain file, a
  // folder outside `data`, and a link leading out of it.
  void SetUp() override {
    tmp.make_dir("data/modpacks/pack one");
    tmp.write_file("data/notes.txt", "x");
    tmp.make_dir("outside");
    // By its spelling this path lies inside `data`, but it resolves to `outside`. A check on the
    // text alone would let it through.
    fs::create_directory_symlink(tmp / "outside", tmp / "data/escape");
    // fmt replaces `{0}` with the temp folder. The quoted `$@` keeps a path with a space as one
    // argument, and so as one line in `opened`. When `exit-code` is absent the `&&` chain stops
    // and the script goes on to `exit 0`.
    auto script = tmp.write_file("bin/xdg-open", fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{0}/opened'\n"
                                                             "[ -f '{0}/exit-code' ] && exit $(cat '{0}/exit-code')\n"
                                                             "exit 0\n",
                                                             tmp.path().string()));
    // A PATH search needs the execute bit, which a freshly written file normally lacks.
    fs::permissions(script, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The value is copied before `setenv` changes the variable, since the pointer from `getenv`
    // may not survive that. An unset PATH is kept as an empty string.
    saved_path = path ? path : "";
    ::setenv("PATH", ((tmp / "bin").string() + ":" + saved_path).c_str(), 1);
    app->app_data_dir = [this] { return tmp / "data"; };
  }
  // PATH belongs to the whole process, so later tests would otherwise look for programs in a
  // deleted folder.
  void TearDown() override { ::setenv("PATH", saved_path.c_str(), 1); }

  // The path goes into the JSON unescaped, so it must hold no quotes or backslashes.
  std::string open(const std::string& path) {
    return test::call_command_text(app, "open_directory", fmt::format(R"({{"request":{{"path":"{}"}}}})", path));
  }
  // A missing log reads as empty, so "" means that the handler was not started.
  std::string opened() const { return fs::exists(tmp / "opened") ? tmp.read_file("opened") : ""; }

  test::TempDir tmp;
  std::string saved_path;
  std::shared_ptr<commands::AppHandle> app = std::make_shared<commands::AppHandle>();
};

TEST_F(OpenDirectoryTest, OnlyConfinedFoldersReachTheHandler) {
  struct Case {
    std::string path;
    std::string expected;  // answer; "{}" stands for the path as given
  };
  // The link gets the same refusal as the real outside folder. The last row would lead back to an
  // existing folder inside `data`, yet it is refused for its `..`, not for the missing part before
  // it.
  const Case cases[] = {
      {(tmp / "data/notes.txt").string(), "error:Le dossier n'existe pas: {}"},
      {(tmp / "outside").string(), std::string("error:") + outside_text},
      {(tmp / "data/escape").string(), std::string("error:") + outside_text},
      {(tmp / "data/missing").string(), "error:Le chemin n'existe pas: {}"},
      {(tmp / "data/missing/../modpacks").string(), "error:Chemin refusé (remontée '..' interdite): {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The format string comes from the table at run time, which fmt accepts only through
    // `fmt::runtime`.
    EXPECT_EQ(open(c.path), fmt::format(fmt::runtime(c.expected), c.path));
  }
  // This has to come before the accepted call, which adds a line to the same log.
  EXPECT_EQ(opened(), "");

  // A folder inside the roots is handed over in its canonical form.
  EXPECT_EQ(open((tmp / "data/./modpacks/pack one").string()), "null");
  // The `./` is gone, and the single line shows that `pack one` arrived as one argument.
  EXPECT_EQ(opened(), (tmp / "data/modpacks/pack one").string() + "\n");
}

// Two failures give two texts: a handler that runs and exits with 4 gets the command's own
// message, while one that cannot be found gives the system's error.
TEST_F(OpenDirectoryTest, HandlerFailures) {
  const std::string folder = (tmp / "data/modpacks").string();
  tmp.write_file("exit-code", "4");
  EXPECT_EQ(open(folder), "error:Impossible d'ouvrir le dossier " + folder);
  ::setenv("PATH", (tmp / "data").string().c_str(), 1);  // no xdg-open anywhere
  EXPECT_EQ(open(folder), "error:No such file or directory (os error 2)");
}

TEST(PickDirectoryTest, AnswersTheChosenFolderUnchanged) {
  struct Case {
    std::optional<std::string> chosen;
    std::string expected;
  };
  // Spaces at either end are part of the folder's name and must survive. A cancelled choice and an
  // empty one both become null.
  const Case cases[] = {
      {"/home/player/Jeux/Orvex ", "\"/home/player/Jeux/Orvex \""},
      {" /home/player/ dossier", "\" /home/player/ dossier\""},
      {std::nullopt, "null"},
      {"", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    auto app = std::make_shared<commands::AppHandle>();
    app->pick_directory = [&] { return c.chosen; };
    EXPECT_EQ(test::call_command_text(app, "pick_directory", "{}"), c.expected);
  }
  // With no chooser set on the handle, the command answers an error, so the page can tell this
  // from a cancelled choice.
  EXPECT_EQ(test::call_command_text(std::make_shared<commands::AppHandle>(), "pick_directory", "{}"),
            "error:Impossible d'ouvrir le selecteur de dossier: no folder chooser available");
}

}  // namespace
}  // namespace orvex::utility
