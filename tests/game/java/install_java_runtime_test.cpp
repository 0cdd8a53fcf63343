// The installation command: reuse of a finished runtime, every reason to provision again, the
// sentinel, and one installation at a time.
#include "game/java/install_java_runtime.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "pipeline_fixture.hpp"
#include "support/bounded_wait.hpp"
#include "support/log_capture.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using test::PipelineTest;

// Start of a captured log line: level, then module. The tests append the message or strip this
// prefix and compare the whole text, so the French wording is part of what they check.
constexpr const char* kWarn = "WARN orvex_ulmar_launcher_lib::java_runtime: ";

// Adds a ready vendor answer and a way to fake an earlier install to the server, sink, settings
// and folders that the tests share.
class InstallTest : public PipelineTest {
 protected:
  void SetUp() override {
    // The inner call runs first: it puts the archive on the server, and its result goes to the
    // listing as the archive's digest, the same argument that the concurrency test fills with
    // sha256_hex.
    adoptium_offers("/adoptium.tar.gz", serve_jdk("/adoptium.tar.gz", "21.0.5"));
    // An empty list means that Zulu has nothing to offer, so a success in these tests comes from
    // Adoptium, and emptying Adoptium's list as well leaves no vendor at all.
    server.route("GET", "/metadata/v1/zulu/packages/", Response{200, {}, "[]"});
  }
  std::expected<records::JavaInstallResult, std::string> install(std::string target = "") {
    return install_java_runtime(platform::DataDir(data()), records::JavaInstallRequest{std::move(target)}, sink, settings);
  }
  // A runtime left by an earlier call, with or without its sentinel.
  void kept_runtime(const std::string& version, bool sentinel) {
    test::write_executable(install_dir() / "bin/java", test::java_script(version));
    if (sentinel) orvex::test::write_whole_file(install_dir() / ".orvex-java-ok", "ok");
  }
  // Counts over the server's whole life, so a test that installs several times compares with an
  // earlier count or expects the total.
  std::size_t downloads() const { return server.requests_to("/adoptium.tar.gz").size(); }
};

TEST_F(InstallTest, AFinishedJava21IsReusedWithoutARequest) {
  kept_runtime("21.0.5", true);
  auto result = install();
  ASSERT_TRUE(result.has_value()) << result.error();
  // Comparing the compact text checks path, version, provider and folder in one go; "cached" in
  // the provider's place marks a reuse.
  EXPECT_EQ(records::to_compact(*result),
            records::to_compact(records::JavaInstallResult{(install_dir() / "bin/java").string(), "21.0.5", "cached",
                                                           install_dir().string()}));
  // Not even the vendor listing is asked for, and the sink hears nothing.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(events().empty());
}

TEST_F(InstallTest, EveryOtherStateIsProvisionedAgain) {
  struct Case {
    const char* name;
    std::optional<std::string> version;  // the kept launcher's, none: no launcher
    bool sentinel;
    std::optional<std::string> warning;
  };
  const std::string dir = install_dir().string();
  // Each row breaks one condition for reuse and leaves the others as they were where possible.
  // "21-ea" shows that a version without a readable major counts as a mismatch, logged as
  // major=None. A missing launcher is the one state that is expected to give no warning.
  const Case cases[] = {
      {"a 17", "17.0.9", true,
       std::string("Java caché version inattendue (major=Some(17), attendu 21, \"17.0.9\") — re-provisionnement.")},
      {"no major", "21-ea", true, std::string("Java caché version inattendue (major=None, attendu 21, \"21-ea\") — re-provisionnement.")},
      {"no sentinel", "21.0.5", false, "Runtime Java sans sentinelle de succès à " + dir + " — re-provisionnement."},
      {"no launcher", std::nullopt, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pass before ended with a finished Java 21, which would be reused if it stayed.
    fs::remove_all(install_dir());
    if (c.version) {
      kept_runtime(*c.version, c.sentinel);
    } else {
      // A folder with a sentinel but no launcher: the sentinel alone must not be enough for reuse.
      fs::create_directories(install_dir() / "lib");
      orvex::test::write_whole_file(install_dir() / ".orvex-java-ok", "ok");
    }
    // A marker that no archive contains. Its absence after the install proves that the old tree
    // was replaced and not unpacked over.
    orvex::test::write_whole_file(install_dir() / "stale", "");
    const std::size_t before = downloads();
    orvex::test::LogCapture capture;
    auto result = install();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->provider, "Adoptium (Eclipse Temurin)");
    EXPECT_EQ(downloads(), before + 1);
    EXPECT_FALSE(fs::exists(install_dir() / "stale"));
    EXPECT_EQ(orvex::test::read_whole_file(install_dir() / ".orvex-java-ok"), "ok");
    std::vector<std::string> warnings;
    for (const auto& line : capture.lines()) {
      if (line.starts_with(kWarn)) warnings.push_back(line.substr(std::string_view(kWarn).size()));
    }
    // The full list is compared, so an extra warning fails the case just as a missing one does.
    EXPECT_EQ(warnings, c.warning ? std::vector<std::string>{*c.warning} : std::vector<std::string>{});
  }
}

TEST_F(InstallTest, AKeptLauncherThatCannotRunIsReplaced) {
  fs::create_directories(install_dir() / "bin");
  // The sentinel claims success, but the launcher cannot be started, so this takes the
  // failed-probe path with its own message and not the version mismatch.
  orvex::test::write_whole_file(install_dir() / "bin/java", "not a program");  // no execute bit
  orvex::test::write_whole_file(install_dir() / ".orvex-java-ok", "ok");
  orvex::test::LogCapture capture;
  ASSERT_TRUE(install().has_value());
  EXPECT_THAT(capture.lines(), Contains(std::string(kWarn) + "Sonde du Java caché échouée à " +
                                        (install_dir() / "bin/java").string() + " — runtime corrompu, re-provisionnement."));
}

TEST_F(InstallTest, TargetDirOnlyDecidesTheDebugLine) {
  // The native folder itself, an empty target and a foreign folder. The install lands in
  // install_dir() for all three; only the log differs.
  for (const std::string& target : {install_dir().string(), std::string(), std::string("/tmp/elsewhere")}) {
    SCOPED_TRACE(target);
    // Clears what the pass before installed, so no pass starts from its result.
    fs::remove_all(java_dir());
    orvex::test::LogCapture capture("debug");
    auto result = install(target);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->installDir, install_dir().string());
    const std::string line = "DEBUG orvex_ulmar_launcher_lib::java_runtime: install_java_runtime: targetDir renderer "
                             "ignoré (sécu F7) ; cible native = " + install_dir().string();
    const auto lines = capture.lines();
    // No line when the target equals the native folder, exactly one otherwise; the empty target
    // counts as different.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), target == install_dir().string() ? 0 : 1);
    EXPECT_FALSE(fs::exists("/tmp/elsewhere"));
  }
}

TEST_F(InstallTest, FailuresReachTheCallerUnchanged) {
  // A data folder that could not be found arrives as the error of the first argument and comes
  // back with the prefix "app_data_dir: ".
  EXPECT_EQ(install_java_runtime(std::unexpected("no home folder"), {""}, sink, settings).error(),
            "app_data_dir: no home folder");
  // Replaces the listing from SetUp; with Zulu's empty list no vendor is left.
  server.route("GET", "/v3/assets/latest/21/hotspot", Response{200, {}, "[]"});
  auto result = install();
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error(), ::testing::StartsWith("Impossible de télécharger Java 21 automatiquement."));
  // A sentinel after a failed install would vouch for a runtime that was never finished.
  EXPECT_FALSE(fs::exists(install_dir() / ".orvex-java-ok"));
}

TEST_F(InstallTest, AFailedSentinelWriteStillSucceedsAndTheNextCallProvisions) {
  // Makes the sentinel's write fail. The runtime itself is in place by then, so the call still
  // reports Adoptium and only logs a warning.
  settings.files.write_file = [](const fs::path&, std::string_view) -> std::expected<void, std::string> {
    return std::unexpected("No space left on device (os error 28)");
  };
  orvex::test::LogCapture capture;
  auto first = install();
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first->provider, "Adoptium (Eclipse Temurin)");
  EXPECT_THAT(capture.lines(), Contains(std::string(kWarn) + "Impossible d'écrire la sentinelle Java " +
                                        (install_dir() / ".orvex-java-ok").string() +
                                        ": No space left on device (os error 28)"));
  // With real file operations back, the second call finds a runtime without its sentinel and
  // downloads again, hence two downloads in all.
  settings.files = JavaFileOps::real();
  auto second = install();
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(second->provider, "Adoptium (Eclipse Temurin)");
  EXPECT_EQ(downloads(), 2u);
}

TEST_F(InstallTest, TwoCallsAtOnceMakeOneDownload) {
  // The archive's answer waits until the second call is known to wait for the first.
  std::promise<void> release;
  // A shared future can be copied into the handler and waited on more than once.
  std::shared_future<void> released = release.get_future().share();
  const std::string archive = test::jdk_tar_gz("21.0.5");
  server.route("GET", "/adoptium.tar.gz", [archive, released](const test::HttpsTestServer::Request&) {
    released.wait();
    return Response{200, {}, archive};
  });
  // The listing must carry the digest of the very bytes that the handler sends.
  adoptium_offers("/adoptium.tar.gz", test::sha256_hex(archive));

  // Waits for a state; the bound is only reached when the state never comes, and the archive is
  // then released all the same, so that both calls end.
  auto reached = [](const std::function<bool()>& state) {
    return orvex::test::reached_within(state, std::chrono::seconds(60), std::chrono::milliseconds(2));
  };
  orvex::test::LogCapture capture("debug");
  auto first = std::async(std::launch::async, [&] { return install(); });
  // The first call is now held inside its download, so the second cannot overtake it. These checks
  // must not be ASSERTs: leaving early would destroy the std::async future, which blocks until its
  // call ends, while the archive is still held back.
  EXPECT_TRUE(reached([&] { return !server.requests_to("/adoptium.tar.gz").empty(); }));
  auto second = std::async(std::launch::async, [&] { return install(); });
  // The log line is the only outside sign that the second call is waiting.
  EXPECT_TRUE(reached([&] { return capture.contains("une autre installation est en cours"); }));
  release.set_value();

  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a.has_value()) << a.error();
  ASSERT_TRUE(b.has_value()) << b.error();
  EXPECT_EQ(a->provider, "Adoptium (Eclipse Temurin)");
  // Once it gets its turn, the second call finds the finished runtime and reuses it.
  EXPECT_EQ(b->provider, "cached");
  EXPECT_EQ(downloads(), 1u);
}

}  // namespace
}  // namespace orvex::java
