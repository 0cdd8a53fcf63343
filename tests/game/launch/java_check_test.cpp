// Which Java the launch runs: the configured path, the runtime folder layouts, the bundle carry-over
// and the refusals; the version refusals.
#include "game/launch/java_check.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

namespace fs = std::filesystem;

// Reduces any outcome to one string. A success or another kind of error gets its own prefix, so a
// wrong outcome fails the comparison with a readable text instead of reading an absent error.
std::string refusal_of(const std::expected<fs::path, LaunchError>& resolved) {
  if (resolved) return "resolved to " + resolved->string();
  // get_if gives null when the error holds another kind, which the last line turns into a "not
  // JavaNotFound" text.
  const auto* java = std::get_if<LaunchError::JavaNotFound>(&resolved.error().kind());
  return java ? java->text : "not JavaNotFound: " + resolved.error().display_text();
}

// `candidate` is the path the message must name: the configured path itself when nothing exists
// there, or its `bin/java` when the configured path is a folder without a runtime.
std::string not_found(const fs::path& candidate) {
  return "Java introuvable: " + candidate.string() +
         ". Vérifiez Paramètres > Java ou installez Java 21 depuis adoptium.test.";
}

// Builds every layout in one temporary folder, then resolves each configured path and compares the
// executable found or the refusal. The java files are empty: the expected results depend on which
// files exist and how they are named, not on running them.
TEST(ResolveJavaExecutable, RuntimeFolderLayoutsAndTheBundleCarryOver) {
  test::TempDir dir;
  const auto bin = dir.write_file("plain/bin/java", "");
  const auto bundle = dir.write_file("bundled/OrvexJavaRuntime.jdk/Contents/Home/bin/java", "");
  const auto mac = dir.write_file("mac/Contents/Home/bin/java", "");
  // The first layout wins when several are there.
  const auto both = dir.write_file("both/bin/java", "");
  dir.write_file("both/OrvexJavaRuntime.jdk/Contents/Home/bin/java", "");
  // A path saved for the older layout, whose file has gone since the runtime moved into the bundle.
  const auto carried = dir.write_file("moved/OrvexJavaRuntime.jdk/Contents/Home/bin/java", "");
  // A configured path may name the executable directly; `JAVA` is accepted and returned with its
  // own spelling.
  const auto named = dir.write_file("named/JAVA", "");
  dir.make_dir("empty");
  // This file exists, but its name is neither java nor java.exe, so it gets the refusal about the
  // name rather than the one for a missing file.
  dir.write_file("java8", "");
  // The result is expected under `linked`, not `plain`: the link is followed to find the file but
  // kept in the returned path.
  fs::create_directory_symlink(dir / "plain", dir / "linked");

  struct Case {
    const char* name;
    std::string configured;
    std::optional<fs::path> java;  // none: refused with `refusal`
    std::string refusal;
  };
  // In the carry-over row, `moved/Contents/Home/bin/java` no longer exists and resolves to the
  // same tail under `moved/OrvexJavaRuntime.jdk`. When that target is missing too, as for `old`,
  // the refusal names the path that was configured and not the one tried in its place.
  const Case cases[] = {
      {"bin", (dir / "plain").string(), bin, ""},
      {"bundle", (dir / "bundled").string(), bundle, ""},
      {"Contents/Home", (dir / "mac").string(), mac, ""},
      {"first layout first", (dir / "both").string(), both, ""},
      {"a link to a runtime folder", (dir / "linked").string(), dir / "linked/bin/java", ""},
      {"carry-over", (dir / "moved/Contents/Home/bin/java").string(), carried, ""},
      {"the executable itself, any ASCII case", named.string(), named, ""},
      {"a folder without a runtime", (dir / "empty").string(), std::nullopt, not_found(dir / "empty/bin/java")},
      {"missing", (dir / "gone/bin/java").string(), std::nullopt, not_found(dir / "gone/bin/java")},
      {"no carry-over target", (dir / "old/Contents/Home/bin/java").string(), std::nullopt,
       not_found(dir / "old/Contents/Home/bin/java")},
      {"java8", (dir / "java8").string(), std::nullopt,
       "Le chemin Java configuré ne pointe pas sur un exécutable Java (java/java.exe) : " + (dir / "java8").string() +
           ". Corrigez-le dans Paramètres > Java."},
      // Cut at the NUL they would name the runtime folder and its java: they name nothing.
      {"a folder's name and a NUL", (dir / "plain").string() + std::string(1, '\0'), std::nullopt,
       not_found((dir / "plain").string() + std::string(1, '\0'))},
      {"the executable's name and a NUL", bin.string() + std::string("\0x", 2), std::nullopt,
       not_found(bin.string() + std::string("\0x", 2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The domain passed here is the one that ends the not_found text, so both sides must use the
    // same default.
    const auto resolved = resolve_java_executable(c.configured, std::nullopt, java_download_domain());
    if (c.java) {
      ASSERT_TRUE(resolved.has_value()) << refusal_of(resolved);
      EXPECT_EQ(*resolved, *c.java);
    } else {
      EXPECT_EQ(refusal_of(resolved), c.refusal);
    }
  }
}

// Both runtimes exist, so the path returned shows which setting was used. The profile's path is
// taken only when the request has none.
TEST(ResolveJavaExecutable, TheRequestsPathBeforeTheProfilesAndNoneConfigured) {
  test::TempDir dir;
  const auto request = dir.write_file("request/bin/java", "");
  const auto profile = dir.write_file("profile/bin/java", "");
  EXPECT_EQ(resolve_java_executable((dir / "request").string(), (dir / "profile").string(), "x").value(), request);
  EXPECT_EQ(resolve_java_executable(std::nullopt, (dir / "profile").string(), "x").value(), profile);

  const std::string none = "Aucun chemin Java configuré. Allez dans Paramètres > Java pour le définir.";
  // A blank request path is not passed over for the profile's.
  EXPECT_EQ(refusal_of(resolve_java_executable("  \t", (dir / "profile").string(), "x")), none);
  EXPECT_EQ(refusal_of(resolve_java_executable("", std::nullopt, "x")), none);
  EXPECT_EQ(refusal_of(resolve_java_executable(std::nullopt, std::nullopt, "x")), none);
  // display_text puts its own prefix before the stored text; refusal_of returns the stored text
  // alone, so the prefix is checked here.
  EXPECT_EQ(resolve_java_executable(std::nullopt, std::nullopt, "x").error().display_text(),
            "Chemin Java introuvable: " + none);
}

TEST(ResolveJavaExecutable, ARelativePathIsMadeAbsolute) {
  test::TempDir dir;
  const auto java = dir.write_file("rt/bin/java", "");
  // The working directory belongs to the whole process. It is restored before the assertions,
  // since a failing ASSERT_TRUE leaves the test at once and later tests would run from a deleted
  // folder.
  const auto previous = fs::current_path();
  fs::current_path(dir.path());
  const auto resolved = resolve_java_executable("rt", std::nullopt, "x");
  fs::current_path(previous);
  ASSERT_TRUE(resolved.has_value()) << refusal_of(resolved);
  EXPECT_TRUE(resolved->is_absolute());
  EXPECT_EQ(*resolved, java);
}

TEST(JavaDownloadDomain, TheHostOfTheSite) {
  EXPECT_EQ(java_download_domain("https://adoptium.net/"), "adoptium.net");
  EXPECT_EQ(java_download_domain("https://Adoptium.NET:443/temurin/releases/"), "adoptium.net");
  EXPECT_EQ(java_download_domain(), "adoptium.test");
}

// The first argument is the version the manifest asks for and the second the one detected, if any.
// No value returned means the launch may go on.
TEST(JavaVersionError, TheManifestsRequirementFirstThenTheDetectedVersion) {
  EXPECT_EQ(java_version_error(17, 21),
            "Ce modpack demande Java 17, incompatible avec cette version du launcher qui prend uniquement en charge "
            "Java 21.");
  // A manifest asking for 17 is refused with the same text whether Java was detected or not, so
  // the requirement is judged before the detection.
  EXPECT_EQ(java_version_error(17, std::nullopt), java_version_error(17, 21));
  EXPECT_EQ(java_version_error(21, std::nullopt),
            "Impossible de vérifier la version Java configurée. Ce launcher nécessite exactement Java 21.");
  EXPECT_EQ(java_version_error(21, 8),
            "Ce launcher nécessite exactement Java 21. Java 8 détecté — l'installation automatique de Java 21 est "
            "requise.");
  EXPECT_EQ(java_version_error(21, 21), std::nullopt);
  // Exactly 21: a newer runtime is refused as an older one is.
  for (const std::uint32_t newer : {22u, 25u}) {
    // The refusal names the detected version, so 22 and 25 must each appear in their own text.
    EXPECT_EQ(java_version_error(21, newer), fmt::format("Ce launcher nécessite exactement Java 21. Java {} détecté — "
                                                         "l'installation automatique de Java 21 est requise.",
                                                         newer));
  }
}

}  // namespace
}  // namespace orvex::launch
