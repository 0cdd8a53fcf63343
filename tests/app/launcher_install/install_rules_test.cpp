// The install type and standard-location rules over Windows path texts: whole components, either
// separator, the drive letter in any case, every other component exactly.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/text/path_text.hpp"
#include "base/text/folder_prefix.hpp"
#include "app/launcher_install/install_location.hpp"
#include "app/launcher_install/install_type.hpp"
#include "base/platform/env.hpp"

namespace {

namespace launcher_install = orvex::launcher_install;
namespace text = orvex::text;
namespace platform = orvex::platform;
using Env = std::map<std::string, std::string, std::less<>>;

// Checks how an executable's path decides the install type and whether its place is a standard
// one, then the splitting into components that such comparisons need. The paths are plain texts
// and the environment is a fixed map, so the outcome doesn't depend on the system or on real
// folders. Type and place are separate answers: ProgramFiles gives msi and standard, while
// ProgramFiles(x86) and the Programs folder in LOCALAPPDATA give standard but portable. An msi
// extension settles the type without any environment.
const Env windows = {
    {"ProgramFiles", R"(C:\Program Files)"},
    {"ProgramFiles(x86)", R"(C:\Program Files (x86))"},
    {"LOCALAPPDATA", R"(C:\Users\ana\AppData\Local)"},
};

// The environment is given per case, since several cases need a single variable with an odd value
// instead of the usual three.
struct LocationCase {
  const char* name;
  std::string executable;
  Env env;
  std::string type;
  bool standard;
};

TEST(InstallRulesTest, TypeAndStandardLocationOfAnExecutable) {
  // Matching goes component by component: "Program FilesX" starts with the same letters as
  // "Program Files" but is another component, so it doesn't match. An empty variable has to be
  // ruled out explicitly, as an empty folder has no components and would be a prefix of every
  // path; for LOCALAPPDATA, the text \Programs would otherwise match the rooted path in its case.
  const std::vector<LocationCase> cases = {
      {"under ProgramFiles", R"(C:\Program Files\Product\Product.exe)", windows, "msi", true},
      {"lower-case drive letter", R"(c:\Program Files\Product\Product.exe)", windows, "msi", true},
      {"lower-case folder named so", R"(c:\program files\product\Product.exe)",
       {{"ProgramFiles", R"(c:\program files)"}}, "msi", true},
      {"component case differs", R"(C:\PROGRAM FILES\Product\Product.exe)", windows, "portable", false},
      {"lower-case components, folder in title case", R"(c:\program files\product\Product.exe)", windows, "portable",
       false},
      {"forward slashes", "C:/Program Files/Product/Product.exe", windows, "msi", true},
      {"doubled separators", R"(C:\\Program Files\\Product\Product.exe)", windows, "msi", true},
      {"name only begins with the folder's", R"(C:\Program FilesX\Product.exe)", windows, "portable", false},
      {"other drive", R"(D:\Program Files\Product\Product.exe)", windows, "portable", false},
      {"ProgramFiles(x86) is standard but not msi", R"(C:\Program Files (x86)\Product\Product.exe)", windows,
       "portable", true},
      {"LOCALAPPDATA\\Programs", R"(C:\Users\ana\AppData\Local\Programs\Orvex\Orvex.exe)", windows, "portable", true},
      {"LOCALAPPDATA with a final separator", R"(C:\Users\ana\AppData\Local\Programs\Orvex\Orvex.exe)",
       {{"LOCALAPPDATA", R"(C:\Users\ana\AppData\Local\)"}}, "portable", true},
      {"directly under LOCALAPPDATA", R"(C:\Users\ana\AppData\Local\Orvex\Orvex.exe)", windows, "portable", false},
      {"a portable folder", R"(D:\Games\Orvex\Orvex.exe)", windows, "portable", false},
      {"nothing set", R"(C:\Program Files\Product\Product.exe)", {}, "portable", false},
      {"ProgramFiles not UTF-8", "C:\\Program Files\xff\\Product\\Product.exe",
       {{"ProgramFiles", "C:\\Program Files\xff"}}, "portable", false},
      {"ProgramFiles empty matches nothing", R"(C:\Program Files\Product\Product.exe)", {{"ProgramFiles", ""}},
       "portable", false},
      {"LOCALAPPDATA empty matches nothing", R"(\Programs\Orvex\Orvex.exe)", {{"LOCALAPPDATA", ""}}, "portable",
       false},
      {"a Linux folder named by ProgramFiles", "/opt/Program Files/orvex/orvex-ulmar-launcher",
       {{"ProgramFiles", "/opt/Program Files"}}, "msi", true},
  };
  for (const LocationCase& c : cases) {
    // Built afresh for each case, so no variable carries over from the one before.
    const auto env = orvex::platform::fixed_env(c.env);
    EXPECT_EQ(launcher_install::detect_install_type(c.executable, env), c.type) << c.name;
    EXPECT_EQ(launcher_install::is_standard_location(c.executable, env), c.standard) << c.name;
  }
}

// No extension and an empty one are different results: "Orvex." has an empty extension,
// "placeholder" has none.
struct ExtensionCase {
  const char* path;
  std::optional<std::string> extension;
  std::string type;  // with no environment at all
};

TEST(InstallRulesTest, AnMsiFileIsAnMsiInstallWherever) {
  // Only the part after the last dot counts, in lower case, and a final separator is ignored. A
  // dot at the start belongs to the name, so ".msi" has no extension and stays portable.
  const std::vector<ExtensionCase> cases = {
      {R"(D:\Downloads\Orvex.msi)", "msi", "msi"},
      {R"(D:\Downloads\Orvex.MSI)", "msi", "msi"},
      {R"(D:\Downloads\Orvex.tar.msi)", "msi", "msi"},
      {R"(D:\Downloads\Orvex.msi\)", "msi", "msi"},
      {R"(D:\Downloads\.msi)", std::nullopt, "portable"},
      {R"(D:\Downloads\Orvex.exe)", "exe", "portable"},
      {R"(D:\Downloads\Orvex.)", "", "portable"},
      {R"(D:\Downloads\placeholder)", std::nullopt, "portable"},
      {R"(D:\Downloads\..)", std::nullopt, "portable"},
      {R"(D:\)", std::nullopt, "portable"},
      {"D:", std::nullopt, "portable"},
      {"", std::nullopt, "portable"},
      {"/srv/orvex.msi", "msi", "msi"},
  };
  // With nothing set, no folder rule can apply, so each msi below comes from the extension alone.
  const auto env = orvex::platform::fixed_env({});
  for (const ExtensionCase& c : cases) {
    EXPECT_EQ(launcher_install::extension_of(c.path), c.extension) << c.path;
    EXPECT_EQ(launcher_install::detect_install_type(c.path, env), c.type) << c.path;
  }
}

TEST(InstallRulesTest, ComponentsKeepDriveAndRootApart) {
  using V = std::vector<std::string>;
  // The root is a component of its own, written as a backslash. The drive letter is raised to
  // upper case, while a single dot and the final separator vanish.
  EXPECT_EQ(text::path_components(R"(c:\Program Files\.\x\)"), (V{"C:", "\\", "Program Files", "x"}));
  // No separator follows the drive, so there is no root component: the path is relative to the
  // drive's current folder.
  EXPECT_EQ(text::path_components("C:relative/x"), (V{"C:", "relative", "x"}));
  // Two dots are kept, not resolved, and a leading slash gives the same root component as a
  // backslash.
  EXPECT_EQ(text::path_components("/opt//orvex/../x"), (V{"\\", "opt", "orvex", "..", "x"}));
  // A rooted folder does not contain a path relative to the drive, and the reverse.
  EXPECT_FALSE(text::path_begins_with(R"(C:Program Files\x.exe)", R"(C:\Program Files)"));
  // The lists already part at the second component, the root on one side and "Program Files" on
  // the other.
  EXPECT_FALSE(text::path_begins_with(R"(C:\Program Files\x.exe)", "C:Program Files"));
  // A folder counts as lying within itself, and the final separator adds no component.
  EXPECT_TRUE(text::path_begins_with(R"(C:\Program Files)", R"(C:\Program Files\)"));
}

}  // namespace
