// The provisioning pipeline end to end on the loopback vendors.
#include "game/java/auto_install_java.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "base/records/record.hpp"
#include "pipeline_fixture.hpp"
#include "support/log_capture.hpp"

namespace orvex::java {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::PipelineTest;
namespace fs = std::filesystem;

// Splits at each newline and keeps empty pieces: "a\n\nb" gives "a", "", "b". What follows the
// last newline is kept too, so a text that ends in one yields an extra empty line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) out.push_back(text.substr(start, nl - start));
  out.push_back(text.substr(start));
  return out;
}

constexpr const char* kAllFailed =
    "Impossible de télécharger Java 21 automatiquement. Tous les fournisseurs vérifiés ont échoué.";
constexpr const char* kLastLine = "Veuillez réessayer ou installer Java 21 manuellement depuis https://adoptium.test/";

TEST_F(PipelineTest, AdoptiumDigestMismatchThenAzul) {
  serve_jdk("/adoptium.tar.gz", "21.0.5");
  // The archive itself is good and the digest has the right length, 64 hex digits, so the
  // comparison of the digests is what turns Adoptium down.
  adoptium_offers("/adoptium.tar.gz", std::string(64, 'b'));
  // serve_jdk hands back the digest of what it serves, so this offer is a true one.
  azul_offers("/zulu.tar.gz", serve_jdk("/zulu.tar.gz", "21.0.5"));
  orvex::test::LogCapture capture;
  auto result = auto_install_java(sink, install_dir(), settings);
  ASSERT_TRUE(result.has_value()) << result.error();
  // Comparing the JSON text checks path, version, provider and folder in one go and shows both in
  // full on a failure.
  EXPECT_EQ(records::to_compact(*result),
            records::to_compact(records::JavaInstallResult{(install_dir() / "bin/java").string(), "21.0.5", "Azul Zulu",
                                                           install_dir().string()}));
  // No archive, download file or staging folder is left; no sentinel either.
  EXPECT_THAT(listing(java_dir()), ElementsAre("21/", "21/bin/", "21/bin/java", "21/lib/", "21/lib/modules", "21/release", "cache/"));
  // A superset check: other log lines may appear, and the order of these is not tested.
  EXPECT_THAT(capture.lines(), ::testing::IsSupersetOf({
      "INFO orvex_ulmar_launcher_lib::java_runtime: Java auto-download: target_dir=" + install_dir().string(),
      std::string("INFO orvex_ulmar_launcher_lib::java_runtime: Detected OS: linux, arch: x64"),
      std::string("INFO orvex_ulmar_launcher_lib::java_runtime: Trying provider: Adoptium (Eclipse Temurin)"),
      std::string("ERROR orvex_ulmar_launcher_lib::java_runtime: SHA256 mismatch for Adoptium (Eclipse Temurin)"),
      std::string("INFO orvex_ulmar_launcher_lib::java_runtime: SHA256 verified for Azul Zulu"),
      "INFO orvex_ulmar_launcher_lib::java_runtime: Java installed: " + (install_dir() / "bin/java").string() +
          " (version 21.0.5)"}));
  const auto all = events();
  ASSERT_FALSE(all.empty());
  // Progress ends with the vendor that succeeded, although an earlier one had failed on the way.
  EXPECT_EQ(all.back().status, "completed");
  EXPECT_EQ(all.back().message, "Java 21.0.5 installé avec succès !");
  EXPECT_EQ(all.back().provider, "Azul Zulu");
  EXPECT_EQ(all.back().total, 4343u);
}

TEST_F(PipelineTest, BothServicesDown) {
  server.stop();
  auto result = auto_install_java(sink, install_dir(), settings);
  ASSERT_FALSE(result.has_value());
  auto lines = lines_of(result.error());
  // The headline, a blank line, "Détails:", one line for each of the two vendors, a blank line and
  // the closing advice make seven.
  ASSERT_EQ(lines.size(), 7u) << result.error();
  EXPECT_EQ(lines[0], kAllFailed);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Détails:");
  // What follows the prefix is the transport's own wording, so it is left open.
  EXPECT_THAT(lines[3], StartsWith("- Adoptium (Eclipse Temurin): Adoptium API unavailable: "));
  EXPECT_THAT(lines[4], StartsWith("- Azul Zulu: Azul metadata API unavailable: "));
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], kLastLine);
  // Only the cache folder was made.
  EXPECT_THAT(listing(java_dir()), ElementsAre("cache/"));
  // Both attempts ended while asking for metadata; progress events begin with the download.
  EXPECT_TRUE(events().empty());
}

TEST_F(PipelineTest, ArchiveNotFoundAndAzulRefusing) {
  // Nothing is served at this path, so the offer is accepted and the download itself meets a 404.
  adoptium_offers("/missing.tar.gz", std::string(64, 'a'));
  // Azul fails one step earlier than Adoptium, in its metadata, so the message has to carry errors
  // from two different stages.
  server.route("GET", "/metadata/v1/zulu/packages/", Response{503, {}, ""});
  auto result = auto_install_java(sink, install_dir(), settings);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), std::string(kAllFailed) + "\n\nDétails:\n"
                                "- Adoptium (Eclipse Temurin): Download failed (Adoptium (Eclipse Temurin)): HTTP 404 Not Found\n"
                                "- Azul Zulu: Azul metadata API returned status 503 Service Unavailable\n\n" + kLastLine);
  EXPECT_THAT(listing(java_dir()), ElementsAre("cache/"));
  // The one event is Adoptium's, sent before its request was answered. Azul never had an archive
  // to connect for.
  EXPECT_THAT(statuses(), ElementsAre("connecting"));
}

TEST_F(PipelineTest, RefusedVerifyingEventEndsTheCall) {
  adoptium_offers("/adoptium.tar.gz", serve_jdk("/adoptium.tar.gz", "21.0.5"));
  azul_offers("/zulu.tar.gz", serve_jdk("/zulu.tar.gz", "21.0.5"));
  // Both vendors offer a good archive, so nothing but the refused event can stop the installation.
  refuse("verifying", "the window is gone");
  auto result = auto_install_java(sink, install_dir(), settings);
  // An unexpected success becomes an empty string, which fails the comparison without reading an
  // error that is not there.
  EXPECT_EQ(result.has_value() ? "" : result.error(), "the window is gone");
  // A sink that refuses at this stage ends the whole call: its text is returned as it is, without
  // the list of vendors, and Azul is not even asked.
  EXPECT_FALSE(asked("/metadata/v1/zulu/packages/"));
  // The archive stays until the next attempt removes it.
  EXPECT_THAT(listing(java_dir()), ElementsAre("cache/", "cache/jdk-21-linux-x64.tar.gz"));
}

TEST_F(PipelineTest, RefusedConnectingEventEndsOnlyThatAttempt) {
  adoptium_offers("/adoptium.tar.gz", serve_jdk("/adoptium.tar.gz", "21.0.5"));
  azul_offers("/zulu.tar.gz", serve_jdk("/zulu.tar.gz", "21.0.5"));
  // The same refusal one stage earlier has another effect: it counts as a failure of that vendor,
  // and the next one gets its turn.
  refuse("connecting", "the window is gone");
  auto result = auto_install_java(sink, install_dir(), settings);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->provider, "Azul Zulu");
  // The connecting event goes out before the request, so a refused one leaves the archive unasked
  // for.
  EXPECT_FALSE(asked("/adoptium.tar.gz"));
}

TEST_F(PipelineTest, DownloadEventsWithAndWithoutALength) {
  // A clock that stands still: no periodic event, whatever the machine's speed.
  settings.steady_now = [] { return std::chrono::steady_clock::time_point(); };
  const std::string archive = test::jdk_tar_gz("21.0.5");
  // Served without a Content-Length, so the client cannot learn the size from the answer.
  server.route("GET", "/adoptium.tar.gz", Response{200, {}, archive},
               {.fault = {test::HttpsTestServer::FaultKind::no_content_length, 0}});
  // 777 is the size the vendor states, chosen freely. The checks below use it to tell the stated
  // size from the bytes received.
  adoptium_offers("/adoptium.tar.gz", test::sha256_hex(archive), 777);
  ASSERT_TRUE(auto_install_java(sink, install_dir(), settings).has_value());
  const auto all = events();
  // With the clock at rest, the one "downloading" event is the closing one, sent when the body has
  // ended.
  ASSERT_THAT(statuses(), ElementsAre("connecting", "downloading", "verifying", "extracting", "completed"));
  // Compared as text, so the order of the members and the form of the numbers, such as 0.0, are
  // fixed as well.
  EXPECT_EQ(records::to_compact(all[0]),
            R"j({"percentage":0.0,"downloaded":0,"total":777,"speed":0.0,"elapsed":0.0,"remaining":0.0,)j"
            R"j("status":"connecting","message":"Connexion à Adoptium (Eclipse Temurin)…","provider":"Adoptium (Eclipse Temurin)"})j");
  // Without a length the package's size is the total.
  EXPECT_EQ(all[1].total, 777u);
  EXPECT_EQ(all[1].downloaded, archive.size());
  // The closing event reports 100 outright. It is not worked out from the two numbers above, one
  // of which is the vendor's claim.
  EXPECT_EQ(all[1].percentage, 100.0);
  EXPECT_EQ(all[1].message, "Téléchargement terminé.");
  // From this stage on the event reports the total as downloaded: 777 here, not the bytes counted.
  EXPECT_EQ(records::to_compact(all[2]),
            R"j({"percentage":100.0,"downloaded":777,"total":777,"speed":0.0,"elapsed":0.0,"remaining":0.0,)j"
            R"j("status":"verifying","message":"Vérification de l'intégrité…","provider":"Adoptium (Eclipse Temurin)"})j");
  EXPECT_EQ(all[3].message, "Extraction de Java…");
}

TEST_F(PipelineTest, PeriodicEventsEvery100Milliseconds) {
  // Every reading of the clock is 150 ms after the one before: each piece is due an event.
  auto ticks = std::make_shared<std::atomic<int>>(0);
  // The readings are 0, 150, 300 ms and so on. The counter is shared because an atomic cannot be
  // copied, and so that copies of this function advance the same clock.
  settings.steady_now = [ticks] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(150 * (*ticks)++)); };
  const std::string archive = test::jdk_tar_gz("21.0.5");
  server.route("GET", "/adoptium.tar.gz", Response{200, {}, archive});
  adoptium_offers("/adoptium.tar.gz", test::sha256_hex(archive), 777);
  ASSERT_TRUE(auto_install_java(sink, install_dir(), settings).has_value());
  std::vector<records::JavaDownloadProgress> periodic;
  for (const auto& e : events()) {
    // The closing event carries the status "downloading" too, so its message is what tells it
    // apart.
    if (e.status == "downloading" && e.message != "Téléchargement terminé.") periodic.push_back(e);
  }
  ASSERT_FALSE(periodic.empty());
  // The first event is the one whose numbers can be foretold: one clock step after the start,
  // whatever the size of the piece that came in.
  const auto& first = periodic.front();
  EXPECT_EQ(first.total, archive.size());  // the announced length
  EXPECT_GT(first.downloaded, 0u);
  // The download starts at one reading and the first piece takes the next, 150 ms later. An
  // additional reading between the two would make this 0.3.
  EXPECT_DOUBLE_EQ(first.elapsed, 0.15);
  // Bytes per second since the start: 300 bytes after 0.15 s would give 2000.
  EXPECT_DOUBLE_EQ(first.speed, static_cast<double>(first.downloaded) / 0.15);
  EXPECT_DOUBLE_EQ(first.percentage, static_cast<double>(first.downloaded) / static_cast<double>(archive.size()) * 100);
  EXPECT_THAT(first.message, StartsWith("Téléchargement Java "));
  // The test archive is so small that its total rounds to 0.0 MB.
  EXPECT_THAT(first.message, HasSubstr(" MB / 0.0 MB)"));
}

TEST_F(PipelineTest, AnExtracted17IsNotPromoted) {
  // The comma makes the folder first and then yields the path of the file in it. That file stands
  // for a runtime already installed, which must survive the refusal.
  orvex::test::write_whole_file((fs::create_directories(install_dir()), install_dir() / "keep"), "old");
  // The digest is true and the archive unpacks, so the attempt gets as far as the check of the
  // extracted runtime's major version.
  adoptium_offers("/adoptium.tar.gz", serve_jdk("/adoptium.tar.gz", "17.0.9"));
  // An empty package list makes the second vendor fail as well; otherwise the call could succeed
  // and hide the first error.
  server.route("GET", "/metadata/v1/zulu/packages/", Response{200, {}, "[]"});
  orvex::test::LogCapture capture;
  auto result = auto_install_java(sink, install_dir(), settings);
  ASSERT_FALSE(result.has_value());
  const std::string entry =
      "Adoptium (Eclipse Temurin): runtime Java extrait de major inattendu (Some(17), attendu 21) — promotion refusée.";
  EXPECT_THAT(result.error(), HasSubstr("\n- " + entry + "\n- Azul Zulu: Azul provided no verified standard JDK 21 archive\n"));
  EXPECT_THAT(capture.lines(), ::testing::Contains("ERROR orvex_ulmar_launcher_lib::java_runtime: " + entry));
  // The old folder is untouched and the staging folder is gone: the check comes before the
  // promotion, and a refusal cleans up.
  EXPECT_THAT(listing(java_dir()), ElementsAre("21/", "21/keep", "cache/"));
}

TEST_F(PipelineTest, AFailedRenameLeavesTheOldRuntimeInPlace) {
  struct Case {
    const char* name;
    // Asked before each rename. It tells the steps apart by the prefix of the folder's name,
    // .staging- on the source or .old- on the target.
    std::function<bool(const fs::path& from, const fs::path& to)> fails;  // which rename fails
    const char* os_error;
    const char* reported;  // the vendor's line of the error, after its name
  };
  const Case cases[] = {
      {"the promotion of the new runtime",
       [](const fs::path& from, const fs::path&) { return from.filename().string().starts_with(".staging-"); },
       "Device or resource busy (os error 16)", "promotion du nouveau runtime échouée: "},
      {"the old runtime set aside",
       [](const fs::path&, const fs::path& to) { return to.filename().string().starts_with(".old-"); },
       "Permission denied (os error 13)", "mise de côté de l'ancien runtime échouée: "},
  };
  // Taken once, before the loop. Read inside it, the second round would wrap the first round's
  // failing function.
  const auto real = settings.files.rename;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(install_dir());
    orvex::test::write_whole_file(install_dir() / "keep", "old");
    adoptium_offers("/adoptium.tar.gz", serve_jdk("/adoptium.tar.gz", "21.0.5"));
    server.route("GET", "/metadata/v1/zulu/packages/", Response{200, {}, "[]"});
    // c refers to an element of the table above, which outlives the loop. Renames that are not
    // meant to fail go to the real function, among them the one that puts the old runtime back.
    settings.files.rename = [real, &c](const fs::path& from, const fs::path& to) -> std::expected<void, std::string> {
      if (c.fails(from, to)) return std::unexpected(std::string(c.os_error));
      return real(from, to);
    };
    auto result = auto_install_java(sink, install_dir(), settings);
    ASSERT_FALSE(result.has_value());
    EXPECT_THAT(result.error(), HasSubstr(std::string("\n- Adoptium (Eclipse Temurin): ") + c.reported + c.os_error + "\n"));
    // Both cases must end alike. When the promotion fails, the old runtime has already been moved
    // aside and has to return to its name; when setting it aside fails, it never moved.
    EXPECT_THAT(listing(java_dir()), ElementsAre("21/", "21/keep", "cache/"));
  }
}

TEST_F(PipelineTest, APromotionReplacesTheOldRuntimeAndClearsEarlierLeftovers) {
  fs::create_directories(install_dir());
  orvex::test::write_whole_file(install_dir() / "keep", "old");
  // Leftovers such as an interrupted run would leave, under the two prefixes the installer uses.
  // Their absence from the final listing shows that they are removed.
  fs::create_directories(java_dir() / ".staging-1/bin");
  fs::create_directories(java_dir() / ".old-2");
  adoptium_offers("/adoptium.tar.gz", serve_jdk("/adoptium.tar.gz", "21.0.5"));
  auto result = auto_install_java(sink, install_dir(), settings);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->provider, "Adoptium (Eclipse Temurin)");
  // "keep" is gone as well: the new runtime takes the place of the old folder and is not unpacked
  // over it.
  EXPECT_THAT(listing(java_dir()), ElementsAre("21/", "21/bin/", "21/bin/java", "21/lib/", "21/lib/modules", "21/release", "cache/"));
}

TEST_F(PipelineTest, NoDownloadBeyondTheArchiveCap) {
  // Far below the build's cap, so that a small archive is enough to pass it.
  settings.max_download_bytes = 300;
  const std::string archive = test::jdk_tar_gz("21.0.5");
  // If the test archive ever shrank to 300 bytes, the cap would no longer be reached and the rest
  // would prove nothing.
  ASSERT_GT(archive.size(), 300u);
  // Two ways past the cap: this answer announces its length, so it can be refused from the header;
  // the next has none, so the bytes have to be counted as they come.
  server.route("GET", "/announced.tar.gz", Response{200, {}, archive});
  server.route("GET", "/streamed.tar.gz", Response{200, {}, archive},
               {.fault = {test::HttpsTestServer::FaultKind::no_content_length, 0}});
  adoptium_offers("/announced.tar.gz", test::sha256_hex(archive));
  azul_offers("/streamed.tar.gz", test::sha256_hex(archive));
  auto result = auto_install_java(sink, install_dir(), settings);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), std::string(kAllFailed) + "\n\nDétails:\n"
                                "- Adoptium (Eclipse Temurin): Download error (Adoptium (Eclipse Temurin)): archive au-delà de 300 octets\n"
                                "- Azul Zulu: Download error (Azul Zulu): archive au-delà de 300 octets\n\n" + kLastLine);
  // The download file of each attempt is gone.
  EXPECT_THAT(listing(java_dir()), ElementsAre("cache/"));
  // The cap is inclusive: an archive of exactly that size is accepted.
  settings.max_download_bytes = archive.size();
  EXPECT_TRUE(auto_install_java(sink, install_dir(), settings).has_value());
}

TEST_F(PipelineTest, TheBuildsCapRefusesAnArchiveAnnouncedPastOneGibibyte) {
  // The settings as the build makes them: only the loopback names differ.
  ASSERT_EQ(settings.max_download_bytes, JavaSettings::from_build().max_download_bytes);
  const std::string body = "abc";
  // The fault adds to the real length, so 1073741825 less the 3 bytes of the body announces
  // 1073741825 in all, one byte past 1 GiB, without serving that much.
  server.route("GET", "/huge.tar.gz", Response{200, {}, body},
               {.fault = {test::HttpsTestServer::FaultKind::longer_content_length, 1'073'741'825 - body.size()}});
  adoptium_offers("/huge.tar.gz", test::sha256_hex(body));
  auto result = auto_install_java(sink, install_dir(), settings);
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error(), HasSubstr("\n- Adoptium (Eclipse Temurin): Download error (Adoptium (Eclipse Temurin)): "
                                        "archive au-delà de 1073741824 octets\n"));
  // The refusal is final for this archive: it is not asked for a second time.
  EXPECT_EQ(server.requests_to("/huge.tar.gz").size(), 1u);
  EXPECT_THAT(listing(java_dir()), ElementsAre("cache/"));
}

}  // namespace
}  // namespace orvex::java
