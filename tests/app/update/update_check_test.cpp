// The update check against the loopback backend: the clock and status rules, what reaches the
// page, and what the launch gate learns.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/update/update_backend.hpp"
#include "app/update/update_check.hpp"
#include "app/update/update_download.hpp"
#include "app/update/update_query.hpp"
#include "app/update/update_signer.hpp"
#include "app/update/version_floor.hpp"
#include "base/records/record.hpp"
#include "support/log_capture.hpp"

namespace {

using namespace orvex;
using namespace orvex::update;
using namespace std::chrono_literals;
using orvex::records::ServerUpdate;
using orvex::test::UpdateForm;
using ::testing::HasSubstr;

std::chrono::system_clock::time_point at(std::int64_t seconds) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

TEST(ClockSkew, OnAFixedClock) {
  const std::int64_t now = 1700000000;
  platform::FakeClock clock(at(now));
  const auto dated = [](std::chrono::system_clock::time_point t) {
    return http::HttpHeaders{{"Date", test::http_date(t)}};
  };
  const std::string skewed =
      "Horloge système décalée de plus de 5 minutes (301s). Corrigez la date/heure Windows/macOS avant de vérifier ou "
      "installer les mises à jour.";
  EXPECT_TRUE(check_clock_skew(dated(at(now - 300)), clock));
  EXPECT_TRUE(check_clock_skew(dated(at(now + 300)), clock));
  EXPECT_EQ(check_clock_skew(dated(at(now - 301)), clock).error(), skewed);
  EXPECT_EQ(check_clock_skew(dated(at(now + 301)), clock).error(), skewed);
  // 300.9 s truncates to 300.
  clock.set(at(now) + 900ms);
  EXPECT_TRUE(check_clock_skew(dated(at(now - 300)), clock));
  clock.set(at(now));
  EXPECT_TRUE(check_clock_skew({}, clock));
  EXPECT_TRUE(check_clock_skew({{"Date", "Sun, 06 Nov 1994 08:49:37 GMT\xc3\xa9"}}, clock));
  EXPECT_EQ(check_clock_skew({{"date", "2024-01-01T00:00:00Z"}}, clock).error(),
            "Header Date serveur invalide: input contains invalid characters");
}

TEST(UpdateStatus, Texts) {
  EXPECT_TRUE(check_update_status(200, "linux-x64"));
  EXPECT_TRUE(check_update_status(299, "linux-x64"));
  EXPECT_EQ(check_update_status(404, "linux-x64").error(),
            "Plateforme non supportée : aucun build n'est disponible pour linux-x64 (le serveur a répondu 404).");
  EXPECT_EQ(check_update_status(503, "linux-x64").error(),
            "Le serveur de mise à jour a répondu avec une erreur (HTTP 503).");
  EXPECT_EQ(check_update_status(302, "linux-x64").error(),
            "Le serveur de mise à jour a répondu avec une erreur (HTTP 302).");
}

TEST(UpdateClients, TheCheckAndTheDownloadEndAReplyThatStalls) {
  const UpdateSettings settings = UpdateSettings::from_build();
  for (const auto& client : {make_check_client(settings), make_download_client(settings)}) {
    ASSERT_TRUE(client) << client.error();
    EXPECT_EQ((*client)->config().low_speed, (http::LowSpeedLimit{1024, 30s}));
  }
}

class UpdateCheck : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::UpdateBackend backend;
  UpdateSettings settings = backend.settings(dir);
  platform::DataDir data_dir{dir / "data"};
  launch::LaunchGateState gate;

  std::expected<records::UpdateCheckResult, std::string> check() { return run_update_check(settings, data_dir, &gate); }
  launch::LaunchGateRecord gate_record() { return **gate.record.lock(); }
};

TEST_F(UpdateCheck, AsksForThisPlatformWithoutUserAgent) {
  backend.answer(R"({"data":null})");
  ASSERT_TRUE(check());
  const auto requests = backend.server().requests_to("/api/updates");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "platform=" + std::string(platform::platform_identity.platform));
  EXPECT_FALSE(requests[0].header("User-Agent"));
  EXPECT_EQ(read_version_floor(data_dir), "2.0.10");
}

TEST_F(UpdateCheck, ClockBeforeStatusAndStatusBeforeBody) {
  const auto route = [this](int status, std::chrono::system_clock::time_point date) {
    backend.server().route("GET", "/api/updates", [status, date](const test::HttpsTestServer::Request&) {
      test::HttpsTestServer::Response response{.status = status, .body = "not json"};
      response.headers.add("Date", test::http_date(date));
      return response;
    });
  };
  route(404, std::chrono::system_clock::now() - 1h);
  EXPECT_THAT(check().error(), HasSubstr("Horloge système décalée de plus de 5 minutes ("));
  route(404, std::chrono::system_clock::now());
  EXPECT_EQ(check().error(),
            "Plateforme non supportée : aucun build n'est disponible pour " +
                std::string(platform::platform_identity.platform) + " (le serveur a répondu 404).");
  route(503, std::chrono::system_clock::now());
  EXPECT_EQ(check().error(), "Le serveur de mise à jour a répondu avec une erreur (HTTP 503).");
  route(200, std::chrono::system_clock::now());
  EXPECT_THAT(check().error(), HasSubstr("Réponse invalide: "));
  EXPECT_FALSE(gate_record().checked);
}

TEST_F(UpdateCheck, EveryHopIsOnTheLaunchersHosts) {
  test::HttpsTestServer& server = backend.server();
  server.route("GET", "/elsewhere", {.status = 200, .body = R"({"data":null})"});
  const std::string off_hosts = "Serveur injoignable: redirection de mise à jour hors des domaines autorisés";
  struct Case {
    std::string name;
    std::string target;
    std::string error;  // empty: the record is read there
  };
  const std::vector<Case> cases = {
      {"a trusted host", backend.cdn("/elsewhere"), ""},
      {"a host off the list", backend.url("evil.test", "/elsewhere"), off_hosts},
      {"an IP literal", fmt::format("https://127.0.0.1:{}/elsewhere", server.port()), off_hosts},
      {"user information", fmt::format("https://user:pass@cdn.orvex.test:{}/elsewhere", server.port()), off_hosts},
      {"six redirects", backend.cdn("/hop"), "Serveur injoignable: trop de redirections pendant la mise à jour"},
  };
  server.redirect_chain("/hop", 5, "/elsewhere");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    server.redirect("/api/updates", c.target);
    auto result = check();
    if (c.error.empty()) {
      EXPECT_TRUE(result) << result.error();
      EXPECT_EQ(server.requests_to("/elsewhere").size(), 1u);
    } else {
      EXPECT_EQ(result ? std::string("(checked)") : result.error(), c.error);
      EXPECT_TRUE(server.requests_to("/elsewhere").empty());
    }
  }
}

TEST_F(UpdateCheck, UnreachableServer) {
  settings.base_url = "https://api.orvex.test:1";
  EXPECT_THAT(check().error(), HasSubstr("Serveur injoignable: "));
}

TEST_F(UpdateCheck, NoDataLeavesTheGateAlone) {
  launch::store_update_gate(&gate, {.critical_version = "9.0.0", .checked = true, .critical = true});
  backend.answer(R"({"data":null})");
  auto result = check();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(records::to_compact(*result), R"({"available":false,"size":0,"critical":false})");
  EXPECT_EQ(gate_record().critical_version, "9.0.0");
  EXPECT_TRUE(gate_record().critical);
}

TEST_F(UpdateCheck, SignedMinimumAboveOwnVersionBlocksTheLaunch) {
  ServerUpdate update = test::offer("2.0.10");
  update.minVersion = " 9.9.9 ";
  backend.offer(test::UpdateSigner::fixture().signed_update(update));
  auto result = check();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(records::to_compact(*result), R"({"available":false,"size":0,"critical":false})");
  EXPECT_EQ(launch::launch_gate_verdict(gate), (launch::LaunchGateVerdict{launch::LaunchGateVerdict::BelowMinVersion{"2.0.10", "9.9.9"}}));
  EXPECT_EQ(gate_record().current_version, "2.0.10");
}

TEST_F(UpdateCheck, OffersAndWhatTheGateRecords) {
  struct Case {
    std::string what;
    std::string version;
    std::optional<UpdateForm> form;  // none: a forged signature
    bool critical_asked;
    bool want_critical;
    bool want_warn;
  };
  const std::vector<Case> cases = {
      {"v2 critical", "2.1.0", UpdateForm::v2, true, true, false},
      {"v2 not critical", "2.1.0", UpdateForm::v2, false, false, false},
      {"three-field critical", "2.1.0", UpdateForm::canonical, true, false, false},
      {"text-form critical", "2.1.0", UpdateForm::text_form, true, false, false},
      {"forged critical", "2.1.0", std::nullopt, true, false, true},
      {"unordered offer", "beta", UpdateForm::v2, false, false, false},
  };
  for (const auto& c : cases) {
    test::LogCapture capture;
    ServerUpdate update = test::offer(c.version);
    update.critical = c.critical_asked;
    update.changelog = "Corrections";
    update.size = 1234;
    update.minVersion = "2.0.0";
    update.signature = c.form ? test::UpdateSigner::fixture().signature(update, *c.form)
                              : test::UpdateSigner::foreign().signature(update);
    backend.offer(update);
    auto result = check();
    ASSERT_TRUE(result) << c.what << ": " << result.error();
    EXPECT_TRUE(result->available) << c.what;
    EXPECT_EQ(result->version, c.version) << c.what;
    EXPECT_EQ(result->notes, "Corrections") << c.what;
    EXPECT_EQ(result->url, update.url) << c.what;
    EXPECT_EQ(result->size, 1234u) << c.what;
    EXPECT_EQ(result->critical, c.want_critical) << c.what;
    const auto record = gate_record();
    EXPECT_TRUE(record.checked);
    EXPECT_EQ(record.critical, c.want_critical) << c.what;
    EXPECT_EQ(record.critical_version, c.want_critical ? std::optional<std::string>(c.version) : std::nullopt) << c.what;
    const bool v2 = c.form == UpdateForm::v2;
    EXPECT_EQ(record.min_version, v2 ? std::optional<std::string>("2.0.0") : std::nullopt) << c.what;
    const auto warns = capture.messages_at(log::Level::Warn);
    if (c.want_warn) {
      EXPECT_THAT(warns, ::testing::ElementsAre(
                             "check_for_update: signature non vérifiée, flag critical ignoré: Signature Ed25519 de "
                             "l'update invalide. Mise à jour bloquée."));
    } else {
      EXPECT_TRUE(warns.empty()) << c.what;
    }
  }
  // The last stored gate is whole: an older offer now replaces the critical record.
  ServerUpdate older = test::offer("2.0.9");
  older.critical = true;
  backend.offer(test::UpdateSigner::foreign().signed_update(older));
  test::LogCapture quiet;
  auto result = check();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->available);
  EXPECT_TRUE(quiet.messages_at(log::Level::Warn).empty());
  EXPECT_FALSE(gate_record().critical);
  EXPECT_TRUE(launch::launch_gate_verdict(gate).is_none());
}

}  // namespace
