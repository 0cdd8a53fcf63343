// Every way a sync of an installed 1.0.0 can fail, and the few that recover: the command's text,
// `launcher_error` exactly when the transfer failed, and the old install whole afterwards.
#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

#include "base/records/record.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "app/commands/sync_fixture.hpp"
#include "support/process_probe.hpp"

namespace orvex::modpack_sync::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using Kind = HttpsTestServer::FaultKind;
using orvex::test::dead_pid;

// Drives an update from an installed 1.0.0 to 1.1.0, in which only mods/b.jar changes, through
// faults in the server, the manifest and the launcher's state. A table test reinstalls the old
// version for every row, applies one fault, runs the sync, then compares error text, events, retry
// pauses and files on disk. Three further tests cover timing: two syncs at once, and a progress
// event that cannot be sent while downloads are running or paused before a retry. Server handlers
// and hooks run while the sync is in progress, so what they share with the tests is atomic,
// guarded by a mutex or held by shared pointers.
const PackFile kA{"a.txt", "alpha"};
const PackFile kB{"mods/b.jar", bytes_of(5000, 'b')};
const PackFile kB2{"mods/b.jar", bytes_of(5200, 'B')};  // another size: the fast path goes by size
// The explicit length of 15 keeps the NUL and the ".jar" after it; built from the literal alone,
// the string would end after the ten characters "mods/x-nul".
const PackFile kNul{std::string("mods/x-nul\0.jar", 15), "nul"};
// The hex escape ends at the dot, which is no hex digit, so the name holds exactly one control
// character.
const PackFile kControl{"mods/x\x01.jar", "control"};

class SyncFaults : public SyncFixture {
 protected:
  // Text of the install record just after 1.0.0 went in, later compared byte for byte to show that
  // a failed sync did not rewrite it.
  std::string record_before;

  std::string next_manifest() const { return manifest("1.1.0", {kA, kB2}); }

  // Undoes what an earlier row may have left: files, session lock, busy flag, tracked game pid and
  // environment values. It does not restore app->sync_hooks, so a row that swaps them must put
  // them back in its check. The record is read last, once the install has written it.
  void fresh_install() {
    fs::remove_all(root);
    fs::remove(data / launch::kSessionLockFileName);
    app->app_state->sync_in_progress->store(false);
    **app->app_state->running_pid->lock() = std::nullopt;
    env_values.clear();
    install("1.0.0", {kA, kB});
    record_before = read(".orvex-manifest.json");
  }

  // Besides the old contents, neither staging nor backup data may remain, so a failure leaves
  // nothing behind for the next sync to trip over.
  void expect_old_install_whole() {
    EXPECT_EQ(read(kA.path), kA.data);
    EXPECT_EQ(read(kB.path), kB.data);
    EXPECT_EQ(read(".orvex-manifest.json"), record_before);
    EXPECT_FALSE(staging_left());
    EXPECT_FALSE(backup_left());
  }

  // Makes b's answer depend on the attempt: the handler counts requests from 1 and passes the
  // number to `answer`. The counter is shared because the handler outlives this call, and atomic
  // because requests may arrive on other threads. Every call to answer_b starts a new count.
  void answer_b(std::function<HttpsTestServer::Response(int n)> answer) {
    auto count = std::make_shared<std::atomic<int>>(0);
    server.route("GET", served_path(kB2.path),
                 [answer, count](const HttpsTestServer::Request&) { return answer(++*count); }, {.ranges = true});
  }

  // The changed b.jar served, and `file` at a plain address of its own: only its path can refuse.
  std::string serve_plainly(const PackFile& file, const std::string& plain_name) {
    serve({kB2, PackFile{plain_name, file.data}});
    return base_url() + "/files/" + plain_name;
  }

  // Nothing asked of the file host, and nothing at `name` under the root.
  void expect_nothing_fetched(const std::string& name) {
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(fs::exists(root / name));
  }

  // The pid decides which case a row tests: this process's own stands for a live game, and that of
  // a process already gone for a stale lock.
  void write_lock(std::uint32_t pid, std::chrono::system_clock::time_point started) {
    data.write_file(launch::kSessionLockFileName,
                    records::to_pretty(records::MinecraftSessionLock{pid, "/x.log", records::UtcTime::from(started)}));
  }
};

// The attempt number is ignored; it is a parameter only so that rows can use the same form as the
// faulty answers.
HttpsTestServer::Response whole(int) { return {.status = 200, .body = kB2.data}; }
// The body stays the complete, correct b.jar and only its delivery is spoiled, so a failure can be
// put down to the transport.
HttpsTestServer::Response with_fault(Kind kind, std::size_t bytes) {
  auto r = whole(0);
  r.fault = HttpsTestServer::Fault{kind, bytes};
  return r;
}

// Each row is one fault with its expected outcome. Rows run in order on the same fixture, server
// and app, so each begins with a new install of 1.0.0, and a fatal assertion in one row ends the
// test before the later ones.
TEST_F(SyncFaults, Matrix) {
  // A well-formed digest of other text, so the row that uses it fails on the comparison and not on
  // the digest's format.
  const std::string other_digest = bundle::test::sha256_hex("other");
  const std::string next_default = "1.1.0";
  // The largest b's temporary file in staging ever was, looked at before every copy of an endless
  // body goes out; a body that got through would soon be far past the file's size.
  auto largest_staged = std::make_shared<std::atomic<std::uint64_t>>(0);
  // The peak is set back to zero first, since the two endless rows share it and the second must
  // not inherit the first one's value.
  const auto endless_b = [&](Kind kind) {
    largest_staged->store(0);
    answer_b([this, kind, largest = largest_staged](int) {
      auto r = with_fault(kind, 0);
      // Returns false as soon as the staged file has been seen larger than b's 5200 bytes. The
      // peak is kept for the row's check, because the staging directory is gone by then.
      r.watch = [this, largest](std::uint64_t) {
        std::error_code ec;
        // The sync creates and deletes these directories while they are being read, so errors go
        // to error codes instead of exceptions; a missing directory or file simply leaves the peak
        // as it was.
        for (fs::directory_iterator it(root / ".orvex-staging", ec), end; !ec && it != end; it.increment(ec)) {
          std::error_code size_ec;
          const auto size = fs::file_size(it->path() / "mods" / "b.jar.tmp", size_ec);
          if (!size_ec && size > largest->load()) largest->store(size);
        }
        return largest->load() <= kB2.data.size();
      };
      return r;
    });
  };
  const auto staged_within_the_file = [&] { EXPECT_LE(largest_staged->load(), kB2.data.size()); };
  // For rows that replace the hooks: takes the fixture's usual ones from a newly made app, so a
  // shortened time-out does not reach the next row.
  const auto restore_hooks = [&] { app->sync_hooks = make_app()->sync_hooks; };
  struct Row {
    const char* name;
    std::function<void()> arrange;                  // after the install of 1.0.0
    std::function<std::string()> manifest_raw;      // empty: 1.1.0 with b changed
    // Compared as a prefix, because many messages go on with text from the network library or a
    // path. An empty one also switches the row to the success checks.
    std::string error_start;                        // empty: the sync succeeds
    std::string error_part;
    // True for rows in which the transfer itself gives up. Refusals made before any download, such
    // as a bad signature or a running game, answer with an error but send no event.
    bool launcher_error;
    // The waits between attempts in milliseconds, doubling each time. Four failed attempts give
    // 500, 1000, 2000, with no wait after the last; success on the second attempt gives only 500.
    std::vector<long long> pauses;
    std::function<void()> check;                    // more checks after the call
  };
  const auto next = [&] { return manifest(next_default, {kA, kB2}); };
  const Row rows[] = {
      {"truncated body", [&] { answer_b([](int) { return with_fault(Kind::truncate_body, 100); }); }, {},
       "mods/b.jar failed after 4 retries: stream mods/b.jar [bytes=0-5199]: ", "", true, {500, 1000, 2000}},
      {"wrong Content-Length", [&] { answer_b([](int) { return with_fault(Kind::longer_content_length, 7); }); }, {},
       "mods/b.jar failed after 4 retries: Content-Length invalide pour mods/b.jar [bytes=0-5199]: attendu 5200, reçu 5207",
       "", true, {500, 1000, 2000}},
      {"reset mid-body", [&] { answer_b([](int) { return with_fault(Kind::reset_mid_body, 1000); }); }, {},
       "mods/b.jar failed after 4 retries: stream mods/b.jar [bytes=0-5199]: ", "", true, {500, 1000, 2000}},
      {"stall past the time-out",
       [&] {
         // The hooks are copied, changed and swapped in as a whole, so the object the app already
         // holds is not altered. With 300 ms allowed, a body that stalls after 1000 of its 5200
         // bytes fails quickly on each attempt.
         auto hooks = std::make_shared<SyncHooks>(*app->sync_hooks);
         auto settings = *hooks->http_test;
         settings.timeout_override = std::chrono::milliseconds(300);
         hooks->http_test = http::shared(std::move(settings));
         app->sync_hooks = hooks;
         answer_b([](int) { return with_fault(Kind::stall_mid_body, 1000); });
       },
       {}, "mods/b.jar failed after 4 retries: ", "timed out", true, {500, 1000, 2000},
       [&] { app->sync_hooks = make_app()->sync_hooks; }},
      {"endless chunked body", [&] { endless_b(Kind::endless_chunked); }, {},
       "mods/b.jar failed after 4 retries: Incomplete chunk for mods/b.jar: wrote ", " / 5200 bytes", true,
       {500, 1000, 2000}, staged_within_the_file},
      {"endless body until the close", [&] { endless_b(Kind::endless_unframed); }, {},
       "mods/b.jar failed after 4 retries: Incomplete chunk for mods/b.jar: wrote ", " / 5200 bytes", true,
       {500, 1000, 2000}, staged_within_the_file},
      {"one byte a second",
       [&] {
         // Only the transfer client's low-speed limit, shortened here to 1 KiB over one second,
         // ends these attempts before the total time-out.
         auto hooks = std::make_shared<SyncHooks>(*app->sync_hooks);
         auto settings = *hooks->http_test;
         settings.timeout_override = std::chrono::seconds(20);
         // At one byte a second the server is far below 1024, so the limit acts long before the 20
         // seconds allowed in total. The expected "too slow", instead of "timed out", shows which
         // of the two ended the attempt.
         settings.low_speed_override = http::LowSpeedLimit{1024, std::chrono::seconds(1)};
         hooks->http_test = http::shared(std::move(settings));
         app->sync_hooks = hooks;
         answer_b([](int) {
           auto r = whole(0);
           r.pace = HttpsTestServer::Pace{1, std::chrono::milliseconds(1000)};
           return r;
         });
       },
       {}, "mods/b.jar failed after 4 retries: ", "too slow", true, {500, 1000, 2000}, restore_hooks},
      {"503 twice then 206",
       [&] {
         // Requests 1 and 2 get a 503 and the third the file, which accounts for the two pauses
         // expected.
         answer_b([](int n) { return n <= 2 ? HttpsTestServer::Response{.status = 503, .body = ""} : whole(n); });
       },
       {}, "", "", false, {500, 1000}},
      {"first attempt truncated then whole",
       [&] { answer_b([](int n) { return n == 1 ? with_fault(Kind::truncate_body, 2500) : whole(n); }); }, {}, "", "",
       false, {500}},
      {"404", [&] { answer_b([](int) { return HttpsTestServer::Response{.status = 404, .body = ""}; }); }, {},
       "mods/b.jar failed after 4 retries: HTTP 404 for mods/b.jar [bytes=0-5199]", "", true, {500, 1000, 2000}},
      {"redirect to an untrusted host",
       [&] { server.route("GET", served_path(kB2.path), {.status = 302, .headers = {{"Location", server.url("evil.test", "/b")}}}); },
       {}, "mods/b.jar failed after 4 retries: GET mods/b.jar [bytes=0-5199] (attempt 4): ",
       "redirection de téléchargement hors des domaines autorisés", true, {500, 1000, 2000}},
      {"redirect to http",
       [&] {
         // Here the scheme is at fault: a redirect that leaves HTTPS is refused with the same text
         // as one to a foreign host.
         server.route("GET", served_path(kB2.path),
                      {.status = 302, .headers = {{"Location", server.http_url("orvx.test", "/b")}}});
       },
       {}, "mods/b.jar failed after 4 retries: GET mods/b.jar [bytes=0-5199] (attempt 4): ",
       "redirection de téléchargement hors des domaines autorisés", true, {500, 1000, 2000}},
      {"six redirects",
       [&] {
         // This first redirect leads into a chain of five more, which makes six in all.
         server.route("GET", served_path(kB2.path), {.status = 302, .headers = {{"Location", server.url("orvx.test", "/r")}}});
         server.redirect_chain("/r", 5, server.url("orvx.test", "/b"));
       },
       {}, "mods/b.jar failed after 4 retries: GET mods/b.jar [bytes=0-5199] (attempt 4): ",
       "trop de redirections pendant le téléchargement modpack", true, {500, 1000, 2000}},
      {"wrong digest", [&] { serve({kB2}); },
       [&] { return manifest(next_default, {kA, PackFile{kB2.path, kB2.data, {}, other_digest}}); },
       "SHA-256 invalide après 4 tentative(s): SHA256 non conforme pour ", "attendu " + other_digest, true,
       {500, 1000, 2000}},
      {"game tracked and alive", [&] { **app->app_state->running_pid->lock() = static_cast<std::uint32_t>(::getpid()); },
       {}, kGameStillRunning, "", false, {}},
      {"session lock naming a live game",
       [&] { write_lock(static_cast<std::uint32_t>(::getpid()), std::chrono::system_clock::now()); }, {},
       kGameStillRunning, "", false, {}, [&] { EXPECT_TRUE(fs::exists(data / launch::kSessionLockFileName)); }},
      {"stale session lock", [&] { serve({kB2}); write_lock(dead_pid(), std::chrono::system_clock::now()); }, {}, "",
       "", false, {}, [&] { EXPECT_FALSE(fs::exists(data / launch::kSessionLockFileName)); }},
      {"unreadable session lock", [&] { serve({kB2}); data.write_file(launch::kSessionLockFileName, "{"); }, {}, "", "",
       false, {}, [&] { EXPECT_TRUE(fs::exists(data / launch::kSessionLockFileName)); }},
      {"flag already set", [&] { app->app_state->sync_in_progress->store(true); }, {},
       "Une synchronisation du modpack est déjà en cours.", "", false, {},
       [&] { EXPECT_TRUE(app->app_state->sync_in_progress->load()); }},
      {"bad signature", {},
       [&] {
         // One letter changes after signing, at the same length and inside its quotes, so the JSON
         // still parses and only the signature no longer fits. Were the name not in the manifest,
         // replace would throw instead of quietly testing nothing.
         std::string raw = next();
         raw.replace(raw.find("\"Ulmar\""), 7, "\"Ulmaz\"");
         return raw;
       },
       "Signature du manifest invalide. Synchronisation bloquee pour proteger l'installation.", "", false, {}},
      {"older manifest under the floor", [&] { env_values["ORVEX_MODPACK_FLOOR"] = "1"; },
       [&] { return manifest("0.9.0", {kA, kB2}); },
       "Synchronisation refusée (anti-rejeu) : la version proposée (0.9.0) est plus ancienne", "", false, {}},
      {"http file URL", {},
       [&] { return manifest(next_default, {kA, kB2}, {{kB2.path, server.http_url("cdn.orvex.test", "/b")}}); },
       "URL refusée (hors whitelist domaines de confiance) pour mods/b.jar: http://", "", false, {}},
      {"blank digest", {}, [&] { return manifest(next_default, {kA, PackFile{kB2.path, kB2.data, {}, "  "}}); },
       "Manifeste invalide : SHA-256 absent pour mods/b.jar — synchronisation refusée.", "", false, {}},
      {"a \"..\" path", {}, [&] { return manifest(next_default, {kA, kB2, PackFile{"../escape.txt", "x"}}); },
       "Tentative de path traversal bloquee: ", "", false, {}},
      // A NUL would cut the name to "mods/x-nul"; any control character is refused.
      {"a NUL in a path", {},
       [&] { return manifest(next_default, {kA, kB2, kNul}, {{kNul.path, serve_plainly(kNul, "mods/x-nul.jar")}}); },
       "Tentative de path traversal bloquee: " + (root / kNul.path).string(), "", false, {},
       [&] { expect_nothing_fetched("mods/x-nul"); }},
      {"a control character in a path", {},
       [&] {
         return manifest(next_default, {kA, kB2, kControl}, {{kControl.path, serve_plainly(kControl, "mods/x.jar")}});
       },
       "Tentative de path traversal bloquee: " + (root / kControl.path).string(), "", false, {},
       [&] { expect_nothing_fetched(kControl.path); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The reset must come before arrange, because it clears the very things some rows set up: the
    // flag, the lock file, the pid and the environment.
    fresh_install();
    if (row.arrange) row.arrange();
    // The manifest is built after arrange, and building it may itself set up routes, as
    // serve_plainly does.
    auto answer = sync(row.manifest_raw ? row.manifest_raw() : next());
    if (row.error_start.empty()) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(read(kB2.path), kB2.data);
      EXPECT_EQ(events.named("download_complete").size(), 1u);
      EXPECT_FALSE(staging_left());
      expect_event_rules();
    } else {
      ASSERT_FALSE(answer);
      EXPECT_THAT(answer.error(), StartsWith(row.error_start));
      // An empty error_part matches any text, so rows without one are judged by the start alone.
      EXPECT_THAT(answer.error(), HasSubstr(row.error_part));
      // Rows refused before the transfer pass through the same check as those that failed in it.
      expect_old_install_whole();
      EXPECT_TRUE(events.named("download_complete").empty());
      const auto errors = events.named("launcher_error");
      if (row.launcher_error) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(*errors[0].payload.find("message")->if_string(), answer.error());
      } else {
        EXPECT_TRUE(errors.empty());
      }
    }
    {
      // The pause hook fills this list while syncs run, hence the lock. Rows without retries
      // expect it empty, which also proves that a refusal is not tried again.
      std::lock_guard lock(pauses_mutex);
      EXPECT_EQ(pauses, row.pauses);
    }
    if (row.check) row.check();
    // Looked for after every row, though only the row with the ".." path names it; it would lie
    // beside the install root.
    EXPECT_FALSE(fs::exists(root.parent_path() / "escape.txt"));
    // In that row the test itself set the flag and the refused sync must not clear it, as the
    // row's own check confirms. In all others the flag has to be down again, whatever the outcome.
    if (std::string(row.name) != "flag already set") {
      EXPECT_FALSE(app->app_state->sync_in_progress->load());
    }
    EXPECT_FALSE(app->app_state->sync_lock->is_locked());
  }
}

TEST_F(SyncFaults, ASecondSyncWaitsAndRunsInFull) {
  fresh_install();
  // The first sync's file stays in flight until the second call has been made.
  std::promise<void> second_called;
  // A shared future can be copied into the handler and waited on by more than one request.
  auto released = second_called.get_future().share();
  server.route("GET", served_path(kB2.path), [released](const HttpsTestServer::Request&) {
    released.wait();
    return HttpsTestServer::Response{.status = 200, .body = kB2.data};
  }, {.ranges = true});
  const std::string raw = next_manifest();
  auto first = std::async(std::launch::async, [&] { return sync(raw); });
  // On a time-out the promise is fulfilled before the test gives up: the destructor of `first`
  // waits for its sync, which could otherwise hang for good on a handler still waiting for
  // release.
  if (!server.wait_for_request(served_path(kB2.path), std::chrono::seconds(30))) {
    second_called.set_value();
    FAIL() << "the first sync never asked for " << kB2.path;
  }
  auto second = std::async(std::launch::async, [&] { return sync(raw); });
  // The second waits on the lock while the first still holds it.
  EXPECT_TRUE(app->app_state->sync_lock->is_locked());
  second_called.set_value();
  auto a = first.get();
  auto b = second.get();
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*a->find("downloadedFiles")->if_u64(), 1u);
  // The second sync runs after the first has finished, finds b.jar already up to date and fetches
  // nothing, yet still answers and sends its own completion event.
  EXPECT_EQ(*b->find("downloadedFiles")->if_u64(), 0u);
  EXPECT_EQ(events.named("download_complete").size(), 2u);
  EXPECT_EQ(read(kB2.path), kB2.data);
}

TEST_F(SyncFaults, AFailedEmissionStopsTheTransferBeforeTheCommandAnswers) {
  // More large files than their permits, so some still wait to start when the emission fails, and
  // one file in chunks.
  std::vector<PackFile> files;
  for (int i = 0; i < 12; ++i) files.push_back({fmt::format("mods/m{}.jar", i), bytes_of(300'000, static_cast<char>('a' + i))});
  files.push_back({"big.bin", bytes_of(1'200'000, 'z')});
  // The same prefix is given to wait_idle further down, which needs these requests to be followed
  // from the start.
  server.track_concurrency("/packs/");
  for (const auto& f : files) {
    server.route("GET", served_path(f.path),
                 {.status = 200, .body = f.data, .pace = HttpsTestServer::Pace{65'536, std::chrono::milliseconds(40)}},
                 {.ranges = true});
  }
  // The first event is "preparing"; the second, the first "downloading" one, cannot be sent.
  events.fail("download_progress", 2, "fenêtre fermée");
  const std::string raw = manifest("1.0.0", files);
  auto answer = sync(raw);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "fenêtre fermée");
  // Stopped and waited for: no request of this run starts after the answer, nothing writes into
  // staging any more.
  const std::size_t asked = server.requests().size();
  EXPECT_FALSE(staging_left());
  // The cause is an event that could not be sent and not a failed transfer, so the error reaches
  // the page only as the command's answer.
  EXPECT_TRUE(events.named("launcher_error").empty());
  EXPECT_FALSE(app->app_state->sync_in_progress->load());
  EXPECT_TRUE(server.wait_idle("/packs/", std::chrono::seconds(20)));
  EXPECT_EQ(server.requests().size(), asked);
  // Looked at a second time now that the server is idle, since a late writer could have created
  // the directory again after the first look.
  EXPECT_FALSE(staging_left());
  for (const auto& f : files) EXPECT_FALSE(fs::exists(root / f.path)) << f.path;

  // Quicker answers now: the next sync completes and its files verify.
  serve(files);
  auto again = sync(raw);
  ASSERT_TRUE(again) << again.error();
  for (const auto& f : files) EXPECT_EQ(read(f.path), f.data) << f.path;
  EXPECT_FALSE(staging_left());
}

TEST_F(SyncFaults, AFailingSyncWaitsForADownloadPausedInItsRetry) {
  // b's first attempt breaks off after some bytes (one progress message); its retry pause then
  // ignores the stop for as long as the command has not answered.
  answer_b([](int) { return with_fault(Kind::truncate_body, 2500); });
  // Shared between the pause hook and the test body, with the mutex guarding all three flags. It
  // lives in a shared pointer because a pause that wrongly outlasts the command could also outlast
  // this test's locals.
  struct PauseState {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool stop_seen = false;
    bool answered = false;
    bool ended = false;
  };
  auto state = std::make_shared<PauseState>();
  auto hooks = std::make_shared<SyncHooks>(*app->sync_hooks);
  hooks->pause = [state](std::chrono::milliseconds, std::stop_token stop) {
    std::unique_lock lock(state->mutex);
    // The predicate is always false, so only a stop request or the 20 second limit ends this wait;
    // the next line records which of them it was.
    state->changed.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; });
    state->stop_seen = stop.stop_requested();
    // A sync that waits for its transfer cannot answer before this pause ends.
    state->changed.wait_for(lock, std::chrono::seconds(1), [&] { return state->answered; });
    state->ended = true;
    return false;
  };
  // A clock a second further on at every reading: every progress message makes an event.
  hooks->now = [ticks = std::make_shared<std::atomic<int>>(0)] {
    return std::chrono::steady_clock::time_point(std::chrono::seconds(++*ticks));
  };
  app->sync_hooks = hooks;
  // The first event is "preparing"; the second, the first "downloading" one, cannot be sent.
  events.fail("download_progress", 2, "fenêtre fermée");
  auto answer = sync(manifest("1.0.0", {kB2}));
  bool ended_at_answer = false;
  bool stop_seen = false;
  {
    // Both flags are copied before `answered` is set, under the same lock; in the other order the
    // pause could wake and set `ended`, hiding an answer that came too early.
    std::lock_guard lock(state->mutex);
    ended_at_answer = state->ended;
    stop_seen = state->stop_seen;
    state->answered = true;
  }
  state->changed.notify_all();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "fenêtre fermée");
  EXPECT_TRUE(stop_seen) << "the pause was never told to stop";
  EXPECT_TRUE(ended_at_answer) << "the command answered while the download was still in its retry pause";
  EXPECT_FALSE(staging_left());
  EXPECT_FALSE(app->app_state->sync_in_progress->load());
}

}  // namespace
}  // namespace orvex::modpack_sync::test
