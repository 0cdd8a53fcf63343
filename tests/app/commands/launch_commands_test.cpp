// launch_minecraft up to the orchestration: the backend's authorisation, the launch gate and the
// guards in front of it, each through the dispatcher against the loopback backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/commands/launch_fixture.hpp"
#include "base/runtime/sync_lock.hpp"
#include "support/bounded_wait.hpp"
#include "support/log_capture.hpp"

namespace orvex::launch::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Prefix shared by the refusals that come out of the token request. Errors raised before that
// request, such as a missing Microsoft session, do not carry it.
const std::string kRefused = "Autorisation launcher refusée : ";
const std::string kSyncRunning =
    "Une synchronisation du modpack est en cours. Attendez sa fin avant de lancer Minecraft.";

// The answer of a launch every guard let through: the orchestration verified the manifest and
// found no Java, for the fixture configures none.
void expect_reached_orchestration(const commands::Answer& answer) {
  // A failed ASSERT in a helper leaves the helper, not the test that called it, so a calling loop
  // goes on to its next case. It also stops error() from being called on a successful answer.
  ASSERT_FALSE(answer) << "the fixture's install holds no game";
  EXPECT_EQ(answer.error(),
            "Chemin Java introuvable: Aucun chemin Java configuré. Allez dans Paramètres > Java pour le définir.");
}

// Gives a successful answer a text of its own, so that a comparison with an expected error fails
// readably instead of asking a success for its error.
std::string error_of(const commands::Answer& answer) { return answer ? std::string("(success)") : answer.error(); }

// The tests follow one path: set the reply of kTokenPath through grant() or answer(), call
// launch(), then compare the error text. Reaching the missing Java error counts as success, since
// that comes after the authorisation.
class Authorisation : public LaunchFixture {};

// Runs the rows on one fixture, so a row's serve() has to replace the reply that the row before it
// left on the same route.
TEST_F(Authorisation, ReplyTable) {
  // Begins with the unit because the rows supply the number: "(600" followed by this tail reads
  // "(600s). Corrigez la date/heure...".
  const std::string skew_tail =
      "s). Corrigez la date/heure Windows/macOS puis relancez le launcher; l'authentification Microsoft peut échouer "
      "avec une horloge incorrecte.";
  // 120 bytes with a single dot at index 60, a shape that is accepted. The two-dot row overwrites
  // index 10 with a second dot and keeps the length, so the form alone is at fault there.
  const std::string good = session_token_of(120);
  struct Case {
    std::string name;
    std::function<void()> serve;
    std::string error;  // empty: the launch reaches the orchestration
    // Set where the message ends in detail from a lower layer, such as a JSON parser. The row then
    // fixes the beginning and still demands that some detail follows.
    bool prefix = false;
  };
  const std::vector<Case> cases = {
      {"401 dated 10 min off: the clock, not the status",
       [&] {
         // Dated 600 s before the fixture's clock, and the message shows 600 without a sign. The
         // tolerance includes its limit: 300 s either way passes and 301 s is refused.
         HttpsTestServer::Response r{.status = 401, .body = "nope"};
         r.headers.add("Date", http_date_of(clock->now() - 600s));
         server.route("POST", kTokenPath, r);
       },
       kRefused + "Horloge système décalée de plus de 5 minutes (600" + skew_tail},
      {"300 s off passes", [&] { grant(good, "x", 300s); }, ""},
      {"-300 s off passes", [&] { grant(good, "x", -300s); }, ""},
      {"301 s off", [&] { grant(good, "x", 301s); },
       kRefused + "Horloge système décalée de plus de 5 minutes (301" + skew_tail},
      {"unreadable date",
       [&] {
         // The date is a valid ISO 8601 instant but not in the HTTP form. The body has no data
         // member either, so the expected message also shows that the date is judged before the
         // body.
         HttpsTestServer::Response r{.status = 200, .body = "{}"};
         r.headers.add("Date", "2026-12-16T23:00:00Z");
         server.route("POST", kTokenPath, r);
       },
       kRefused + "Header Date serveur invalide: input contains invalid characters"},
      {"body cut after the head",
       [&] {
         // The head arrives whole and the body breaks off early, so the failure has to be reported
         // as one of reading the reply, not as a refused status or bad JSON.
         HttpsTestServer::Response r{.status = 200, .body = std::string(4000, 'x')};
         r.fault = HttpsTestServer::Fault{HttpsTestServer::FaultKind::truncate_body, 100};
         server.route("POST", kTokenPath, r);
       },
       kRefused + "Lecture réponse launcher impossible: ", true},
      {"Latin-1 503 body",
       [&] { answer(503, "Maintenance pr\xe9vue \xe0 l'\xe9t\xe9", std::nullopt, "text/plain; charset=ISO-8859-1"); },
       kRefused + "Backend launcher a refusé l'autorisation (503 Service Unavailable): Maintenance prévue à l'été"},
      {"unregistered status", [&] { answer(599, "x"); },
       kRefused + "Backend launcher a refusé l'autorisation (599 <unknown status code>): x"},
      {"not JSON", [&] { answer(200, "<html>"); }, kRefused + "Réponse launcher invalide: ", true},
      {"token a number", [&] { answer(200, R"({"data":{"token":12345}})"); },
       kRefused + "Token launcher absent de la réponse"},
      {"data not an object", [&] { answer(200, R"({"data":"tok"})"); }, kRefused + "Token launcher absent de la réponse"},
      {"token at top level", [&] { answer(200, R"({"token":")" + good + R"("})"); },
       kRefused + "Réponse launcher sans champ data"},
      {"top level an array", [&] { answer(200, "[1]"); }, kRefused + "Réponse launcher sans champ data"},
      {"79-byte token", [&] { grant(session_token_of(79)); },
       kRefused + "Token de session launcher de longueur invalide."},
      {"two dots", [&] { grant(good.substr(0, 10) + "." + good.substr(11)); },
       kRefused + "Token de session launcher mal formé."},
      {"307 unfollowed",
       [&] {
         // A client that follows a 307 repeats the method and the body, which here would send the
         // access token to another host. /steal hands out a good token, so a followed redirect
         // would turn the refusal into a launch that goes on.
         HttpsTestServer::Response r{.status = 307, .body = "moved"};
         r.headers.add("Location", server.url("evil.test", "/steal"));
         server.route("POST", kTokenPath, r);
         server.route("POST", "/steal", {.status = 200, .body = R"({"data":{"token":")" + good + R"("}})"});
       },
       kRefused + "Backend launcher a refusé l'autorisation (307 Temporary Redirect): moved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Keeps the count below at one per row. It also means that the redirect row has to stay last:
    // a row after it would clear the record of /steal before the check behind the loop reads it.
    server.clear_requests();
    c.serve();
    const auto answer = launch();
    EXPECT_EQ(token_requests(), 1u);
    if (c.error.empty()) {
      expect_reached_orchestration(answer);
    } else if (c.prefix) {
      EXPECT_THAT(error_of(answer), StartsWith(c.error));
      // Equal sizes would mean that the message ended at the prefix and lost the detail of the
      // cause.
      EXPECT_GT(error_of(answer).size(), c.error.size());
    } else {
      EXPECT_EQ(error_of(answer), c.error);
    }
  }
  EXPECT_TRUE(server.requests_to("/steal").empty()) << "the redirect was followed";
}

TEST_F(Authorisation, ThePostByteForByte) {
  grant(session_token_of(200));
  expect_reached_orchestration(launch());
  const auto requests = server.requests_to(kTokenPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, kTokenPath);
  EXPECT_EQ(requests[0].header("Content-Type"), std::optional<std::string_view>("application/json"));
  // Compared as text, so member order and spacing count. The name and uuid are the ones
  // request_json() puts in the auth object; its mode and empty offlineUsername are not passed on.
  EXPECT_EQ(requests[0].body, R"({"accessToken":")" + kAccessToken + R"(","username":"Steve","uuid":"0f1e2d3c"})");
}

TEST_F(Authorisation, TheExpiryInTheLog) {
  for (const auto& [expires, shown] : std::vector<std::pair<std::optional<std::string>, std::string>>{
           {"2026-12-17T01:00:00Z", "2026-12-17T01:00:00Z"}, {std::nullopt, "unknown"}}) {
    // Made anew in each turn, so a line logged by the first launch cannot satisfy the check of the
    // second.
    orvex::test::LogCapture capture;
    grant(session_token_of(90), expires);
    expect_reached_orchestration(launch());
    EXPECT_THAT(capture.lines(),
                ::testing::Contains("INFO orvex_ulmar_launcher_lib::commands: Session launcher valide jusqu'à " + shown));
  }
}

TEST_F(Authorisation, AnUntrustedBackendFailsBeforeTheHead) {
  // The certificate is self-signed, so the client has to give up during the TLS handshake, before
  // it sends a request line, headers or the access token.
  HttpsTestServer other(HttpsTestServer::Options{.hosts = {"api.orvex.test"},
                                                 .trust = HttpsTestServer::Trust::self_signed});
  // The app handle shares this hooks object, so a change made after make_app() still reaches the
  // next launch. Both the client settings and the base URL have to move to the other server
  // together.
  hooks->http_test = http::shared(other.test_settings());
  hooks->backend_base_url = other.url("api.orvex.test", "");
  const auto answer = launch();
  EXPECT_THAT(error_of(answer), StartsWith(kRefused + "Erreur réseau pendant l'autorisation launcher: "));
  // An empty list proves that the refusal came before the request was sent and not from a reply to
  // it.
  EXPECT_TRUE(other.requests().empty());
}

TEST_F(Authorisation, ModesThatAskNothing) {
  // A good reply stands ready, so a mode that asked for a token by mistake would get one and show
  // up in the count at the end instead of failing for another reason.
  grant(session_token_of(100));
  struct Case {
    std::string mode;
    std::optional<std::string> access_token;
    std::string error;  // empty: reaches the orchestration
  };
  // A token of blanks counts as absent. The mode is compared with its case: "offline" is refused,
  // while "Offline" goes through without a token request.
  const std::vector<Case> cases = {
      {"microsoft", "   \t", "Autorisation launcher impossible : session Microsoft absente. Reconnectez-vous."},
      {"microsoft", std::nullopt, "Autorisation launcher impossible : session Microsoft absente. Reconnectez-vous."},
      {"custom", kAccessToken, ""},
      {"legacy", std::nullopt, ""},
      {"Offline", kAccessToken, ""},
      {"offline", kAccessToken,
       "Le mode hors-ligne est désactivé sur Orvex Ulmar. Connectez-vous avec Microsoft pour jouer."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const auto answer = launch({.mode = c.mode, .access_token = c.access_token});
    if (c.error.empty()) {
      expect_reached_orchestration(answer);
    } else {
      EXPECT_EQ(error_of(answer), c.error);
    }
  }
  // Requests are not cleared between the rows, so one zero here covers the whole table.
  EXPECT_EQ(token_requests(), 0u);
}

class Guards : public LaunchFixture {
 protected:
  // The backend is ready to authorise, so a refusal in these tests comes from a guard. The base
  // fixture is built by its member initialisers, which is why its SetUp need not be called here.
  void SetUp() override { grant(session_token_of(100)); }
};

TEST_F(Guards, AnUncheckedGateIsCheckedInlineAndFailsSoft) {
  // Overwrites the checked record from make_app() with a default one, which makes the launch ask
  // the update endpoint itself.
  store_update_gate(app->launch_gate.get(), {});
  server.route("GET", "/api/updates", {.status = 404, .body = "none"});
  orvex::test::LogCapture capture;
  expect_reached_orchestration(launch());
  EXPECT_EQ(server.requests_to("/api/updates").size(), 1u);
  EXPECT_THAT(capture.lines(),
              ::testing::Contains(
                  "WARN orvex_ulmar_launcher_lib::commands: launch_minecraft: contrôle inline du launch-gate impossible "
                  "(Plateforme non supportée : aucun build n'est disponible pour linux-x64 (le serveur a répondu "
                  "404).); hors-ligne supposé, lancement autorisé en fail-soft."));
  // The failed check does not end the launch: it goes on to ask for its session token.
  EXPECT_EQ(token_requests(), 1u);
}

TEST_F(Guards, ARecordedVerdictRefusesWithoutAsking) {
  struct Case {
    LaunchGateRecord record;
    std::string error;
    std::string debug;
  };
  // The first record refuses through its critical flag and names version 2.1.0. The second has no
  // such flag and refuses because 2.0.10 is below the minimum 3.0.0. The debug text is the form
  // the log uses for the same verdict.
  const std::vector<Case> cases = {
      {{.critical_version = "2.1.0", .current_version = "2.0.10", .checked = true, .critical = true},
       "Mise à jour critique requise (version 2.1.0). Le lancement est bloqué tant que cette mise à jour n'est pas "
       "installée.",
       R"(CriticalUpdatePending { version: Some("2.1.0") })"},
      {{.min_version = "3.0.0", .current_version = "2.0.10", .checked = true},
       "Votre launcher (2.0.10) est trop ancien (version minimale requise : 3.0.0). Mettez à jour pour pouvoir jouer.",
       R"(BelowMinVersion { current: "2.0.10", min_version: "3.0.0" })"},
  };
  for (const auto& c : cases) {
    store_update_gate(app->launch_gate.get(), c.record);
    orvex::test::LogCapture capture;
    EXPECT_EQ(error_of(launch()), c.error);
    EXPECT_THAT(capture.lines(), ::testing::Contains("WARN orvex_ulmar_launcher_lib::commands: launch_minecraft refusé "
                                                     "par le launch-gate: " + c.debug));
  }
  // Both verdicts were already recorded, so neither the update endpoint nor the token endpoint may
  // be asked.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Guards, RefusalsBeforeTheBackend) {
  const std::string missing_manifest =
      "Manifest signé manquant: le lancement exige un manifest vérifiable (signature Ed25519). Synchronisez le "
      "modpack pour récupérer un manifest signé.";
  EXPECT_EQ(error_of(launch({.blank_manifest = true})), missing_manifest);
  {
    // Cuts the member out of the finished JSON. The count end - at + 1 takes the comma before
    // "auth" too, leaving "manifest":{...},"auth":{...}. The search cannot stop inside the raw
    // manifest, for quotes within that string are escaped.
    std::string args = request_json({});
    const auto at = args.find(R"("manifestRaw":)");
    const auto end = args.find(R"(,"auth")", at);
    args.erase(at, end - at + 1);
    EXPECT_EQ(error_of(orvex::test::call_command(app, "launch_minecraft", args)), missing_manifest);
  }
  // The wording is left open here; what counts is that the launch fails and that the backend is
  // not asked.
  const auto missing = launch({.install_path = (data / "modpacks" / "nowhere").string()});
  EXPECT_FALSE(missing);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Guards, ASynchronisationRefuses) {
  // Sets the flag alone and leaves the lock free, so the refusal has to come from the flag.
  app->app_state->sync_in_progress->store(true);
  EXPECT_EQ(error_of(launch()), kSyncRunning);
  EXPECT_TRUE(server.requests().empty());
}

// A running synchronisation holds the lock with its flag set: the launch answers at once, without
// waiting for the lock (the answer comes while it is still held) and without asking the backend.
TEST_F(Guards, ARunningSynchronisationRefusesBeforeTheWaitForItsLock) {
  auto held = app->app_state->sync_lock->lock();
  app->app_state->sync_in_progress->store(true);
  // Runs on a thread of its own because this one holds the lock. If the launch waited for that
  // lock before looking at the flag, the bounded wait below would run out instead of hanging the
  // test.
  auto refused = std::async(std::launch::async, [this] { return launch(); });
  orvex::test::wait_for_state([&] { return refused.wait_for(0s) == std::future_status::ready; },
                              "the launch's answer while the synchronisation holds the lock");
  EXPECT_EQ(error_of(refused.get()), kSyncRunning);
  // Confirms that the answer came while the lock was still held; the unlock follows only after the
  // checks.
  EXPECT_TRUE(app->app_state->sync_lock->is_locked());
  EXPECT_TRUE(server.requests().empty());
  held.unlock();
}

TEST_F(Guards, LaunchesQueueBehindTheLock) {
  auto held = app->app_state->sync_lock->lock();
  auto behind = std::async(std::launch::async, [this] { return launch(); });
  // Looks without waiting: the launch cannot finish while the lock is held. The explicit async
  // policy matters, as a deferred call would report a different status and would not have started.
  EXPECT_EQ(behind.wait_for(0s), std::future_status::timeout);
  held.unlock();
  expect_reached_orchestration(behind.get());
  // This launch ended in an error, so the check covers the release of the lock on the failure
  // path.
  EXPECT_FALSE(app->app_state->sync_lock->is_locked()) << "the launch kept the lock";
}

}  // namespace
}  // namespace orvex::launch::test
