// Detection over an injected environment and JVM folder, with fake launchers.
#include "game/java/detect_java_runtimes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/records/record.hpp"
#include "java_fixture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoJava21 =
    "Aucun runtime Java 21 utilisable détecté. Le launcher l'installera automatiquement au prochain lancement.";

// The environment and the vendor folders come in as arguments, so a Java installed on the machine,
// or its own JAVA_HOME and PATH, cannot alter the result.
class DetectTest : public ::testing::Test {
 protected:
  // A runtime home whose bin/java answers `version`.
  fs::path runtime(const std::string& home, const std::string& version) {
    // The launcher is a script that answers with the wanted version, so detection runs a real
    // program without needing a JDK.
    test::write_executable(tmp / home / "bin/java", test::java_script(version));
    return tmp / home;
  }

  records::JavaDetectionResult detect(std::optional<std::string> configured,
                                      std::map<std::string, std::string, std::less<>> env,
                                      std::vector<fs::path> vendor_dirs = {}) {
    DetectionSources sources{platform::fixed_env(std::move(env)), std::move(vendor_dirs), kProbeLimit};
    return detect_java_runtimes(records::JavaDetectionRequest{std::move(configured)}, sources);
  }

  // One line per entry: path | version | major | source | exists | recommended.
  std::vector<std::string> rows(const records::JavaDetectionResult& result) {
    std::vector<std::string> out;
    for (const auto& e : result.runtimes) {
      std::string path = e.path;
      // The temporary folder has another name on each run; "T" in its place lets the expected rows
      // be written out. Paths outside it, such as a bare "java", stay as they are.
      if (path.starts_with(tmp.path().string())) path = "T" + path.substr(tmp.path().string().size());
      // A major version that could not be told is shown as "-", which keeps it apart from any
      // number.
      out.push_back(path + " | " + e.version + " | " + (e.major ? std::to_string(*e.major) : "-") + " | " + e.source +
                    " | " + (e.exists ? "exists" : "absent") + (e.recommended ? " | recommended" : ""));
    }
    return out;
  }

  orvex::test::TempDir tmp;
};

TEST_F(DetectTest, ConfiguredPathRules) {
  runtime("jdk21", "21.0.5");
  // A home without a launcher: it is still listed, as absent, so that the user's own choice does
  // not vanish from the answer.
  fs::create_directories(tmp / "empty-home");
  // A program with another name is never run: it would leave its marker.
  test::write_executable(tmp / "tools/launcher", "#!/bin/sh\ntouch " + (tmp / "ran").string() + "\n");
  struct Case {
    std::optional<std::string> configured;
    std::vector<std::string> rows;
  };
  // Null, empty and blank settings give no candidate at all. A folder is taken for a home and gets
  // bin/java added, while a path to the launcher itself is used as it stands, so rows four and
  // five end in the same entry.
  const Case cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {" \t ", {}},
      {(tmp / "jdk21").string(), {"T/jdk21/bin/java | 21.0.5 | 21 | configured | exists | recommended"}},
      {(tmp / "jdk21/bin/java").string(), {"T/jdk21/bin/java | 21.0.5 | 21 | configured | exists | recommended"}},
      {(tmp / "empty-home").string(), {"T/empty-home/bin/java | not found | - | configured | absent"}},
      {(tmp / "tools/launcher").string(), {"T/tools/launcher | exécutable Java non reconnu | - | configured | exists"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured.value_or("(null)"));
    auto result = detect(c.configured, {});
    EXPECT_EQ(rows(result), c.rows);
    // The setting is handed back exactly as it came, even when it was blank and therefore ignored.
    EXPECT_EQ(result.configuredPath, c.configured);
    EXPECT_TRUE(result.autoInstallSupported);
    // The message appears exactly when nothing is recommended. The test for an empty list comes
    // first because c.rows[0] would not exist.
    EXPECT_EQ(result.message.has_value(), c.rows.empty() || c.rows[0].find("recommended") == std::string::npos);
  }
  // The marker would be here if the program named "launcher" had been started, even though its
  // entry says that it exists.
  EXPECT_FALSE(fs::exists(tmp / "ran"));
}

TEST_F(DetectTest, SourcesInOrderEachPathOnce) {
  const fs::path home = runtime("jdk21", "21.0.5");
  // JAVA_HOME names the home, PATH the bin folder in it; both lead to the same launcher text,
  // T/jdk21/bin/java.
  const std::string bin = (home / "bin").string();
  // Reached through JAVA_HOME and PATH with the same spelling: once, as JAVA_HOME's.
  auto same = detect(std::nullopt, {{"JAVA_HOME", home.string()}, {"PATH", bin}});
  EXPECT_EQ(rows(same), (std::vector<std::string>{"T/jdk21/bin/java | 21.0.5 | 21 | javaHome | exists | recommended"}));
  // No message, as a recommended runtime was found.
  EXPECT_EQ(same.message, std::nullopt);
  // Spelled differently, it is twice: only the first is recommended.
  auto twice = detect(std::nullopt, {{"JAVA_HOME", home.string()}, {"PATH", (tmp / "jdk21//bin").string() + ":"}});
  EXPECT_EQ(rows(twice), (std::vector<std::string>{
                             "T/jdk21/bin/java | 21.0.5 | 21 | javaHome | exists | recommended",
                             "T/jdk21//bin/java | 21.0.5 | 21 | path | exists",
                             "java | not found | - | path | absent",  // the empty entry: the working directory
                         }));
  // An empty JAVA_HOME is a candidate too.
  EXPECT_EQ(rows(detect(std::nullopt, {{"JAVA_HOME", ""}})),
            (std::vector<std::string>{" | not found | - | javaHome | absent"}));
}

TEST_F(DetectTest, VendorFolderAndNoUsableRuntime) {
  runtime("jvm/java-17-openjdk-amd64", "17.0.9");
  // Java 8 numbers itself 1.8, so its major is the second part: 1.8.0_392 gives 8.
  runtime("jvm/java-8", "1.8.0_392");
  // A plain file among the runtimes is not filtered out: it is treated as a home like its
  // neighbours and ends as an absent entry.
  tmp.write_file("jvm/README", "");
  // The second folder does not exist. It must add nothing and must not make the detection fail.
  auto result = detect(std::nullopt, {}, {tmp / "jvm", tmp / "no-such-folder"});
  auto got = rows(result);
  std::sort(got.begin(), got.end());  // listing order is the file system's
  EXPECT_EQ(got, (std::vector<std::string>{
                     "T/jvm/README/bin/java | not found | - | custom | absent",
                     "T/jvm/java-17-openjdk-amd64/bin/java | 17.0.9 | 17 | custom | exists",
                     "T/jvm/java-8/bin/java | 1.8.0_392 | 8 | custom | exists",
                 }));
  // Two runtimes exist, but 17 and 8 do not serve: the message goes by the major version, not by
  // whether anything was found.
  EXPECT_EQ(result.message, kNoJava21);
}

TEST_F(DetectTest, TheAnswerAsThePageReadsIt) {
  runtime("jdk21", "21.0.5");
  auto result = detect(std::nullopt, {{"JAVA_HOME", (tmp / "jdk21").string()}});
  // The whole text is compared, so the names and order of the members count, and members without a
  // value must appear as null instead of being left out.
  EXPECT_EQ(records::to_compact(result),
            "{\"runtimes\":[{\"path\":\"" + (tmp / "jdk21/bin/java").string() +
                "\",\"version\":\"21.0.5\",\"major\":21,\"source\":\"javaHome\",\"exists\":true,\"recommended\":true}],"
                "\"configuredPath\":null,\"autoInstallSupported\":true,\"message\":null}");
}

}  // namespace
}  // namespace orvex::java
