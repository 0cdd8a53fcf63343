// The Java commands' requests as the page sends them, and their exact answer texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/records/record_cases.hpp"
#include "base/records/request_args.hpp"
#include "game/java/java_records.hpp"

namespace {

using namespace orvex::records;
using orvex::test::appended_compact;
using orvex::test::request_reader;

// A null request is refused for its type and an empty object for the field it lacks, so the two
// texts come from different steps of the reading. The page sees these texts, which is why they are
// compared whole.
TEST(JavaRequests, ReadOrRefusedWithTheComposedText) {
  orvex::test::expect_refused({
      {"request null", request_reader<JavaDetectionRequest>(), "detect_java_runtimes", R"({"request":null})",
       "invalid type: null, expected struct JavaDetectionRequest"},
      {"targetDir required", request_reader<JavaInstallRequest>(), "install_java_runtime", R"({"request":{}})",
       "missing field `targetDir`"},
  });
  auto detection = read_arg<JavaDetectionRequest>("detect_java_runtimes", kRequestArgKey,
                                                  orvex::test::args_of(R"({"request":{}})"));
  // The same empty object that the install request refuses reads here, because a detection without
  // a configured path is valid and leaves the optional unset.
  ASSERT_TRUE(detection);
  EXPECT_FALSE(detection->configuredPath);
}

// Key order, spacing and explicit nulls are all part of what is compared: an unset message is
// written as `"message":null`, not left out. A version such as "weird" keeps its text while its
// major is null, whereas 21U is written as the bare number 21. Reordering or renaming a field in
// the record therefore fails here.
TEST(JavaResults, ExactCompactText) {
  orvex::test::expect_written({
      {"java detection, empty", appended_compact(JavaDetectionResult{{}, std::nullopt, true, std::nullopt}),
       R"(<{"runtimes":[],"configuredPath":null,"autoInstallSupported":true,"message":null})"},
      {"java detection, one unrecognised runtime and one known",
       appended_compact(JavaDetectionResult{{{"/usr/bin/java", "weird", std::nullopt, "path", true, false},
                                             {"/opt/jdk/bin/java", "21.0.2", 21U, "bundled", true, true}},
                                            "/usr/bin/java",
                                            false,
                                            "ok"}),
       R"(<{"runtimes":[{"path":"/usr/bin/java","version":"weird","major":null,"source":"path","exists":true,)"
       R"("recommended":false},{"path":"/opt/jdk/bin/java","version":"21.0.2","major":21,"source":"bundled",)"
       R"("exists":true,"recommended":true}],"configuredPath":"/usr/bin/java","autoInstallSupported":false,)"
       R"("message":"ok"})"},
      {"java install", appended_compact(JavaInstallResult{"/j/bin/java", "21.0.2", "Adoptium", "/j"}),
       R"(<{"javaExecutable":"/j/bin/java","version":"21.0.2","provider":"Adoptium","installDir":"/j"})"},
  });
}

}  // namespace
