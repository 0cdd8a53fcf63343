/*
 * Builds launch plans against a small install laid out in a temporary folder and checks the class
 * path, module path, arguments and error texts that come out. The fixture loads a version record
 * from that install, then hands it with the manifest and placeholders to the Forge or the vanilla
 * builder. The target platform is passed in as a value, so Windows results are checked in the same
 * run as the host's, which the expectations take to be Linux. Tests shape a case by editing the
 * record, the manifest or the files before they ask for a plan. Loader selection, module path
 * parsing and library exclusion are tested on their own, without the fixture.
 */
#include "game/launch/launch_plan.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json/parse.hpp"
#include "game/launch/launch_paths.hpp"
#include "game/launch/version_records.hpp"
#include "support/launch_install.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class LaunchPlanTest : public ::testing::Test {
 protected:
  // `${library_directory}` points at the real folder under the temporary install, the same base
  // that lib() uses, so expanded paths can be compared with lib() results. `/natives` is plain
  // text that nothing here creates.
  LaunchPlanTest() : install_(test::build_launch_install(dir_.path())) {
    placeholders_["${library_directory}"] = (dir_ / "libraries").string();
    placeholders_["${natives_directory}"] = "/natives";
  }

  // Uses EXPECT because ASSERT macros need a function returning void. A failed load is therefore
  // reported, but the test goes on with a default value.
  json::Value record(std::string_view id) {
    auto loaded = load_version_json(dir_.path(), id);
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    return loaded ? *loaded : json::Value();
  }

  // Reads install_.manifest at the time of the call, so a test that changes the manifest first
  // sees the change in its next plan. The same holds for vanilla().
  std::expected<LaunchPlan, error::ContextError> forge(const json::Value& rec, const LaunchPlatform& platform) {
    return build_forge_launch_plan({dir_.path(), install_.manifest, rec, placeholders_, platform});
  }
  std::expected<LaunchPlan, error::ContextError> vanilla(const json::Value& rec, const LaunchPlatform& platform) {
    return build_vanilla_launch_plan({dir_.path(), install_.manifest, rec, placeholders_, platform});
  }

  std::filesystem::path lib(std::string_view relative) { return dir_ / "libraries" / relative; }

  // Members are initialised in the order they are declared, and install_ is built inside
  // dir_.path(), so dir_ has to stay first.
  test::TempDir dir_;
  test::LaunchInstall install_;
  PlaceholderMap placeholders_;
};

TEST(SelectModLoader, LowerCasesAsciiAndComparesExactly) {
  struct Case {
    const char* type;
    const char* profile;
  };
  // The type is lower-cased but not trimmed: " forge" with its leading space falls back to
  // vanilla, as do the empty string and the unlisted "quilt".
  const Case cases[] = {{"FORGE", "forge"},    {"NeoForge", "neoforge"}, {"fabric", "fabric"}, {" forge", "vanilla"},
                        {"quilt", "vanilla"},  {"", "vanilla"},          {"vanilla", "vanilla"}};
  for (const auto& c : cases) {
    records::ModpackManifest manifest;
    manifest.modLoader.type = c.type;
    EXPECT_EQ(select_mod_loader(manifest)->name(), c.profile) << c.type;
  }
}

TEST_F(LaunchPlanTest, ForgePlanUsesTheParentJarAndAModulePathThatReducesTheClasspath) {
  const auto rec = record(install_.forge_id);
  auto plan = forge(rec, host_launch_platform());
  ASSERT_TRUE(plan.has_value()) << plan.error().full_text();
  // The record is the Forge one, yet the jar comes from the 1.20.1 folder, and it must be the last
  // class path entry.
  const auto main_jar = dir_ / "versions/1.20.1/1.20.1.jar";
  EXPECT_EQ(plan->class_path.back(), main_jar);
  EXPECT_EQ(plan->main_class, kBootstrapLauncherClass);
  EXPECT_THAT(plan->module_path, ElementsAre(lib(install_.module_jars[0]), lib(install_.module_jars[1])));
  // A jar that is on the module path must not be listed a second time on the class path.
  for (const auto& module : plan->module_path) EXPECT_THAT(plan->class_path, Not(Contains(module)));
  EXPECT_THAT(plan->class_path, Contains(lib("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar")));
  EXPECT_THAT(plan->class_path, Contains(lib("only/linux/onlylinux/1.0/onlylinux-1.0.jar")));
  EXPECT_THAT(plan->class_path, Not(Contains(lib("only/windows/onlywindows/1.0/onlywindows-1.0.jar"))));
  // The inherited "-cp ${classpath}" lists the reduced classpath.
  const auto cp = std::find(plan->jvm_args.begin(), plan->jvm_args.end(), "-cp");
  // Has to be an ASSERT, since the next line steps past cp and reads the argument after it.
  ASSERT_NE(cp, plan->jvm_args.end());
  EXPECT_EQ(*std::next(cp), join_classpath(plan->class_path, ':'));
  EXPECT_THAT(plan->jvm_args, Not(Contains("-XX:HeapDumpPath=heapdump")));
  EXPECT_THAT(plan->game_args, Not(Contains("--demo")));
  EXPECT_THAT(plan->game_args, Contains("forgeclient"));
  // The folder follows the Forge id although the main jar belongs to 1.20.1, and it is not the
  // `/natives` text held by the placeholder.
  EXPECT_EQ(plan->natives_dir, dir_ / "versions" / install_.forge_id / "natives");
  EXPECT_TRUE(plan->needs_natives);
}

TEST_F(LaunchPlanTest, WindowsValuesRunAsATableBesideLinux) {
  const auto rec = record(install_.forge_id);
  auto plan = forge(rec, windows_launch_platform());
  ASSERT_TRUE(plan.has_value()) << plan.error().full_text();
  EXPECT_THAT(plan->class_path, Contains(lib("only/windows/onlywindows/1.0/onlywindows-1.0.jar")));
  EXPECT_THAT(plan->class_path, Not(Contains(lib("only/linux/onlylinux/1.0/onlylinux-1.0.jar"))));
  EXPECT_THAT(plan->jvm_args, Contains("-XX:HeapDumpPath=heapdump"));
  // The module path value was joined with ";", which is the Windows separator.
  EXPECT_EQ(plan->module_path.size(), 2u);
  const auto cp = std::find(plan->jvm_args.begin(), plan->jvm_args.end(), "-cp");
  ASSERT_NE(cp, plan->jvm_args.end());
  // The whole class path is one argument after "-cp". With ";" as separator a drive colon inside
  // an entry could not split it.
  EXPECT_EQ(*std::next(cp), join_classpath(plan->class_path, ';'));
}

TEST_F(LaunchPlanTest, VanillaPlanTakesTheJarOfTheLaunchVersion) {
  const auto rec = record(install_.forge_id);
  // The Forge builder succeeds with this same record because it finds the 1.20.1 jar. The vanilla
  // builder looks for versions/<forge id>/<forge id>.jar, which the fixture does not create.
  auto plan = vanilla(rec, host_launch_platform());
  ASSERT_FALSE(plan.has_value());
  EXPECT_EQ(plan.error().outermost(),
            "JAR principal absent: " + (dir_ / "versions" / install_.forge_id / (install_.forge_id + ".jar")).string() +
                " (synchronisez le modpack)");
  auto plain = vanilla(record(install_.vanilla_id), host_launch_platform());
  ASSERT_FALSE(plain.has_value());  // launch.versionId still names the Forge version
  // A zip with one dummy entry is enough, as building the plan needs no game class inside the jar.
  test::write_zip(dir_ / "versions" / install_.forge_id / (install_.forge_id + ".jar"), {{"a", "b"}});
  auto built = vanilla(rec, host_launch_platform());
  ASSERT_TRUE(built.has_value()) << built.error().full_text();
  // The module path stays empty even though the record is Forge's and the main class is still the
  // bootstrap launcher.
  EXPECT_TRUE(built->module_path.empty());
  EXPECT_EQ(built->main_class, kBootstrapLauncherClass);
}

TEST_F(LaunchPlanTest, JarIdsThatLeaveTheVersionsFolderAreRefusedByBothPlans) {
  // An id has to be a single plain folder name. "sub/x" is refused though it stays below the
  // versions folder, and "a\\b" (the text a\b) is refused although Linux would accept that as a
  // file name.
  for (const auto* id : {"../x", "../../x", "a\\b", "sub/x", ".."}) {
    // Loaded anew for each id, so an override from one round cannot reach the next.
    auto rec = record(install_.forge_id);
    (*rec.if_object())["jar"] = json::Value(id);
    for (const bool is_forge : {true, false}) {
      auto plan = is_forge ? forge(rec, host_launch_platform()) : vanilla(rec, host_launch_platform());
      ASSERT_FALSE(plan.has_value()) << id;
      EXPECT_EQ(plan.error().outermost(), std::string("Nom de version JAR invalide dans le version JSON: ") + id);
    }
  }
}

TEST_F(LaunchPlanTest, SrgJarOnlyWithoutTheBootstrapLauncher) {
  test::write_zip(dir_ / "libraries/net/minecraft/client/1.20.1/client-1.20.1-srg.jar", {{"a", "b"}});
  // A plain file sitting beside the version folder must neither fail the plan nor hide the srg
  // jar.
  dir_.write_file("libraries/net/minecraft/client/notadir", "x");
  const auto srg = lib("net/minecraft/client/1.20.1/client-1.20.1-srg.jar");
  const auto rec = record(install_.forge_id);
  auto with_bootstrap = forge(rec, host_launch_platform());
  ASSERT_TRUE(with_bootstrap.has_value());
  // The srg jar exists on disk at this point, so its absence comes from the main class being the
  // bootstrap launcher.
  EXPECT_THAT(with_bootstrap->class_path, Not(Contains(srg)));
  // The manifest's main class takes precedence over the one in the record, which is what switches
  // the plan to the srg jar.
  install_.manifest.launch.mainClass = "net.minecraft.client.main.Main";
  auto other = forge(rec, host_launch_platform());
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->main_class, "net.minecraft.client.main.Main");
  // The srg jar takes the last place, which the version jar holds when the bootstrap launcher is
  // used.
  EXPECT_EQ(other->class_path.back(), srg);
}

TEST_F(LaunchPlanTest, MissingFilesAndClassesAreNamed) {
  // One ordinary library and one module path jar are removed. Both count, which gives the 2 in the
  // two messages below.
  std::filesystem::remove(lib("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"));
  std::filesystem::remove(lib(install_.module_jars[0]));
  auto plan = forge(record(install_.forge_id), host_launch_platform());
  ASSERT_FALSE(plan.has_value());
  EXPECT_EQ(plan.error().outermost(), "2 bibliothèque(s) Forge manquante(s) sous " + (dir_ / "libraries").string() +
                                          ". Synchronisez le modpack.");
  // The launch version's own jar is absent here too, so this also fixes the order: missing
  // libraries are reported before a missing main jar.
  auto vanilla_plan = vanilla(record(install_.forge_id), host_launch_platform());
  ASSERT_FALSE(vanilla_plan.has_value());
  EXPECT_EQ(vanilla_plan.error().outermost(), "2 bibliothèque(s) Minecraft manquante(s). Synchronisez le modpack.");

  // An empty library object has no name from which to derive a path. The outermost message names
  // the step, and the innermost one carries the reason.
  auto unresolvable = forge(*json::parse(R"({"libraries": [{}]})"), host_launch_platform());
  ASSERT_FALSE(unresolvable.has_value());
  EXPECT_EQ(unresolvable.error().outermost(), "Extraction des bibliothèques Forge");
  EXPECT_THAT(unresolvable.error().messages().back(), ::testing::StartsWith("Bibliothèque non résolvable"));

  // The record names a jar but no main class, and each builder answers with its own wording.
  const auto no_main = *json::parse(R"({"jar": "1.20.1"})");
  auto forge_no_main = forge(no_main, host_launch_platform());
  ASSERT_FALSE(forge_no_main.has_value());
  EXPECT_EQ(forge_no_main.error().outermost(), "mainClass Forge introuvable");
  auto vanilla_no_main = vanilla(no_main, host_launch_platform());
  ASSERT_FALSE(vanilla_no_main.has_value());
  EXPECT_EQ(vanilla_no_main.error().outermost(), "mainClass introuvable dans la version");
}

TEST(ModulePathEntries, FirstFlagWithAValueSplitOnTheSeparator) {
  EXPECT_THAT(module_path_entries({"-p", "a.jar:b.jar"}, ':'), ElementsAre("a.jar", "b.jar"));
  // Splitting gives " a.jar ", " " and "b.jar ". The pieces are trimmed and the blank one is
  // dropped.
  EXPECT_THAT(module_path_entries({"-p", " a.jar : :b.jar "}, ':'), ElementsAre("a.jar", "b.jar"));
  // "-p" wins although "--module-path" comes first, so position in the argument list does not
  // decide between the two.
  EXPECT_THAT(module_path_entries({"--module-path", "x.jar", "-p", "y.jar"}, ':'), ElementsAre("y.jar"));
  // A trailing "-p" has no value after it, so the search falls back to "--module-path".
  EXPECT_THAT(module_path_entries({"--module-path", "x.jar", "-p"}, ':'), ElementsAre("x.jar"));
  EXPECT_TRUE(module_path_entries({"-x", "-p"}, ':').empty());
  EXPECT_THAT(module_path_entries({"-p", "C:\\a.jar;C:\\b.jar"}, ';'), ElementsAre("C:\\a.jar", "C:\\b.jar"));
  EXPECT_TRUE(has_module_path_flag({"--module-path"}));
  // A flag counts only as a whole argument: neither the "=x" form nor a longer word starting with
  // "-p" matches.
  EXPECT_FALSE(has_module_path_flag({"--module-path=x", "-pp"}));
}

TEST(ExcludeLibrariesByName, DropsSameFilesAndSameNamesAnywhere) {
  test::TempDir dir;
  const auto a = dir.write_file("mods/a.jar", "a");
  const auto b = dir.write_file("elsewhere/b.jar", "b");
  const auto c = dir.write_file("c.jar", "c");
  std::filesystem::create_symlink(c, dir / "c-link.jar");
  // The first two and gone/b.jar go because their file names match an excluded jar, even where
  // that path does not exist. c-link.jar shares no name and goes because it resolves to c.jar.
  // d.jar is not on disk either and is kept, so a library need not exist to pass.
  const auto kept = exclude_libraries_by_name({a, b, dir / "c-link.jar", dir / "gone/b.jar", dir / "d.jar"},
                                              {dir / "mp/a.jar", dir / "mp2/b.jar", c});
  EXPECT_THAT(kept, ElementsAre(dir / "d.jar"));
}

// The exclusion matches files by their resolved path: another name for the same file through a
// link is dropped, a second hard link to it (its own path) is not, nor a file that is only alike.
TEST(ExcludeLibrariesByName, SameFileMeansSameResolvedPath) {
  test::TempDir dir;
  const auto module = dir.write_file("mp/mod.jar", "m");
  std::filesystem::create_symlink(module, dir / "via-link.jar");
  std::filesystem::create_hard_link(module, dir / "hard.jar");
  const auto twin = dir.write_file("twin.jar", "m");
  // Apart from module itself, no candidate is called mod.jar, so the name rule cannot decide these
  // cases. twin.jar has the same content as the module and still stays.
  const auto kept = exclude_libraries_by_name({dir / "via-link.jar", dir / "hard.jar", twin, module}, {module});
  EXPECT_THAT(kept, ElementsAre(dir / "hard.jar", twin));
}

}  // namespace
}  // namespace orvex::launch
