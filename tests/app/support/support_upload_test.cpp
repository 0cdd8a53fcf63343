// Sending a report to a loopback stand-in for the backend: the request as sent, every kind of reply,
// the size cap, the files that must never leave, and the network failures.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/support/support_reply.hpp"
#include "app/support/support_upload.hpp"
#include "base/platform/platform_identity.hpp"
#include "base/platform/unique_fd.hpp"
#include "orvex/build_settings.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace orvex;
using orvex::test::HttpsTestServer;
using orvex::test::TempDir;

constexpr const char* kHost = "api.orvex.test";
// A name is_report_archive_name accepts: the prefix, eight digits, a hyphen, six digits and .zip.
// expected_body repeats it as the part's filename, so a report stored under another name would not
// match that body.
constexpr const char* kReportName = "orvex-support-20250301-120000.zip";

// Built on the first call and then shared by the tests, so its routes and recorded requests
// outlive a single test. That is why a test sets its own reply and clears the recorded requests
// before it counts them.
HttpsTestServer& server() {
  static HttpsTestServer instance(HttpsTestServer::Options{.hosts = {kHost}});
  return instance;
}

// The 60 s timeout is far longer than a loopback exchange takes, so a slow machine does not fail
// the ordinary cases. Only NetworkFailures shortens it.
support::UploadSettings settings_for(const HttpsTestServer& s) {
  return support::UploadSettings{s.url(kHost, ""), 60s, http::shared(s.test_settings())};
}

// The order of the members matters: data is created inside dir, and roots is built from data, so
// each needs the one above it. The second root is the install folder, absent here. Cases take a
// fresh set because a successful upload deletes its report.
struct Folders {
  TempDir dir;
  fs::path data = dir.make_dir("data");
  paths::AllowedRoots roots{data, std::nullopt};

  // Writes straight into the data folder, the one place from which a report may be sent. The path
  // given to write_file is relative to dir, hence the leading "data".
  fs::path report(std::string_view content, std::string_view name = kReportName) const {
    return dir.write_file(fs::path("data") / name, content);
  }
};

// Everything before the archive's bytes and after them, for the boundary the request used.
std::string expected_body(std::string_view boundary, std::string_view archive, std::string_view metadata) {
  // With boundary X the body runs --X, file headers, archive, --X, metadata, --X--. The line break
  // before each later delimiter belongs to the delimiter and not to the content, so an archive
  // that lost or gained a byte at its end fails the comparison. The metadata part carries no
  // Content-Type.
  return "--" + std::string(boundary) + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + kReportName +
         "\"\r\nContent-Type: application/zip\r\n\r\n" + std::string(archive) + "\r\n--" + std::string(boundary) +
         "\r\nContent-Disposition: form-data; name=\"metadata\"\r\n\r\n" + std::string(metadata) + "\r\n--" +
         std::string(boundary) + "--\r\n";
}

TEST(SupportUpload, SendsTheArchiveAndMetadataAsMultipart) {
  // The second pass has no username. The upload still succeeds, and the metadata then holds an
  // empty mcUsername instead of leaving the key out.
  for (const std::optional<std::string>& username : {std::optional<std::string>("Steve"), std::optional<std::string>()}) {
    server().clear_requests();
    server().route("POST", "/api/support/logs", {200, {{"Content-Type", "application/json"}}, R"({"data":{"code":"AB12","message":"Merci"}})"});
    Folders f;
    // 5012 bytes chosen to upset a careless sender: 5000 NUL bytes would cut the body short if it
    // were handled as a C string, and the tail begins with the two dashes of a delimiter.
    const std::string archive = std::string("PK\x03\x04", 4) + std::string(5000, '\0') + "--orvex-";
    const fs::path report = f.report(archive);
    const auto result = support::upload_support_report(f.roots, report.string(), username, settings_for(server()));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->code, "AB12");
    EXPECT_EQ(result->message, "Merci");
    // A report the server has accepted is removed from disk. The Replies test checks the other
    // half, that a failed upload keeps it.
    EXPECT_FALSE(fs::exists(report));

    const auto requests = server().requests_to("/api/support/logs");
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    // The request must carry no User-Agent header at all, not merely an empty one.
    EXPECT_FALSE(request.header("User-Agent"));
    const std::string type(request.header("Content-Type").value_or(""));
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_TRUE(type.starts_with(prefix)) << type;
    // The sender picks the boundary, so it is read back from the header. The body can then be
    // compared byte for byte, which also proves that the header and the body use the same
    // boundary.
    const std::string boundary = type.substr(prefix.size());
    // Written out as text instead of being parsed, so the key order and the absence of spaces are
    // part of what is checked.
    const std::string metadata = std::string(R"({"launcherVersion":")") + std::string(build::version) +
                                 R"(","mcUsername":")" + username.value_or("") + R"(","platform":")" +
                                 std::string(platform::platform_identity.os) + R"("})";
    EXPECT_EQ(request.body, expected_body(boundary, archive, metadata));
  }
}

TEST(SupportUpload, Replies) {
  struct Case {
    const char* name;
    HttpsTestServer::Response response;
    // Set when the reply counts as a success. When it is empty, error holds the exact text
    // expected and the report must still be on disk.
    std::optional<records::SupportUploadResult> result;
    std::string error;
  };
  // Any 2xx with a text code succeeds, even an empty one, and a missing or non-text message
  // becomes the default sentence. A reply without data and one whose data is null give different
  // errors. Outside 2xx a text message from the server is passed on, otherwise the status number
  // is shown. The ISO-8859-1 case sends ç as the single byte E7 and expects it back as UTF-8.
  const std::vector<Case> cases = {
      {"code and message", {200, {}, R"({"data":{"code":"C1","message":"Reçu"}})"}, records::SupportUploadResult{"C1", "Reçu"}, ""},
      {"code without message", {200, {}, R"({"data":{"code":"C2"}})"}, records::SupportUploadResult{"C2", "Logs transmis avec succès."}, ""},
      {"empty code, another 2xx", {201, {}, R"({"data":{"code":"","message":3}})"}, records::SupportUploadResult{"", "Logs transmis avec succès."}, ""},
      {"message in the reply's charset", {200, {{"Content-Type", "application/json; charset=ISO-8859-1"}}, "{\"data\":{\"code\":\"C3\",\"message\":\"Re\xe7u\"}}"},
       records::SupportUploadResult{"C3", "Reçu"}, ""},
      {"no data", {200, {}, R"({"success":true})"}, std::nullopt, "Réponse serveur sans données"},
      {"not an object", {200, {}, R"([1])"}, std::nullopt, "Réponse serveur sans données"},
      {"numeric code", {200, {}, R"({"data":{"code":42}})"}, std::nullopt, "Code support absent de la réponse"},
      {"null data", {200, {}, R"({"data":null})"}, std::nullopt, "Code support absent de la réponse"},
      {"not JSON", {200, {}, "ok"}, std::nullopt, "Réponse invalide: expected value at line 1 column 1"},
      {"413 with message", {413, {}, R"({"message":"Rapport trop gros"})"}, std::nullopt, "Rapport trop gros"},
      {"500 with a message that is no text", {500, {}, R"({"message":5})"}, std::nullopt, "Erreur serveur (500)"},
      {"502 HTML", {502, {{"Content-Type", "text/html"}}, "<html><body>Bad Gateway</body></html>"}, std::nullopt, "Erreur serveur (502)"},
      {"307 not followed", {307, {{"Location", "/elsewhere"}}, ""}, std::nullopt, "Erreur serveur (307)"},
  };
  // The redirect's target answers with a valid success, so following the 307 would turn the
  // expected error into the code WRONG. It is set once because the loop replaces only the upload
  // route.
  server().route("POST", "/elsewhere", {200, {}, R"({"data":{"code":"WRONG"}})"});
  for (const Case& c : cases) {
    server().clear_requests();
    server().route("POST", "/api/support/logs", c.response);
    Folders f;
    const fs::path report = f.report("PK");
    const auto result = support::upload_support_report(f.roots, report.string(), "Steve", settings_for(server()));
    if (c.result) {
      ASSERT_TRUE(result) << c.name << ": " << result.error();
      EXPECT_EQ(result->code, c.result->code) << c.name;
      EXPECT_EQ(result->message, c.result->message) << c.name;
      EXPECT_FALSE(fs::exists(report)) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
      EXPECT_TRUE(fs::exists(report)) << c.name << ": kept for another try";
    }
    // requests() counts every path, unlike requests_to, so a visit to /elsewhere or a second
    // attempt after a 5xx would both show up here.
    EXPECT_EQ(server().requests().size(), 1u) << c.name << ": one attempt, no redirect followed";
  }
}

TEST(SupportUpload, SizeCap) {
  server().route("POST", "/api/support/logs", {200, {}, R"({"data":{"code":"BIG"}})"});
  server().clear_requests();
  Folders f;
  // Exactly the cap is still accepted and one byte more is refused, so the limit is inclusive.
  const fs::path report = f.report(std::string(support::kUploadCap, 'z'));
  const auto sent = support::upload_support_report(f.roots, report.string(), std::nullopt, settings_for(server()));
  ASSERT_TRUE(sent) << sent.error();
  ASSERT_EQ(server().requests().size(), 1u);
  // Looks for the whole run of bytes inside the multipart body, which shows that the largest
  // allowed report arrives complete.
  EXPECT_NE(server().requests()[0].body.find(std::string(support::kUploadCap, 'z')), std::string::npos);

  // Without this the first upload would still be on record, and the check below that nothing was
  // sent would fail.
  server().clear_requests();
  const fs::path too_big = f.report(std::string(support::kUploadCap + 1, 'z'));
  const auto refused = support::upload_support_report(f.roots, too_big.string(), std::nullopt, settings_for(server()));
  ASSERT_FALSE(refused);
  // The route would have answered 200, so this text can only come from the size check on the
  // client's side, made before any request goes out.
  EXPECT_EQ(refused.error(), "Le rapport dépasse 50 Mo. Il est trop volumineux pour l'envoi.");
  EXPECT_TRUE(server().requests().empty());
  EXPECT_TRUE(fs::exists(too_big));
}

TEST(SupportUpload, OnlyAReportOfOursLeaves) {
  // The server would accept whatever arrives, so a file that slips through yields a success and
  // trips the ASSERT_FALSE in the loop.
  server().route("POST", "/api/support/logs", {200, {}, R"({"data":{"code":"LEAK"}})"});
  server().clear_requests();
  Folders f;
  const fs::path key = f.dir.write_file("data/.device.key", "device key");
  const fs::path store = f.dir.write_file("data/orvex-ulmar-launcher.json", "{}");
  const fs::path nested = f.dir.write_file(fs::path("data/logs") / kReportName, "PK");
  const fs::path link = f.dir / "data" / "orvex-support-20250301-120001.zip";
  // The link's own name is that of a valid report, but it points at the key. The expected refusal
  // names the key's path, which shows that the link is resolved before the name is judged.
  fs::create_symlink(key, link);
  const fs::path folder = f.dir.make_dir("data/orvex-support-20250301-120002.zip");
  const fs::path install = f.dir.make_dir("install");
  const fs::path in_install = f.dir.write_file(fs::path("install") / kReportName, "PK");
  const fs::path outside = f.dir.write_file(fs::path("elsewhere") / kReportName, "PK");
  // Unlike Folders::roots, this one also allows the install folder. A well-named report there is
  // still refused: lying inside an allowed root is not enough, it has to sit directly in the data
  // folder.
  const paths::AllowedRoots roots{f.data, install};
  const std::string refusal = "Seul un rapport de support généré par le launcher peut être envoyé: ";

  struct Case {
    const char* name;
    fs::path path;
    std::string error;
  };
  // The last two cases take their text from confine_to_allowed_roots itself, so they check that
  // its error is passed on unchanged. Reading error() there requires that call to fail, which
  // holds only while those paths stay outside the roots or missing.
  const std::vector<Case> cases = {
      {"device key", key, refusal + key.string()},
      {"page store", store, refusal + store.string()},
      {"report name in a sub-folder", nested, refusal + nested.string()},
      {"link with a report's name", link, refusal + key.string()},
      {"folder with a report's name", folder, refusal + folder.string()},
      {"report name in the install root", in_install, refusal + in_install.string()},
      {"outside the roots", outside, paths::confine_to_allowed_roots(roots, outside.string(), true).error()},
      {"missing", f.data / "orvex-support-20250301-999999.zip",
       paths::confine_to_allowed_roots(roots, (f.data / "orvex-support-20250301-999999.zip").string(), true).error()},
  };
  for (const Case& c : cases) {
    const auto result = support::upload_support_report(roots, c.path.string(), std::nullopt, settings_for(server()));
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
  }
  EXPECT_TRUE(server().requests().empty());
  // A refusal must not delete anything, unlike a successful upload.
  for (const fs::path& kept : {key, store, nested, in_install, outside}) EXPECT_TRUE(fs::exists(kept)) << kept;
  // Asks about the link itself, where fs::exists would follow it to the key.
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST(SupportUpload, NetworkFailures) {
  // A server that takes the request and never answers.
  HttpsTestServer stalled(HttpsTestServer::Options{.hosts = {kHost}});
  // The fault sits on a server local to this test, so the shared one keeps answering normally.
  stalled.route("POST", "/api/support/logs", {200, {}, ""}, {.fault = {HttpsTestServer::FaultKind::stall_before_headers}});
  Folders f;
  const fs::path report = f.report("PK");
  auto settings = settings_for(stalled);
  // Bounds the wait, since this server never replies and the default would hold the test for a
  // minute.
  settings.timeout = 300ms;
  auto result = support::upload_support_report(f.roots, report.string(), std::nullopt, settings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Le serveur met trop de temps à répondre. Vérifiez votre connexion.");

  // A bound port that does not listen refuses the connection.
  platform::UniqueFd closed(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero from the initialiser, so the system picks a free one, and getsockname
  // below reads back which. The descriptor stays open until the test ends, which keeps another
  // process from listening on that port in between.
  ASSERT_EQ(::bind(closed.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(closed.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int port = ntohs(address.sin_port);
  // The entry in host:port:address form sends the test name to loopback for this port only. The
  // connection is refused before TLS starts, so the shared server's CA file plays no part in the
  // outcome.
  support::UploadSettings refused{"https://" + std::string(kHost) + ":" + std::to_string(port), 60s,
                                  http::shared({server().ca_file(),
                                                {std::string(kHost) + ":" + std::to_string(port) + ":127.0.0.1"},
                                                std::nullopt})};
  // Uses the same report again, which works only because the timeout above left it on disk.
  // Otherwise the error would be about a missing file and not about the connection.
  result = support::upload_support_report(f.roots, report.string(), std::nullopt, refused);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Impossible de joindre le serveur Orvex. Vérifiez votre connexion internet.");
}

TEST(SupportUpload, ReportNamesAndReplyText) {
  // Most refused names differ from the valid one in a single spot: a five-digit time, an
  // underscore, a letter in the date, or extra text after or before. The whole name must match,
  // not just a part of it.
  for (const auto& [name, ok] : std::vector<std::pair<std::string, bool>>{
           {kReportName, true},
           {"orvex-support-20250301-12000.zip", false},
           {"orvex-support-20250301_120000.zip", false},
           {"orvex-support-2025030a-120000.zip", false},
           {"orvex-support-20250301-120000.zip.1", false},
           {"xorvex-support-20250301-120000.zip", false},
           {".device.key", false}}) {
    EXPECT_EQ(support::is_report_archive_name(name), ok) << name;
  }
  // Quotes in a username are escaped, so the metadata stays valid JSON. The backslashes in the raw
  // string are the literal characters expected in the output.
  EXPECT_EQ(support::upload_metadata("Bob \"the\" builder"),
            std::string(R"({"launcherVersion":")") + std::string(build::version) +
                R"(","mcUsername":"Bob \"the\" builder","platform":")" + std::string(platform::platform_identity.os) +
                R"("})");
}

}  // namespace
