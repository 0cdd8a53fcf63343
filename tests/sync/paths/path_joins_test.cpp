// The two relative-path joins: what they refuse, what they answer, and which text they name. Each
// table also runs through a root resolved beforehand and through its folder cache (with and
// without descriptors for the folders), which must answer exactly the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "sync/paths/path_guards.hpp"
#include "sync/paths/resolved_dirs.hpp"
#include "support/temp_dir.hpp"

namespace orvex::paths {
namespace {

namespace fs = std::filesystem;

// Tree used by every case (T is the temporary folder):
//   T/root/a/file.txt, T/out/f, T/afile (a file)
//   T/root/link_out -> T/out, T/root/link_in -> T/root/a, T/root/dangle -> T/out/missing
class PathJoinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.write_file("root/a/file.txt", "x");
    tmp.write_file("out/f", "y");
    tmp.write_file("afile", "z");
    fs::create_directory_symlink(tmp / "out", tmp / "root/link_out");
    fs::create_directory_symlink(tmp / "root/a", tmp / "root/link_in");
    fs::create_symlink(tmp / "out/missing", tmp / "root/dangle");
  }

  // "@" in an expectation stands for the temporary folder.
  std::string expand(std::string text) const {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, tmp.path().string());
      at += tmp.path().string().size();
    }
    return text;
  }

  template <class Join>
  void run(Join join, const char* root, std::string_view relative, const std::string& expected) {
    SCOPED_TRACE(std::string(root) + " + [" + std::string(relative) + "]");
    {
      SCOPED_TRACE("resolved root");
      check(join(ResolvedRoot(tmp / root), relative), expected);
    }
    {
      SCOPED_TRACE("folder cache");
      const ResolvedDirs dirs{ResolvedRoot(tmp / root)};
      check(join(dirs, relative), expected);
      check(join(dirs, relative), expected);  // the second time from the cache
    }
    {
      SCOPED_TRACE("folder cache without descriptors");
      const ResolvedDirs dirs{ResolvedRoot(tmp / root), 1};
      check(join(dirs, relative), expected);
    }
    check(join(tmp / root, relative), expected);
  }

  void check(const std::expected<fs::path, std::string>& answer, const std::string& expected) const {
    if (expected.starts_with("ok:")) {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      EXPECT_EQ(answer->string(), expand(expected.substr(3)));
    } else {
      ASSERT_FALSE(answer.has_value()) << answer->string();
      EXPECT_EQ(answer.error(), expand(expected));
    }
  }

  test::TempDir tmp;
};

struct JoinCase {
  const char* root;
  const char* relative;
  std::string expected;  // "ok:" + path, or the error text
};

TEST_F(PathJoinsTest, InstallJoin) {
  const std::string enoent = "No such file or directory (os error 2)";
  const JoinCase cases[] = {
      // Nothing to join: the root exactly as given.
      {"root", "", "ok:@/root"},
      {"root", ".", "ok:@/root"},
      // Existing targets come back canonical, missing ones as joined.
      {"root", "a/file.txt", "ok:@/root/a/file.txt"},
      {"root", "a\\file.txt", "ok:@/root/a/file.txt"},
      {"root", "link_in/file.txt", "ok:@/root/a/file.txt"},
      {"root", "a/new.txt", "ok:@/root/a/new.txt"},
      {"root", "new\\deeper\\x.bin", "ok:@/root/new/deeper/x.bin"},
      {"root", "./a/new.txt", "ok:@/root/./a/new.txt"},
      {"root", "a//file.txt", "ok:@/root/a/file.txt"},
      {"root", "a/file.txt/x", "ok:@/root/a/file.txt/x"},
      // ".." only inside a longer name is an ordinary name; so is a drive-like prefix here.
      {"root", "...", "ok:@/root/..."},
      {"root", "a..b/c..", "ok:@/root/a..b/c.."},
      {"root", "C:foo", "ok:@/root/C:foo"},
      // Absolute and climbing paths, named by the joined path.
      {"root", "/etc/passwd", "Tentative de path traversal bloquee: /etc/passwd"},
      {"root", "\\etc\\passwd", "Tentative de path traversal bloquee: /etc/passwd"},
      {"root", "a/../../out/f", "Tentative de path traversal bloquee: @/root/a/../../out/f"},
      {"root", "a\\..\\file.txt", "Tentative de path traversal bloquee: @/root/a/../file.txt"},
      {"root", "..", "Tentative de path traversal bloquee: @/root/.."},
      // Links leaving the root, existing or not.
      {"root", "link_out/f", "Tentative de path traversal bloquee: @/root/link_out/f"},
      {"root", "link_out/new/x", "Tentative de path traversal bloquee: @/root/link_out/new/x"},
      // A dangling link is never stepped over: writing through it would land wherever it points.
      {"root", "dangle", "Chemin inaccessible: @/root/dangle (" + enoent + ")"},
      {"root", "dangle/x", "Chemin parent inaccessible: @/root/dangle (" + enoent + ")"},
      // The root itself must resolve.
      {"nope", "a", "Dossier racine inaccessible: @/nope (" + enoent + ")"},
  };
  for (const JoinCase& c : cases) {
    run([](const auto& root, std::string_view relative) { return safe_join_install_path(root, relative); }, c.root,
        c.relative, c.expected);
  }
}

TEST_F(PathJoinsTest, TransferJoin) {
  const std::string enoent = "No such file or directory (os error 2)";
  const JoinCase cases[] = {
      {"root", "a/file.txt", "ok:@/root/a/file.txt"},
      {"root", "a\\new.bin", "ok:@/root/a/new.bin"},
      {"root", "link_in/file.txt", "ok:@/root/a/file.txt"},
      {"root", "x/y/z.jar", "ok:@/root/x/y/z.jar"},
      {"root", "top.bin", "ok:@/root/top.bin"},
      {"root", "a/file.txt/x", "ok:@/root/a/file.txt/x"},
      {"root", "...", "ok:@/root/..."},
      {"root", "a..b/c..", "ok:@/root/a..b/c.."},
      // Absolute: shown normalised, "/" in front.
      {"root", "/abs", "chemin absolu rejete: /abs"},
      {"root", "\\abs\\x", "chemin absolu rejete: /abs/x"},
      // "..": shown as the normalised relative text.
      {"root", "a/../x", "path traversal bloque: a/../x"},
      {"root", "a\\..\\x", "path traversal bloque: a/../x"},
      {"root", "..", "path traversal bloque: .."},
      // Links leaving the root.
      {"root", "link_out/f", "path traversal bloque: @/root/link_out/f"},
      {"root", "link_out/new", "path traversal blocked: @/root/link_out/new"},
      {"root", "dangle", "impossible de resoudre @/root/dangle: " + enoent},
      {"root", "dangle/x", "dossier parent inaccessible: @/root/dangle"},
      // A missing root is created first; one that cannot be is refused.
      {"fresh/root", "x/y", "ok:@/fresh/root/x/y"},
      {"afile/sub", "x", "Dossier racine inaccessible: @/afile/sub (Not a directory (os error 20))"},
  };
  for (const JoinCase& c : cases) {
    run([](const auto& root, std::string_view relative) { return transfer_safe_join(root, relative); }, c.root,
        c.relative, c.expected);
  }
  EXPECT_TRUE(fs::is_directory(tmp / "fresh/root"));
}

// A control character refuses a relative path like a traversal, the text naming it whole: a NUL
// would otherwise cut the name short ("a/file.txt" exists), and no pack file has a control
// character in its name. A space and DEL are ordinary bytes.
TEST_F(PathJoinsTest, AControlByteIsRefusedByBothJoins) {
  using namespace std::string_literals;
  struct ControlCase {
    std::string relative;
    std::string install;   // safe_join_install_path's answer
    std::string transfer;  // transfer_safe_join's answer
  };
  const ControlCase cases[] = {
      {"a/file.txt\0.jar"s, "Tentative de path traversal bloquee: @/root/a/file.txt\0.jar"s,
       "path traversal bloque: a/file.txt\0.jar"s},
      {"a/file.txt\0"s, "Tentative de path traversal bloquee: @/root/a/file.txt\0"s,
       "path traversal bloque: a/file.txt\0"s},
      {"..\0/x"s, "Tentative de path traversal bloquee: @/root/..\0/x"s, "path traversal bloque: ..\0/x"s},
      {"a\\\x01.jar", "Tentative de path traversal bloquee: @/root/a/\x01.jar", "path traversal bloque: a/\x01.jar"},
      {"a/x\x1f", "Tentative de path traversal bloquee: @/root/a/x\x1f", "path traversal bloque: a/x\x1f"},
      {"a/x\n", "Tentative de path traversal bloquee: @/root/a/x\n", "path traversal bloque: a/x\n"},
      {"/abs\0"s, "Tentative de path traversal bloquee: /abs\0"s, "chemin absolu rejete: /abs\0"s},
      {"a/ x\x7f", "ok:@/root/a/ x\x7f", "ok:@/root/a/ x\x7f"},
  };
  for (const ControlCase& c : cases) {
    run([](const auto& root, std::string_view relative) { return safe_join_install_path(root, relative); }, "root",
        c.relative, c.install);
    run([](const auto& root, std::string_view relative) { return transfer_safe_join(root, relative); }, "root",
        c.relative, c.transfer);
  }
}

TEST_F(PathJoinsTest, ARootRemovedAfterItWasResolvedIsNamedAsBefore) {
  tmp.make_dir("gone");
  const ResolvedRoot root(tmp / "gone");
  fs::remove(tmp / "gone");
  const std::string enoent = "No such file or directory (os error 2)";
  EXPECT_EQ(safe_join_install_path(root, "a/b").error(), expand("Dossier racine inaccessible: @/gone (" + enoent + ")"));
  // The download folder is made again, as the join of an unresolved root would.
  EXPECT_EQ(transfer_safe_join(root, "a/b").value(), tmp / "gone/a/b");
  EXPECT_TRUE(fs::is_directory(tmp / "gone"));
}

}  // namespace
}  // namespace orvex::paths
