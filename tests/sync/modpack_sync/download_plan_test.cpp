// Which files a sync plans, the delta's sets, the delta request's fail-soft ways, and the jobs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http/shared_client.hpp"
#include "sync/modpack_sync/download_plan.hpp"
#include "support/https_server.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::modpack_sync {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::HttpsTestServer;

records::ManifestFile file(std::string path, std::string url = "") {
  return records::ManifestFile{std::move(path), "aa", 1, std::move(url), std::nullopt};
}

std::vector<std::string> paths_of(const std::vector<records::ManifestFile>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.path);
  return out;
}

TEST(DownloadPlan, EveryCombinationOfForceDeltaAndReply) {
  const std::vector<records::ManifestFile> files = {file("a"), file("mods\\b"), file("c"), file("d")};
  records::VerificationResult report;
  report.missing = {"a"};
  report.corrupted = {"mods/b"};
  std::optional<Delta> none;
  std::optional<Delta> some = Delta{{"c", "not/in/manifest"}, {}};
  struct Case {
    const char* name;
    bool force_full;
    bool delta_updates;
    const std::optional<Delta>* delta;
    std::vector<std::string> planned;
  };
  const Case cases[] = {
      {"repair", true, true, &some, {"a", "mods\\b"}},
      {"no delta updates", false, false, &none, {"a", "mods\\b", "c", "d"}},
      {"delta updates, no reply", false, true, &none, {"a", "mods\\b"}},
      {"delta updates with a reply", false, true, &some, {"a", "mods\\b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto planned = plan_downloads(
        {.force_full = c.force_full, .delta_updates = c.delta_updates, .platform_files = files, .report = &report,
         .delta = c.delta});
    EXPECT_EQ(paths_of(planned), c.planned);
  }
}

TEST(DownloadPlan, DeltaSetsNormaliseAndCountOnce) {
  auto reply = records::read_from_text<records::ManifestDeltaResponse>(
      R"({"data":{"added":[{"path":"mods/a.jar"}],"modified":[{"path":"mods\\a.jar"},{"path":"b"}],"removed":[{"path":"old\\x"}]}})");
  ASSERT_TRUE(reply) << reply.error();
  const Delta delta = delta_from_response(*reply);
  EXPECT_EQ(delta.changed.size(), 2u);
  EXPECT_TRUE(delta.changed.contains("mods/a.jar"));
  EXPECT_TRUE(delta.removed.contains("old/x"));
  EXPECT_TRUE(delta_from_response({}).changed.empty());
}

TEST(DownloadPlan, DeltaUrlKeepsThePortAndEncodesTheQuery) {
  EXPECT_EQ(delta_url("https://cdn.orvex.test:8443/packs/ulmar/", "1.0 beta+2", "windows-x64"),
            "https://cdn.orvex.test:8443/api/manifest/delta?from=1.0%20beta%2B2&platform=windows-x64");
}

TEST(DownloadPlan, InstallVersionNeedsARecordWithAVersion) {
  test::TempDir root;
  EXPECT_EQ(read_install_manifest_version(root.path()), std::nullopt);
  const char* record = R"({"manifestId":"m","version":"%s","files":[],"updatedAt":"2025-01-01T00:00:00+00:00"})";
  for (const auto& [version, expected] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"  ", std::nullopt}, {" 1.0.0 ", " 1.0.0 "}}) {
    std::string text(record);
    text.replace(text.find("%s"), 2, version);
    root.write_file(".orvex-manifest.json", text);
    EXPECT_EQ(read_install_manifest_version(root.path()), expected) << version;
  }
  root.write_file(".orvex-manifest.json", "{");
  EXPECT_EQ(read_install_manifest_version(root.path()), std::nullopt);
}

TEST(DeltaRequest, EveryWayItEnds) {
  HttpsTestServer server(HttpsTestServer::Options{.hosts = {"cdn.orvex.test", "orvx.test", "evil.test"}});
  auto client = http::make_shared_client(http::shared(server.test_settings()));
  const std::string base = server.url("cdn.orvex.test", "/packs/ulmar/");
  struct Case {
    const char* name;
    std::function<void()> serve;
    bool delta;
    std::string log_part;
  };
  auto answer = [&](HttpsTestServer::Response r) { return [&server, r] { server.route("GET", "/api/manifest/delta", r); }; };
  auto moved = [&](std::string location) {
    server.route("GET", "/api/manifest/delta", {.status = 302, .headers = {{"Location", location}}, .body = ""});
  };
  const Case cases[] = {
      {"a delta", answer({.status = 200, .body = R"({"data":{"added":[{"path":"a"}],"removed":[{"path":"b"}]}})"}), true,
       "INFO orvex_ulmar_launcher_lib::commands: Delta appliqué: 1 fichier(s) à (re)télécharger, 1 à supprimer."},
      {"no data", answer({.status = 200, .body = R"({"data":null})"}), true,
       "Delta appliqué: 0 fichier(s) à (re)télécharger, 0 à supprimer."},
      {"404", answer({.status = 404, .body = ""}), false, "INFO orvex_ulmar_launcher_lib::commands: Delta 404 — full sync (fail-soft)."},
      {"500", answer({.status = 500, .body = ""}), false, "Delta HTTP 500 Internal Server Error — full sync (fail-soft)."},
      {"599", answer({.status = 599, .body = ""}), false, "Delta HTTP 599 <unknown status code> — full sync (fail-soft)."},
      {"204", answer({.status = 204, .body = ""}), false, "Delta illisible — full sync (fail-soft): "},
      {"garbage", answer({.status = 200, .body = "{"}), false, "Delta illisible — full sync (fail-soft): "},
      {"redirect to another host",
       [&] { moved(server.url("evil.test", "/api/manifest/delta2")); }, false,
       "Delta indisponible (réseau) — full sync: "},
      {"redirect with user information",
       [&] { moved(fmt::format("https://user:pass@orvx.test:{}/api/manifest/delta2", server.port())); }, false,
       "Delta indisponible (réseau) — full sync: redirect to an untrusted host refused"},
      {"redirect on trusted hosts",
       [&] {
         moved(server.url("orvx.test", "/d2"));
         server.route("GET", "/d2", {.status = 200, .body = "{}"});
       },
       true, "Delta appliqué: 0"},
      {"six redirects",
       [&] {
         moved(server.url("orvx.test", "/c"));
         server.redirect_chain("/c", 5, server.url("orvx.test", "/d2"));
       },
       false,
       "Delta indisponible (réseau) — full sync: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.serve();
    server.clear_requests();
    test::LogCapture capture;
    auto delta = request_delta(*client, base, std::string("1.0.0"), "linux");
    EXPECT_EQ(delta.has_value(), c.delta);
    bool seen = false;
    for (const auto& line : capture.lines()) seen = seen || line.find(c.log_part) != std::string::npos;
    EXPECT_TRUE(seen) << ::testing::PrintToString(capture.lines());
    EXPECT_TRUE(server.requests_to("/api/manifest/delta2").empty());
  }
  const auto sent = server.requests_to("/api/manifest/delta");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().query, "from=1.0.0&platform=linux");

  // No version, and an untrusted base: no request at all, the second with a WARN.
  server.clear_requests();
  test::LogCapture capture;
  EXPECT_FALSE(request_delta(*client, base, std::nullopt, "linux"));
  EXPECT_FALSE(request_delta(*client, "cdn.orvex.test/packs", std::string("1"), "linux"));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_THAT(capture.lines(),
              ElementsAre("WARN orvex_ulmar_launcher_lib::commands: Delta refusé (hôte hors whitelist): "
                          "cdn.orvex.test/packs/api/manifest/delta?from=1&platform=linux"));
}

TEST(DownloadJobs, ResolvedAndRefused) {
  records::ModpackManifest manifest;
  manifest.baseUrl = "https://cdn.orvex.test/packs/";
  const std::vector<records::ManifestFile> planned = {file("mods\\a.jar", "files/a.jar"), file("b", "/b"),
                                                      file("c\\d", "http://cdn.orvex.test/c"), file("e", "x")};
  auto jobs = resolve_download_jobs(manifest, std::span(planned).first(2));
  ASSERT_TRUE(jobs) << jobs.error();
  ASSERT_EQ(jobs->size(), 2u);
  EXPECT_EQ((*jobs)[0], (transfer::DownloadJob{"https://cdn.orvex.test/packs/files/a.jar", "mods/a.jar", "aa", 1}));
  EXPECT_EQ((*jobs)[1].url, "https://cdn.orvex.test/b");
  auto refused = resolve_download_jobs(manifest, planned);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "URL refusée (hors whitelist domaines de confiance) pour c/d: http://cdn.orvex.test/c");
}

}  // namespace
}  // namespace orvex::modpack_sync
