// The vendors' package choices, and their metadata requests as the loopback server recorded them.
#include "game/java/vendor_packages.hpp"
#include "game/java/download_java_archive.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "java_test_settings.hpp"
#include "support/https_server.hpp"

namespace orvex::java {
namespace {

using records::AdoptiumAsset;
using records::AzulPackage;

// As long as a SHA-256 in hex, 64 digits, and made of a valid digit, so it passes the format check
// without belonging to any file.
const std::string kDigest(64, 'a');

// The arguments come as os, arch, image, but the record is filled by position with the
// architecture first. Swapping the two moves in the initialiser would still compile and make no
// asset match.
AdoptiumAsset adoptium(std::string os, std::string arch, std::string image, std::optional<std::string> link,
                       std::optional<std::string> checksum = kDigest, std::optional<std::uint64_t> size = 1234) {
  return AdoptiumAsset{{std::move(arch), std::move(os), std::move(image), {std::move(link), size, std::move(checksum)}}};
}

// Turns a chosen package or an error into one line, so that a table can hold both kinds of result
// as plain strings. A package becomes its URL, digest and size with single spaces between them.
std::string outcome(const std::expected<JavaPackage, std::string>& chosen) {
  if (!chosen) return "error: " + chosen.error();
  return chosen->url + " " + chosen->sha256 + " " + std::to_string(chosen->size);
}

TEST(SelectAdoptiumPackage, TheFirstMatchDecides) {
  const std::string ok = "https://github.test/jdk.tar.gz";
  const std::string upper(64, 'F');
  struct Case {
    const char* name;
    std::vector<AdoptiumAsset> assets;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "error: Adoptium provided no verified JDK 21 archive for linux/x64"},
      {"only a jre", {adoptium("linux", "x64", "jre", ok)}, "error: Adoptium provided no verified JDK 21 archive for linux/x64"},
      {"other os and arch first", {adoptium("windows", "x64", "jdk", "http://x"), adoptium("linux", "aarch64", "jdk", "http://x"),
                                   adoptium("linux", "x64", "jdk", ok)}, ok + " " + kDigest + " 1234"},
      {"http link, a good one after", {adoptium("linux", "x64", "jdk", "http://github.test/jdk"), adoptium("linux", "x64", "jdk", ok)},
       "error: Adoptium provided no secure JDK download URL for linux/x64"},
      {"upper-case scheme", {adoptium("linux", "x64", "jdk", "HTTPS://github.test/jdk")},
       "error: Adoptium provided no secure JDK download URL for linux/x64"},
      {"no link", {adoptium("linux", "x64", "jdk", std::nullopt)}, "error: Adoptium provided no secure JDK download URL for linux/x64"},
      {"just the scheme", {adoptium("linux", "x64", "jdk", "https://")}, "https:// " + kDigest + " 1234"},
      {"no checksum", {adoptium("linux", "x64", "jdk", ok, std::nullopt)},
       "error: Adoptium provided no SHA-256 checksum for linux/x64; refusing unverified download"},
      {"63 digits", {adoptium("linux", "x64", "jdk", ok, std::string(63, 'a'))},
       "error: Adoptium provided an invalid SHA-256 checksum for linux/x64; refusing unverified download"},
      {"a g", {adoptium("linux", "x64", "jdk", ok, std::string(63, 'a') + "g")},
       "error: Adoptium provided an invalid SHA-256 checksum for linux/x64; refusing unverified download"},
      {"upper case kept", {adoptium("linux", "x64", "jdk", ok, upper)}, ok + " " + upper + " 1234"},
      {"no size", {adoptium("linux", "x64", "jdk", ok, kDigest, std::nullopt)}, ok + " " + kDigest + " 180000000"},
      {"size 0 kept", {adoptium("linux", "x64", "jdk", ok, kDigest, 0)}, ok + " " + kDigest + " 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(select_adoptium_package(c.assets, "linux", "x64")), c.expected);
  }
}

// Name and version only filter: a package that fails them is skipped and the search goes on. The
// URL, host and checksum are judged on the first package that is left, and a failure there ends
// the search, although a good package may follow.
TEST(SelectAzulPackage, FiltersHostAndDigest) {
  auto azul = [](std::string name, std::vector<std::uint32_t> version, std::string url,
                 std::optional<std::string> hash = kDigest, std::optional<std::uint64_t> size = 99) {
    return AzulPackage{std::move(url), std::move(name), std::move(version), std::move(hash), size};
  };
  const std::string cdn = "https://cdn.azul.test/zulu/bin/zulu21-ca-jdk21.0.5-linux_x64.tar.gz";
  // Passes the name filter, so the cases that use it turn on the version, URL, hash or size
  // instead.
  const std::string plain = "zulu21.38.21-ca-jdk21.0.5-linux_x64.tar.gz";
  struct Case {
    const char* name;
    std::vector<AzulPackage> packages;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "error: Azul provided no verified standard JDK 21 archive"},
      {"fx first", {azul("zulu21-ca-fx-jdk21.0.5-linux_x64.tar.gz", {21}, "https://evil.test/x"), azul(plain, {21, 0, 5}, cdn)},
       cdn + " " + kDigest + " 99"},
      {"crac and musl skipped", {azul("zulu21-ca-crac-jdk21", {21}, "x"), azul("zulu21-ca-jdk21_musl_x64", {21}, "x"), azul(plain, {21}, cdn)},
       cdn + " " + kDigest + " 99"},
      {"a 17 named jdk21", {azul(plain, {17, 0, 9}, "x"), azul(plain, {21}, cdn)}, cdn + " " + kDigest + " 99"},
      {"no java_version", {azul(plain, {}, cdn)}, "error: Azul provided no verified standard JDK 21 archive"},
      {"not ca", {azul("zulu21-jdk21.0.5", {21}, cdn)}, "error: Azul provided no verified standard JDK 21 archive"},
      {"another host first", {azul(plain, {21}, "https://cdn.azul.test.evil.test/x"), azul(plain, {21}, cdn)},
       "error: Azul provided an untrusted JDK download URL"},
      {"http", {azul(plain, {21}, "http://cdn.azul.test/x")}, "error: Azul provided an untrusted JDK download URL"},
      {"upper-case scheme and host, as written", {azul(plain, {21}, "HTTPS://CDN.Azul.TEST/zulu/x.tar.gz")},
       "HTTPS://CDN.Azul.TEST/zulu/x.tar.gz " + kDigest + " 99"},
      {"invalid url", {azul(plain, {21}, "https://cdn.azul.test:99999/x")}, "error: Azul provided an invalid download URL: port-out-of-range"},
      {"relative url", {azul(plain, {21}, "/zulu/x")}, "error: Azul provided an invalid download URL: missing-scheme-non-relative-URL"},
      {"no hash", {azul(plain, {21}, cdn, std::nullopt)}, "error: Azul provided no SHA-256 checksum; refusing unverified download"},
      {"bad hash", {azul(plain, {21}, cdn, std::string(65, 'a'))},
       "error: Azul provided an invalid SHA-256 checksum; refusing unverified download"},
      {"no size", {azul(plain, {21}, cdn, kDigest, std::nullopt)}, cdn + " " + kDigest + " 220000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(select_azul_package(c.packages, "cdn.azul.test")), c.expected);
  }
  EXPECT_EQ(require_https_link(std::nullopt), std::nullopt);
  // One slash short of the prefix, so this is no https link.
  EXPECT_EQ(require_https_link("https:/"), std::nullopt);
  EXPECT_EQ(require_https_link("https://x"), "https://x");
}

// Both clients have to carry the same low-speed limit, as the archive and the metadata are fetched
// with separate configurations and a change to one does not reach the other.
TEST(JavaClients, TheArchiveAndTheMetadataEndAReplyThatStalls) {
  const JavaSettings settings = JavaSettings::from_build();
  for (const auto& config : {archive_client_config(settings), metadata_client_config(settings)}) {
    EXPECT_EQ(config.low_speed, (http::LowSpeedLimit{1024, std::chrono::seconds(30)}));
  }
}

TEST(FetchVendorPackages, QueriesAsSentAndEveryFailure) {
  test::JavaServer server;
  // Taken once and used to the end, so the later failures come from changed routes and not from
  // changed settings.
  const JavaSettings settings = server.settings();
  server.route("GET", "/v3/assets/latest/21/hotspot",
               {200, {}, R"([{"binary":{"architecture":"x64","os":"linux","image_type":"jdk",)"
                         R"("package":{"link":"https://cdn.adoptium.test/jdk.tar.gz","size":5,"checksum":")" +
                             kDigest + R"("}}}])"});
  server.route("GET", "/metadata/v1/zulu/packages/",
               {200, {}, R"([{"download_url":"https://cdn.azul.test/zulu21.tar.gz","name":"zulu21.38-ca-jdk21.0.5-linux_x64.tar.gz",)"
                         R"("java_version":[21,0,5],"sha256_hash":")" + kDigest + R"(","size":7}])"});
  // Adoptium is asked first and Azul second; the indexes into the recorded requests below rely on
  // this order.
  EXPECT_EQ(outcome(fetch_adoptium_package(settings, "linux", "x64")),
            "https://cdn.adoptium.test/jdk.tar.gz " + kDigest + " 5");
  EXPECT_EQ(outcome(fetch_azul_package(settings)), "https://cdn.azul.test/zulu21.tar.gz " + kDigest + " 7");
  auto requests = server.requests();
  // Two fetches, two requests: a reply that reads is not asked for again. The list is taken here
  // because the failures further down add requests of their own.
  ASSERT_EQ(requests.size(), 2u);
  // Compared in full, order of the parameters included. The same machine is `x64` to Adoptium and
  // `x86_64` to Azul, and the comma between the two included fields is sent as `%2C`.
  EXPECT_EQ(requests[0].target,
            "/v3/assets/latest/21/hotspot?architecture=x64&heap_size=normal&image_type=jdk&jvm_impl=hotspot&os=linux"
            "&page_size=1&project=jdk&release_type=ga&vendor=eclipse");
  EXPECT_EQ(requests[1].target,
            "/metadata/v1/zulu/packages/?java_version=21&os=linux&arch=x86_64&archive_type=tar.gz&java_package_type=jdk"
            "&latest=true&release_status=ga&availability_types=CA&javafx_bundled=false&include_fields=sha256_hash%2Csize");
  for (const auto& r : requests) EXPECT_EQ(r.header("User-Agent"), std::nullopt) << r.target;

  // Statuses, bodies that are not the reply, and a package key missing.
  struct Case {
    test::HttpsTestServer::Response response;
    std::string adoptium, azul;
  };
  // A status is reported with its number and reason, and 599 shows the text used when there is no
  // known reason. For a body that fails to parse only the start of the message is given, as the
  // parser's own words follow. The last body lacks `package` for Adoptium, and for Azul it lacks
  // the fields its packages need.
  const std::vector<Case> cases = {
      {{503, {}, ""}, "error: Adoptium API returned status 503 Service Unavailable",
       "error: Azul metadata API returned status 503 Service Unavailable"},
      {{599, {}, ""}, "error: Adoptium API returned status 599 <unknown status code>",
       "error: Azul metadata API returned status 599 <unknown status code>"},
      {{200, {}, "<html>oops</html>"}, "error: Failed to parse Adoptium API response: ", "error: Failed to parse Azul metadata response: "},
      {{200, {}, R"([{"binary":{"architecture":"x64","os":"linux","image_type":"jdk"}}])"},
       "error: Failed to parse Adoptium API response: ", "error: Failed to parse Azul metadata response: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response.status);
    // Setting a route again replaces its earlier reply, so each pass answers both vendors'
    // requests with the reply of its own case.
    server.route("GET", "/v3/assets/latest/21/hotspot", c.response);
    server.route("GET", "/metadata/v1/zulu/packages/", c.response);
    EXPECT_THAT(outcome(fetch_adoptium_package(settings, "linux", "x64")), ::testing::StartsWith(c.adoptium));
    EXPECT_THAT(outcome(fetch_azul_package(settings)), ::testing::StartsWith(c.azul));
  }
  // A body that breaks off is one that could not be read.
  const test::HttpsTestServer::RouteOptions truncated{.fault = {test::HttpsTestServer::FaultKind::truncate_body, 10}};
  // Received whole, this body would be 100 spaces and an empty array, which reads without error
  // and would give the "no verified" message instead. The parse message therefore shows that the
  // break was noticed.
  server.route("GET", "/v3/assets/latest/21/hotspot", {200, {}, std::string(100, ' ') + "[]"}, truncated);
  server.route("GET", "/metadata/v1/zulu/packages/", {200, {}, std::string(100, ' ') + "[]"}, truncated);
  EXPECT_THAT(outcome(fetch_adoptium_package(settings, "linux", "x64")),
              ::testing::StartsWith("error: Failed to parse Adoptium API response: "));
  EXPECT_THAT(outcome(fetch_azul_package(settings)), ::testing::StartsWith("error: Failed to parse Azul metadata response: "));
  // With the server gone no status arrives at all, and the message changes from a returned status
  // to "unavailable". This has to come last, since nothing starts the server again.
  server.stop();
  EXPECT_THAT(outcome(fetch_adoptium_package(settings, "linux", "x64")), ::testing::StartsWith("error: Adoptium API unavailable: "));
  EXPECT_THAT(outcome(fetch_azul_package(settings)), ::testing::StartsWith("error: Azul metadata API unavailable: "));
}

}  // namespace
}  // namespace orvex::java
