// calculate_sha256: only files inside the data folder, and the file that passed the check is read.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "support/command_caller.hpp"
#include "app/utility/calculate_sha256.hpp"

namespace orvex::utility {
namespace {

namespace fs = std::filesystem;

// Asks calculate_sha256 for the digest of files inside and outside a data folder and checks which
// paths it lets through. What counts is where a path really leads: links and `..` are followed
// before the decision. The table calls the function directly, and the second test goes through the
// registered command with JSON arguments. abc_digest is the SHA-256 of the three bytes "abc", the
// content of the files that are hashed.
constexpr const char* abc_digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* refused =
    "Chemin non autorisé pour le calcul SHA-256: {}. Le fichier doit être dans le répertoire du launcher.";

TEST(CalculateSha256Test, Table) {
  test::TempDir tmp;
  tmp.write_file("data/cache/abc.bin", "abc");
  // The same content as the file inside, so a path wrongly let through would give the valid digest
  // and fail the comparison.
  tmp.write_file("outside/abc.bin", "abc");
  fs::create_symlink(tmp / "outside/abc.bin", tmp / "data/link-out");
  fs::create_symlink(tmp / "data/cache/abc.bin", tmp / "data/link-in");
  // A link whose target does not exist, although it would lie inside the data folder.
  fs::create_symlink(tmp / "data/none", tmp / "data/dangle");
  const platform::DataDir data_dir = tmp / "data";

  const std::string enoent = "No such file or directory (os error 2)";
  struct Case {
    std::string path;
    std::string expected;  // digest, or error with "{}" for the path as given
  };
  // A missing file inside the folder is reported as missing, but one outside is refused like a
  // file that exists there. The NUL case gives the length 3 explicitly, because a string built
  // from the literal alone would end at the NUL and be empty.
  const Case cases[] = {
      {(tmp / "data/cache/abc.bin").string(), abc_digest},
      {(tmp / "data/link-in").string(), abc_digest},
      {(tmp / "data/cache/../cache/abc.bin").string(), abc_digest},
      {(tmp / "data/cache/missing.bin").string(), enoent},
      // Cut at its NUL the name would be abc.bin's: it names nothing.
      {(tmp / "data/cache/abc.bin").string() + std::string("\0.x", 3), enoent},
      {(tmp / "data/new/deeper/missing.bin").string(), enoent},
      {(tmp / "data/cache").string(), "Is a directory (os error 21)"},
      {(tmp / "outside/abc.bin").string(), refused},
      {(tmp / "data/link-out").string(), refused},
      {(tmp / "data/../outside/abc.bin").string(), refused},
      {(tmp / "data/../outside/missing").string(), refused},
      {"/", refused},
      {(tmp / "data/dangle").string(), "Chemin inaccessible: " + enoent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto answer = calculate_sha256(data_dir, c.path);
    // The expected text is known only at run time, hence fmt::runtime. Digests and system errors
    // have no {} and come out unchanged.
    EXPECT_EQ(answer ? *answer : answer.error(), fmt::format(fmt::runtime(c.expected), c.path));
  }
}

TEST(CalculateSha256Test, DataFolderAndArguments) {
  test::TempDir tmp;
  auto app = std::make_shared<commands::AppHandle>();
  // The command does not create this folder; a missing one is an error of its own, told apart from
  // a missing file.
  app->app_data_dir = [&] { return tmp / "not-made"; };
  EXPECT_EQ(test::call_command_text(app, "calculate_sha256", R"({"path":"/x"})"),
            "error:Chemin app_data inaccessible: No such file or directory (os error 2)");
  // Writing the file also creates the folder, so the same app now answers with a digest.
  tmp.write_file("not-made/f", "abc");
  EXPECT_EQ(test::call_command_text(app, "calculate_sha256", fmt::format(R"({{"path":"{}"}})", (tmp / "not-made/f").string())),
            fmt::format("\"{}\"", abc_digest));
  EXPECT_EQ(test::call_command_text(app, "calculate_sha256", "{}"),
            "error:invalid args `path` for command `calculate_sha256`: command calculate_sha256 missing required key "
            "path");
}

}  // namespace
}  // namespace orvex::utility
