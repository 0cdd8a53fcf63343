// The launcher backend for update tests: the loopback HTTPS server answering /api/updates, with a
// Date header from the real clock unless told otherwise, and update settings pointing at it with
// private folders of the test's own.
#pragma once

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <string>

#include "app/update/update_settings.hpp"
#include "base/records/record.hpp"
#include "base/records/server_update.hpp"
#include "support/https_server.hpp"
#include "support/temp_dir.hpp"

namespace orvex::test {

// The HTTP date form of an instant, "Sun, 06 Nov 1994 08:49:37 GMT".
inline std::string http_date(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char out[64];
  std::strftime(out, sizeof out, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return out;
}

inline std::string update_reply(const records::ServerUpdate& update) {
  return records::to_compact(records::ServerUpdateResponse{update});
}

class UpdateBackend {
 public:
  UpdateBackend() : server_(HttpsTestServer::Options{.hosts = {"api.orvex.test", "cdn.orvex.test", "orvex.test",
                                                               "orvx.test", "evil.test"}}) {}

  HttpsTestServer& server() { return server_; }

  // /api/updates answers `body` with `status`, dated now.
  void answer(std::string body, int status = 200) {
    server_.route("GET", "/api/updates", [body = std::move(body), status](const HttpsTestServer::Request&) {
      HttpsTestServer::Response response{.status = status, .body = body};
      response.headers.add("Date", http_date(std::chrono::system_clock::now()));
      response.headers.add("Content-Type", "application/json");
      return response;
    });
  }
  void offer(const records::ServerUpdate& update) { answer(update_reply(update)); }

  std::string url(std::string_view host, std::string_view path) const { return server_.url(host, path); }
  std::string cdn(std::string_view path) const { return server_.url("cdn.orvex.test", path); }

  // Settings against this backend, own version 2.0.10, folders in `dir`.
  update::UpdateSettings settings(const TempDir& dir) const {
    update::UpdateSettings s;
    s.base_url = server_.url("api.orvex.test", "");
    s.own_version = "2.0.10";
    s.update_dir = dir / "runtime" / "orvex-update";
    s.backup_root = dir / "state" / "orvex" / "backup";
    s.http_test = http::shared(server_.test_settings());
    return s;
  }

 private:
  HttpsTestServer server_;
};

}  // namespace orvex::test
