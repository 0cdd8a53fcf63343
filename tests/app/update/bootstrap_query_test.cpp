// fetch_bootstrap_manifest against the loopback backend: a plain read, with its unaccented texts.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "app/update/bootstrap_query.hpp"
#include "app/update/update_backend.hpp"
#include "base/records/record.hpp"

namespace {

using namespace orvex;
using ::testing::StartsWith;

// Each test sets the backend's answer for the update path, calls the fetch, and compares the
// manifest or the error text. `settings` is built from `backend` and `dir`, so those two must stay
// declared before it. A test may change `settings` afterwards, and later fetches in it follow.
class BootstrapQuery : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::UpdateBackend backend;
  update::UpdateSettings settings = backend.settings(dir);

  std::string error_for(std::string body, int status = 200) {
    backend.server().route("GET", "/api/updates", test::HttpsTestServer::Response{.status = status, .body = std::move(body)});
    auto manifest = update::fetch_bootstrap_manifest(settings);
    // A fetch that succeeds gives a text no refusal expects, so the comparison fails with a
    // readable message.
    return manifest ? std::string("(no error)") : manifest.error();
  }
};

constexpr const char* kData =
    R"({"version":"2.1.0","url":"https://cdn.orvex.test/a.tar.gz","changelog":"Notes","publishedAt":"2026-03-01T12:00:00Z",)"
    R"("size":7,"sha256":"abc","platforms":["linux"],"critical":false})";

TEST_F(BootstrapQuery, ReturnsTheManifestAsRead) {
  backend.server().route("GET", "/api/updates",
                         test::HttpsTestServer::Response{.body = std::string(R"({"success":true,"data":)") + kData + "}"});
  auto manifest = update::fetch_bootstrap_manifest(settings);
  ASSERT_TRUE(manifest) << manifest.error();
  // The closing brace of `kData` is cut off so that the empty map, added on reading, can follow
  // `critical`.
  EXPECT_EQ(records::to_compact(*manifest), std::string(kData).substr(0, std::string(kData).size() - 1) +
                                                R"(,"platformBuilds":{}})");
  const auto requests = backend.server().requests_to("/api/updates");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "");  // no platform named
  EXPECT_FALSE(requests[0].header("User-Agent"));
}

TEST_F(BootstrapQuery, Refusals) {
  EXPECT_EQ(error_for(R"({"success":true,"data":null})"), "Aucune donnee de mise a jour disponible");
  // The data is complete here, so it is the flag alone that causes the refusal.
  EXPECT_EQ(error_for(std::string(R"({"success":false,"data":)") + kData + "}"),
            "Le serveur a indique une erreur (success=false)");
  EXPECT_EQ(error_for("not json", 503), "Le serveur a repondu avec le statut 503 Service Unavailable");
  // A status with no known reason phrase still gets a full message.
  EXPECT_EQ(error_for("", 599), "Le serveur a repondu avec le statut 599 <unknown status code>");
  EXPECT_THAT(error_for("not json"), StartsWith("Erreur de lecture de la reponse serveur: "));
  // Changed last, because a later `error_for` in this test would use this address too.
  settings.base_url = "https://api.orvex.test:1";
  EXPECT_THAT(error_for("{}"), StartsWith("Impossible de contacter le serveur de mise a jour: "));
}

}  // namespace
