// The one stand-in for the launcher's outside world over HTTPS, for the browser tests (through the
// page_standin program) and the end-to-end tests (in-process): it answers, on the build's host names,
// as the launcher backend (scripted answers per path, the browser sign-in flow), as the file hosts
// (served bytes with byte ranges), as the Java vendors, and as the image hosts; it keeps a log of
// every request with the status it got.
//
//   BackendStandin standin;
//   HttpsTestServer server({.hosts = standin.hosts(), ...});
//   server.fallback([&](const auto& r) { return standin.answer(r); });
//   standin.script("/api/status", {{.status = 200, .text = R"({"success":true,"data":{…}})"}});
//   standin.serve(kCdnHost, "/f/abc", bytes);
//
// A scripted path ending in "/" answers every path under it. Each request takes the next answer of its
// script; the last one repeats. An answer marked `hold` waits until release_holds() (or until the
// stand-in stops) before it goes out, so that a test can look at the launcher in the middle of a
// transfer without timing anything. Unscripted paths answer 404.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "support/https_server.hpp"

namespace orvex::test {

struct StandinAnswer {
  int status = 200;
  std::string text;  // the body, any bytes
  std::string content_type = "application/json";
  int delay_ms = 0;
  // Waits for release_holds() before answering.
  bool hold = false;
  // Sent as the server's fault (a cut body, a reset, …).
  std::optional<HttpsTestServer::Fault> fault;
  // Before a path's served file (serve()): the file itself, as asked (its range and all), with this
  // answer's fault, hold and delay; `status` and `text` play no part.
  bool file_bytes = false;
  std::vector<std::pair<std::string, std::string>> headers;
};

// One request as the stand-in saw it, with the status it answered.
struct StandinRequest {
  std::string method;
  std::string host;
  std::string path;
  std::string query;
  std::string range;  // the Range header, if any
  std::string origin;
  bool authorization = false;
  int status = 0;
  std::string body;  // what a POST or PUT carried
};

class BackendStandin {
 public:
  BackendStandin();
  ~BackendStandin();
  BackendStandin(const BackendStandin&) = delete;
  BackendStandin& operator=(const BackendStandin&) = delete;

  // The build's host names: the backend's, the launcher's file hosts, the Java vendors' (API and
  // download), the game's metadata hosts and the image hosts.
  const std::string& backend_host() const { return backend_host_; }
  const std::string& file_host() const { return file_host_; }  // the first trusted launcher host
  const std::string& adoptium_host() const { return adoptium_host_; }
  const std::string& azul_host() const { return azul_host_; }
  const std::string& azul_cdn_host() const { return azul_cdn_host_; }
  const std::vector<std::string>& image_hosts() const { return image_hosts_; }
  std::vector<std::string> hosts() const;

  // Answers `request`: scripts first, then the sign-in flow (when a session is set), the image hosts,
  // else 404. Backend answers carry the page's CORS headers.
  HttpsTestServer::Response answer(const HttpsTestServer::Request& request);

  // The answers of `path` on `host` (the backend's when empty).
  void script(std::string path, std::vector<StandinAnswer> answers, std::string host = {});
  // `bytes` at `path` on `host`, with byte ranges; `answers` before it (faults, holds, errors), the
  // plain file once they are used up.
  void serve(const std::string& host, std::string path, std::string bytes, std::vector<StandinAnswer> before = {});

  // The browser sign-in: a GET of "/auth/microsoft?flowId=ID" on the backend (what the system
  // browser opens) completes flow ID; "/api/auth/session/ID" then answers `session` (the member
  // of a successful poll), and "pending" for every flow not completed. A later call signs the next
  // flows in with another session; flows completed before keep theirs.
  void sign_in_with(std::string session_json);
  std::vector<std::string> completed_flows() const;

  // While `host` is down, every request to it is met by a reset before any byte of an answer (logged
  // with status 0); set_down(host, false) brings it back.
  void set_down(const std::string& host, bool down);

  // Lets every held answer (and every later one) go; hold_again() makes new ones wait again.
  void release_holds();
  void hold_again();
  // How many answers are waiting on a hold now.
  std::size_t held() const;

  // Called with each request as it comes, before it is answered (status 0).
  void on_request(std::function<void(const StandinRequest&)> listener);
  std::vector<StandinRequest> requests() const;
  // Waits until `done` holds for the log; false when `limit` passed first.
  bool wait_for(const std::function<bool(const std::vector<StandinRequest>&)>& done,
                std::chrono::milliseconds limit) const;
  void clear_requests();

  // Ends every hold for good; the destructor does it too. Call before stopping the server.
  void stop();

  // The answers of a JSON list [{"status":…,"text":…,"delayMs":…},…]; an answer's body may be given
  // as "base64" instead of "text", and its "headers" as an object of names and values.
  static std::vector<StandinAnswer> answers_from_json(const json::Value& list);

 private:
  struct Script {
    std::vector<StandinAnswer> answers;
    std::size_t next = 0;
    std::optional<std::string> file;  // served with ranges once the answers are used up
  };
  std::optional<StandinAnswer> take(const std::string& host, const std::string& path, const std::string** file);
  HttpsTestServer::Response respond(const HttpsTestServer::Request& request, const std::string& host);
  void wait_hold();
  void record(StandinRequest entry);

  std::string backend_host_;
  std::string file_host_;
  std::string adoptium_host_;
  std::string azul_host_;
  std::string azul_cdn_host_;
  std::vector<std::string> launcher_hosts_;
  std::vector<std::string> game_hosts_;
  std::vector<std::string> image_hosts_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::pair<std::string, std::string>, Script> scripts_;
  std::optional<std::string> session_json_;
  std::vector<std::pair<std::string, std::string>> completed_;  // flow id, the session it signed in
  std::vector<std::string> down_;
  bool released_ = false;
  bool stopping_ = false;
  std::size_t held_ = 0;
  std::function<void(const StandinRequest&)> listener_;
  std::vector<StandinRequest> log_;
};

}  // namespace orvex::test
