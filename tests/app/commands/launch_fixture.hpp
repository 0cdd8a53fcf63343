// launch_minecraft as the page calls it: the dispatcher, a loopback server standing in for the
// launcher backend, a temporary data folder holding the install, and a gate already recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "app/commands/app_handle.hpp"
#include "base/json/writer.hpp"
#include "base/platform/clock.hpp"
#include "game/launch/launch_gate.hpp"
#include "support/command_caller.hpp"
#include "support/https_server.hpp"
#include "support/manifest_signer.hpp"
#include "support/temp_dir.hpp"

namespace orvex::launch::test {

namespace fs = std::filesystem;
using orvex::test::HttpsTestServer;

// A token of the launcher session's shape, `size` bytes.
inline std::string session_token_of(std::size_t size, char fill = 'k') {
  // The size has to be at least 1, since the dot is written at size / 2. A size of 79 puts it at
  // index 39; as long as the fill is not a dot, the token has exactly one.
  std::string token(size, fill);
  token[size / 2] = '.';
  return token;
}

// The HTTP date form of an instant, "Sun, 06 Nov 1994 08:49:37 GMT".
inline std::string http_date_of(std::chrono::system_clock::time_point at) {
  // Cut to whole seconds because %S would otherwise print the fraction that a finer clock carries,
  // which the HTTP form does not allow. The system clock counts in UTC, so the literal GMT holds.
  return fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", std::chrono::floor<std::chrono::seconds>(at));
}

inline const std::string kAccessToken = "ms-access-token-7f3a9c";
inline const std::string kTokenPath = "/api/auth/launcher-token";

// The defaults describe a launch that passes the guards and stops at the missing Java path.
// Optional members left empty either fall back to the fixture's value or are left out of the
// request.
struct LaunchArgs {
  std::string mode = "microsoft";
  std::optional<std::string> access_token = kAccessToken;
  std::optional<std::string> manifest_raw;  // the fixture's signed manifest when absent
  bool blank_manifest = false;
  std::optional<std::string> install_path;  // the fixture's install root when absent
  std::optional<std::string> java_path;
  std::string game_dir = "games/ulmar";
  std::optional<std::uint32_t> min_memory_mb;
  std::optional<std::uint32_t> max_memory_mb;
  // JSON text that goes into the request as it stands, so it has to be a valid array.
  std::string extra_jvm_args = "[]";
};

// Members are initialised in the order they are declared, and make_app() uses the server, data
// folder, install root, clock and hooks. `app` therefore has to stay below them. Tests may still
// change the hooks later, since the handle holds the same object.
class LaunchFixture : public ::testing::Test {
 protected:
  // One server answers under several names: the backend, the target of the redirect test and the
  // host of the asset index.
  HttpsTestServer server{HttpsTestServer::Options{.hosts = {"api.orvex.test", "evil.test", "piston.game.test"}}};
  orvex::test::TempDir data;
  fs::path install_root = data / "modpacks" / "ulmar" / "current";
  std::shared_ptr<platform::FakeClock> clock =
      std::make_shared<platform::FakeClock>(std::chrono::system_clock::time_point(std::chrono::seconds(1800000000)));
  std::shared_ptr<LaunchHooks> hooks = std::make_shared<LaunchHooks>();
  std::string manifest_raw = orvex::test::ManifestSigner::fixture().sign(orvex::test::manifest_text());
  std::shared_ptr<commands::AppHandle> app = make_app();

  std::shared_ptr<commands::AppHandle> make_app() {
    // Without this folder the default launch would fail on its install path before it reached the
    // backend.
    fs::create_directories(install_root);
    auto handle = orvex::test::app_with_data_dir(data.path());
    hooks->http_test = http::shared(server.test_settings());
    hooks->backend_base_url = server.url("api.orvex.test", "");
    hooks->clock = clock;
    handle->launch_hooks = hooks;
    auto update = std::make_shared<update::UpdateSettings>();
    update->base_url = server.url("api.orvex.test", "");
    // The version and platform below reappear in expected messages, such as "2.0.10" in the
    // minimum version refusal and "linux-x64" in the 404 warning.
    update->own_version = "2.0.10";
    update->platform = "linux-x64";
    update->update_dir = data / "runtime" / "orvex-update";
    update->backup_root = data / "state" / "backup";
    update->http_test = http::shared(server.test_settings());
    handle->update_settings = update;
    // A check has run already unless a test says otherwise.
    store_update_gate(handle->launch_gate.get(), {.current_version = "2.0.10", .checked = true});
    return handle;
  }

  // The backend hands out `token` (with expiresAt when given), dated `skew` from the test's clock.
  void grant(const std::string& token, std::optional<std::string> expires_at = "2026-12-17T01:00:00Z",
             std::optional<std::chrono::seconds> skew = std::nullopt) {
    // With the token "ab" and the default expiry the body becomes
    // {"data":{"token":"ab","expiresAt":"2026-12-17T01:00:00Z"}}. The token is escaped, the expiry
    // is inserted as it stands.
    std::string data_member = R"({"token":)";
    json::append_quoted(data_member, token);
    if (expires_at) data_member += fmt::format(R"(,"expiresAt":"{}")", *expires_at);
    data_member += "}";
    answer(200, fmt::format(R"({{"data":{}}})", data_member), skew);
  }

  void answer(int status, std::string body, std::optional<std::chrono::seconds> skew = std::nullopt,
              std::string content_type = "application/json") {
    HttpsTestServer::Response response{.status = status, .body = std::move(body)};
    response.headers.add("Content-Type", std::move(content_type));
    // A positive skew dates the reply ahead of the test's clock, a negative one behind it. Without
    // a skew this adds no Date header.
    if (skew) response.headers.add("Date", http_date_of(clock->now() + *skew));
    server.route("POST", kTokenPath, response);
  }

  std::string request_json(const LaunchArgs& args) const {
    // The same text is used twice: as a JSON value in `manifest` and as a quoted string in
    // `manifestRaw`. It therefore has to be valid JSON itself.
    const std::string& chosen = args.manifest_raw ? *args.manifest_raw : manifest_raw;
    std::string raw;
    // Blanks only the raw text; the parsed manifest beside it stays whole, so the refusal has to
    // come from `manifestRaw`.
    json::append_quoted(raw, args.blank_manifest ? std::string(" \n\t ") : chosen);
    std::string install;
    json::append_quoted(install, args.install_path.value_or(install_root.string()));
    // The mode goes in without escaping, so it must not hold quotes or backslashes.
    std::string auth = fmt::format(R"({{"mode":"{}","username":"Steve","offlineUsername":"","uuid":"0f1e2d3c")",
                                   args.mode);
    if (args.access_token) {
      auth += R"(,"accessToken":)";
      json::append_quoted(auth, *args.access_token);
    }
    auth += "}";
    std::string profile = R"({"id":"p1","name":"Ulmar","gameDir":)";
    json::append_quoted(profile, args.game_dir);
    profile += R"(,"createdAt":"2026-01-01T00:00:00Z"})";
    // Each part brings its own leading comma and is appended after extraJvmArgs. Limits of 64 and
    // 512 give ,"minMemoryMb":64,"maxMemoryMb":512, and no options give an empty string, so the
    // object stays valid both ways.
    std::string extra;
    if (args.java_path) {
      extra += R"(,"javaPath":)";
      json::append_quoted(extra, *args.java_path);
    }
    if (args.min_memory_mb) extra += fmt::format(R"(,"minMemoryMb":{})", *args.min_memory_mb);
    if (args.max_memory_mb) extra += fmt::format(R"(,"maxMemoryMb":{})", *args.max_memory_mb);
    return fmt::format(
        R"({{"request":{{"installPath":{},"profile":{},"manifest":{},"manifestRaw":{},"auth":{},"extraJvmArgs":{}{}}}}})",
        install, profile, chosen, raw, auth, args.extra_jvm_args, extra);
  }

  commands::Answer launch(const LaunchArgs& args = {}) {
    return orvex::test::call_command(app, "launch_minecraft", request_json(args), {.bound = std::chrono::seconds(120)});
  }

  // Counts since the last clear_requests(), or since the server was built.
  std::size_t token_requests() const { return server.requests_to(kTokenPath).size(); }
};

}  // namespace orvex::launch::test
