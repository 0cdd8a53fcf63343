/*
 * Compares the full argument list, order included, and the warnings logged while it is built, then
 * checks the small helpers one by one. The rows assemble their expected list from the shared
 * preset and encoding flags plus literals. The order they fix is base arguments or preset,
 * encodings, memory, natives folder, user arguments and last the stack size. Moving a group in the
 * builder therefore breaks several rows at once.
 */
#include "game/launch/jvm_args.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace orvex::launch {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Expected in each row except where the base arguments already set one of them; then only the
// other two are added.
const std::vector<std::string> kEncodings = {"-Dfile.encoding=UTF-8", "-Dsun.stdout.encoding=UTF-8",
                                             "-Dsun.stderr.encoding=UTF-8"};

// Flattens the parts in the order given, so a row can mix the shared lists with flags written in
// place.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The position of each flag counts, as the lists are compared element by element. HotSpot also
// wants the unlock option before the experimental flags it enables, such as G1NewSizePercent.
const std::vector<std::string> kPreset = {
    "-XX:+UseG1GC", "-XX:+ParallelRefProcEnabled", "-XX:MaxGCPauseMillis=130", "-XX:+UnlockExperimentalVMOptions",
    "-XX:+DisableExplicitGC", "-XX:+AlwaysPreTouch", "-XX:G1NewSizePercent=28", "-XX:G1MaxNewSizePercent=40",
    "-XX:G1HeapRegionSize=16M", "-XX:G1ReservePercent=15", "-XX:G1HeapWastePercent=5", "-XX:G1MixedGCCountTarget=3",
    "-XX:InitiatingHeapOccupancyPercent=20", "-XX:G1MixedGCLiveThresholdPercent=90",
    "-XX:G1RSetUpdatingPauseTimePercent=5", "-XX:SurvivorRatio=32", "-XX:MaxTenuringThreshold=1",
    "-XX:+PerfDisableSharedMem", "-XX:+UseStringDeduplication"};

// Removes flags by their whole text, so a row must give the preset's value
// (`MaxGCPauseMillis=130`) and not the user's (`50`). The order of the rest is kept.
std::vector<std::string> preset_without(std::initializer_list<std::string_view> gone) {
  std::vector<std::string> out;
  for (const auto& f : kPreset) {
    if (std::find(gone.begin(), gone.end(), f) == gone.end()) out.push_back(f);
  }
  return out;
}

// A dropped flag takes its value with it under one warning: `-cp evil.jar` logs only `-cp`. The
// preset gives way by flag name, whatever the sign or value, so `-XX:-UseStringDeduplication`
// removes the preset's `+` form. The unlock flag is the exception and then appears twice.
TEST(BuildJvmArgs, TheListsOfEachCase) {
  struct Case {
    const char* what;
    JvmArgsInput input;
    std::vector<std::string> expected;
    // Warnings in the order logged; an empty list means the arguments were kept or dropped without
    // a word, as for a blank one.
    std::vector<std::string> warnings;
  };
  // With a stack size set, other `-Xss` values disappear: base `-Xss1M` in the first row, user
  // `-Xss2M` in the last, neither with a warning. The chosen size is written after the base
  // arguments and again at the very end.
  const Case cases[] = {
      {"stack size replaces the base -Xss and closes the list",
       {.base_jvm_args = {"-Xss1M", "-cp", "x"}, .thread_stack_size = "5M"},
       concat({{"-cp", "x", "-Xss5M"}, kEncodings, {"-Xss5M"}}),
       {}},
      {"user -cp pair dropped", {.user_jvm_args = {"-cp", "evil.jar"}}, kEncodings,
       {"JVM arg utilisateur banni filtré: -cp"}},
      {"lone user -cp dropped", {.user_jvm_args = {"-cp"}}, kEncodings, {"JVM arg utilisateur banni filtré: -cp"}},
      {"--add-opens pair kept",
       {.user_jvm_args = {"--add-opens", "java.base/java.lang=ALL-UNNAMED"}},
       concat({kEncodings, {"--add-opens", "java.base/java.lang=ALL-UNNAMED"}}),
       {}},
      {"--add-opens with a suspicious value",
       {.user_jvm_args = {"--add-opens", "a;b"}},
       kEncodings,
       {"Valeur JVM arg utilisateur suspecte filtrée: --add-opens a;b"}},
      {"banned agent with a leading blank", {.user_jvm_args = {" -javaagent:x.jar"}}, kEncodings,
       {"JVM arg utilisateur banni filtré: -javaagent:x.jar"}},
      {"suspicious properties dropped, a single & kept",
       {.user_jvm_args = {"-Da=$(id)", "-Db=x|y", "-Dc=x&y", "-Dd=a&&b", "-De=`x`"}},
       concat({kEncodings, {"-Dc=x&y"}}),
       {"JVM arg utilisateur suspect filtré: -Da=$(id)", "JVM arg utilisateur suspect filtré: -Db=x|y",
        "JVM arg utilisateur suspect filtré: -Dd=a&&b", "JVM arg utilisateur suspect filtré: -De=`x`"}},
      {"options files are banned: they could bring any option back",
       {.user_jvm_args = {"@args.txt", " -XX:VMOptionsFile=x", "--add-modules", "@more.txt", "-Dok=1"}},
       concat({kEncodings, {"-Dok=1"}}),
       {"JVM arg utilisateur banni filtré: @args.txt", "JVM arg utilisateur banni filtré: -XX:VMOptionsFile=x",
        "JVM arg utilisateur banni filtré: --add-modules"}},
      {"blank argument dropped silently", {.user_jvm_args = {"  ", "-Dx=1"}}, concat({kEncodings, {"-Dx=1"}}), {}},
      {"another collector leaves the preset out",
       {.user_jvm_args = {"-XX:+UseZGC"}, .jvm_optimized = true},
       concat({kEncodings, {"-XX:+UseZGC"}}),
       {}},
      {"a user G1 flag removes the preset's own",
       {.user_jvm_args = {"-XX:+UseG1GC", "-XX:MaxGCPauseMillis=50", "-XX:-UseStringDeduplication"},
        .jvm_optimized = true},
       concat({preset_without({"-XX:+UseG1GC", "-XX:MaxGCPauseMillis=130", "-XX:+UseStringDeduplication"}), kEncodings,
               {"-XX:+UseG1GC", "-XX:MaxGCPauseMillis=50", "-XX:-UseStringDeduplication"}}),
       {}},
      {"the unlock flag is never left out",
       {.user_jvm_args = {"-XX:+UnlockExperimentalVMOptions"}, .jvm_optimized = true},
       concat({kPreset, kEncodings, {"-XX:+UnlockExperimentalVMOptions"}}),
       {}},
      {"a base encoding suppresses ours, a user one does not",
       {.base_jvm_args = {"-Dfile.encoding=Cp1252"}, .user_jvm_args = {"-Dsun.stdout.encoding=X"}},
       {"-Dfile.encoding=Cp1252", "-Dsun.stdout.encoding=UTF-8", "-Dsun.stderr.encoding=UTF-8",
        "-Dsun.stdout.encoding=X"},
       {}},
      {"everything in order",
       {.base_jvm_args = {"-cp", "a"},
        .user_jvm_args = {"-Xss2M", "-Dx=1"},
        .thread_stack_size = "5M",
        .natives_dir = "/n",
        .min_memory_mb = 1024,
        .max_memory_mb = 4096},
       concat({{"-cp", "a", "-Xss5M"}, kEncodings,
               {"-Xms1024M", "-Xmx4096M", "-Djava.library.path=/n", "-Djna.tmpdir=/n",
                "-Dorg.lwjgl.system.SharedLibraryExtractPath=/n", "-Dio.netty.native.workdir=/n", "-Dx=1", "-Xss5M"}}),
       {}},
  };
  for (const auto& c : cases) {
    // Created before the call and renewed for each row, so a row sees its own records only.
    test::LogCapture capture;
    EXPECT_THAT(build_jvm_args(c.input), ElementsAreArray(c.expected)) << c.what;
    std::vector<std::string> warnings;
    for (const auto& r : capture.records()) {
      // Keeps the warnings of this one log target, so other records do not disturb the comparison.
      // The target is matched as exact text: renaming it in the builder would make the expected
      // warnings seem absent.
      if (r.level == log::Level::Warn && r.target == "orvex_ulmar_launcher_lib::launch::jvm_args") {
        warnings.push_back(r.message);
      }
    }
    EXPECT_THAT(warnings, ElementsAreArray(c.warnings)) << c.what;
  }
}

TEST(JvmArgHelpers, SmallRules) {
  // Half of the total, kept between 4096 and 8192: 4096 would give 2048 and is raised, 8193 gives
  // 4096 by integer division, 8194 gives 4097, and 65536 would give 32768 and is cut to 8192.
  EXPECT_EQ(auto_max_memory_mb(4096), 4096u);
  EXPECT_EQ(auto_max_memory_mb(8193), 4096u);
  EXPECT_EQ(auto_max_memory_mb(8194), 4097u);
  EXPECT_EQ(auto_max_memory_mb(12000), 6000u);
  EXPECT_EQ(auto_max_memory_mb(16384), 8192u);
  EXPECT_EQ(auto_max_memory_mb(65536), 8192u);
  // Only the separate tokens `-cp` and `-classpath` are recognised; the long form and a value
  // joined with `=` are not.
  EXPECT_FALSE(has_classpath_flag({"--class-path", "-cp=x"}));
  EXPECT_TRUE(has_classpath_flag({"-cp"}));
  EXPECT_TRUE(has_classpath_flag({"-classpath"}));
  // `-p` takes the next token as its value, while a pair flag at the end of the list stays alone
  // instead of reading past it.
  EXPECT_THAT(group_jvm_flag_pairs({"-p", "x", "-Dy", "--add-opens"}),
              ElementsAre(ElementsAre("-p", "x"), ElementsAre("-Dy"), ElementsAre("--add-opens")));
  // The explicit length carries the NUL into the view, which a plain literal would end at.
  EXPECT_TRUE(has_shell_metacharacters(std::string_view("a\0b", 3)));
  // A single `&` and a bare `$` pass, whereas the table above has `&&` and `$(` dropped.
  EXPECT_FALSE(has_shell_metacharacters("a&b$c"));
}

}  // namespace
}  // namespace orvex::launch
