/*
 * Downloads an assets index from a loopback HTTPS server into a temporary folder, and checks the
 * file written, the log lines, the recorded requests and the error texts. The fixture wraps a URL
 * and an optional SHA-1 in a version record and hands it to the download together with a client
 * that reaches the loopback server. The host is judged first, then the status, then the digest,
 * and only then is the index written. The digest comparison and the client's stall limit are also
 * checked without a server.
 */
#include "game/launch/asset_index.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json/parse.hpp"
#include "support/https_server.hpp"
#include "support/launch_install.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch {
namespace {

constexpr std::string_view kIndex = R"({"objects": {"a": {"hash": "00", "size": 1}}})";

// `index_path_` is built from `dir_`, so `dir_` has to be declared before it. The server answers
// for an allowed host and for one that is not, which lets a refusal by name be told from a host
// that cannot be reached.
class AssetIndexTest : public ::testing::Test {
 protected:
  AssetIndexTest()
      : server_(test::HttpsTestServer::Options{.hosts = {"piston.game.test", "untrusted.test"}}),
        index_path_(dir_ / "assets/indexes/5.json") {
    server_.route("GET", "/5.json", {.status = 200, .body = std::string(kIndex)});
  }

  // Without a digest the key is left out altogether; it is not written as null.
  json::Value record(const std::string& url, std::optional<std::string> sha1) {
    json::Object index{{"id", json::Value("5")}, {"url", json::Value(url)}};
    if (sha1) index["sha1"] = json::Value(*sha1);
    return json::Value(json::Object{{"assetIndex", json::Value(std::move(index))}});
  }
  std::string url(std::string_view path, std::string_view host = "piston.game.test") { return server_.url(host, path); }

  std::expected<void, error::ContextError> download(const json::Value& rec) {
    auto settings = server_.test_settings();
    // Keeps the stalled reply among the failures from holding up the run: it ends after half a
    // second.
    settings.timeout_override = std::chrono::milliseconds(500);
    return download_asset_index(rec, index_path_, http::shared(std::move(settings)));
  }

  // Nothing at all in the index folder: no index and no temporary file.
  bool nothing_written() const {
    // A folder that was never made and one that is empty both count, since a failure may come
    // before or after its creation.
    std::error_code ec;
    return !std::filesystem::exists(index_path_.parent_path()) || std::filesystem::is_empty(index_path_.parent_path());
  }

  test::TempDir dir_;
  test::HttpsTestServer server_;
  std::filesystem::path index_path_;
};

TEST(AssetIndexClient, EndsAReplyThatStalls) {
  EXPECT_EQ(asset_index_client_config().low_speed, (http::LowSpeedLimit{1024, std::chrono::seconds(30)}));
}

TEST_F(AssetIndexTest, FetchesChecksAndWritesTheIndex) {
  const auto sha1 = test::sha1_hex_of(kIndex);
  // Two spaces in front, a tab behind and upper-case digits: all of this has to be ignored when
  // comparing.
  std::string padded_upper = "  " + sha1 + "\t";
  for (auto& c : padded_upper) c = static_cast<char>(std::toupper(c));
  for (const auto& expected : {sha1, padded_upper}) {
    // Removes the index of the pass before, which would otherwise satisfy the read below even if
    // nothing had been written.
    std::filesystem::remove_all(dir_ / "assets");
    test::LogCapture capture;
    server_.clear_requests();
    auto done = download(record(url("/5.json"), expected));
    ASSERT_TRUE(done.has_value()) << done.error().full_text();
    EXPECT_EQ(test::read_whole_file(index_path_), kIndex);
    EXPECT_TRUE(capture.contains("Assets index téléchargé: " + index_path_.string()));
    const auto requests = server_.requests_to("/5.json");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("User-Agent"), "OrvexUlmarLauncher/2.0.10");
  }
}

// A blank digest takes the same path as an absent one: the index is written, and the log names the
// URL that was accepted on the strength of its host alone.
TEST_F(AssetIndexTest, ABlankDigestCountsAsNoneAndIsAcceptedWithAWarning) {
  for (const auto& sha1 : {std::optional<std::string>(" \t "), std::optional<std::string>()}) {
    std::filesystem::remove_all(dir_ / "assets");
    test::LogCapture capture;
    ASSERT_TRUE(download(record(url("/5.json"), sha1)).has_value());
    EXPECT_EQ(test::read_whole_file(index_path_), kIndex);
    EXPECT_TRUE(capture.contains("assetIndex.sha1 absent du version JSON — index accepté sur la seule foi de l'hôte "
                                 "allowlisté (" + url("/5.json") + ")."));
  }
}

TEST_F(AssetIndexTest, EveryFailureWritesNothing) {
  server_.route("GET", "/missing.json", {.status = 404, .body = "no"});
  // The target is a good index with the right digest, so following the redirect would succeed.
  // That this case fails with the 301 shows that redirects are not followed.
  server_.redirect("/moved.json", server_.url("piston.game.test", "/5.json"), 301);
  server_.route("GET", "/stall.json", {.status = 200, .body = std::string(kIndex)},
                {.fault = {test::HttpsTestServer::FaultKind::stall_after_headers}});
  const auto sha1 = test::sha1_hex_of(kIndex);
  struct Case {
    std::string url;
    std::optional<std::string> sha1;
    std::string outermost;  // empty: only that it failed
  };
  // The second case uses the allowed host over plain http, so the scheme counts as well as the
  // name. A digest cut to 39 characters is a mismatch, although it agrees as far as it goes. The
  // messages repeat the expected digest and name the URL.
  const Case cases[] = {
      {url("/5.json", "untrusted.test"), sha1,
       "Hôte non autorisé pour l'index des assets — téléchargement refusé: " + url("/5.json", "untrusted.test")},
      {server_.http_url("piston.game.test", "/5.json"), sha1,
       "Hôte non autorisé pour l'index des assets — téléchargement refusé: " +
           server_.http_url("piston.game.test", "/5.json")},
      {url("/missing.json"), sha1, "HTTP 404 Not Found fetching assets index from " + url("/missing.json")},
      {url("/moved.json"), sha1, "HTTP 301 Moved Permanently fetching assets index from " + url("/moved.json")},
      {url("/5.json"), std::string(40, 'f'),
       "SHA-1 de l'index des assets invalide (attendu " + std::string(40, 'f') + ", obtenu " + sha1 +
           ") — index rejeté (" + url("/5.json") + ")"},
      {url("/5.json"), sha1.substr(0, 39),
       "SHA-1 de l'index des assets invalide (attendu " + sha1.substr(0, 39) + ", obtenu " + sha1 +
           ") — index rejeté (" + url("/5.json") + ")"},
      {url("/stall.json"), sha1, ""},
  };
  for (const auto& c : cases) {
    server_.clear_requests();
    auto done = download(record(c.url, c.sha1));
    ASSERT_FALSE(done.has_value()) << c.url;
    // The stalled reply ends in a transport error whose wording is not fixed here, so only the
    // failure itself is checked.
    if (!c.outermost.empty()) {
      EXPECT_EQ(done.error().outermost(), c.outermost);
    }
    EXPECT_TRUE(nothing_written()) << c.url;
  }
  // The redirect's target was never asked for, and the untrusted host never reached.
  for (const auto& r : server_.requests()) EXPECT_NE(r.path, "/5.json");
}

TEST_F(AssetIndexTest, AFailedWriteLeavesNoTemporaryFile) {
  // A folder that is not empty stands where the index goes. The digest is right, so the download
  // gets as far as the write and fails there.
  dir_.write_file("assets/indexes/5.json/in-the-way", "a folder where the index goes");
  auto done = download(record(url("/5.json"), test::sha1_hex_of(kIndex)));
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().outermost(), "write " + index_path_.string());
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(index_path_.parent_path())) {
    names.push_back(e.path().filename().string());
  }
  // The blocking folder is the only entry left, so the temporary file was cleaned up after the
  // failure.
  EXPECT_THAT(names, ::testing::ElementsAre("5.json"));
}

// A record without a usable URL is a success and not an error, whether the URL is absent,
// assetIndex is no object or the record itself is an array.
TEST_F(AssetIndexTest, NoUrlMeansNothingToFetch) {
  for (const auto* text : {R"({"assetIndex": {"id": "5"}})", R"({"assetIndex": "x"})", "[]"}) {
    EXPECT_TRUE(download_asset_index(*json::parse(text), index_path_).has_value());
  }
  EXPECT_TRUE(nothing_written());
  EXPECT_TRUE(server_.requests().empty());
}

TEST(VerifyAssetIndexSha1, ComparesTrimmedAndIgnoringCase) {
  const auto sha1 = test::sha1_hex_of("abc");
  EXPECT_TRUE(verify_asset_index_sha1("abc", " " + sha1 + " ").has_value());
  auto upper = sha1;
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_TRUE(verify_asset_index_sha1("abc", upper).has_value());
  auto short_digest = verify_asset_index_sha1("abc", sha1.substr(0, 39));
  ASSERT_FALSE(short_digest.has_value());
  // The message ends after the obtained digest. The download adds the rejection and the URL around
  // it, which this function is not given.
  EXPECT_EQ(short_digest.error(),
            "SHA-1 de l'index des assets invalide (attendu " + sha1.substr(0, 39) + ", obtenu " + sha1 + ")");
}

}  // namespace
}  // namespace orvex::launch
