/*
 * Answers HTTPS requests for a set of host names out of in-memory state and logs them. answer() is
 * the way in: it turns away hosts that are down, tells the listener, lets respond() choose the
 * answer, adds the backend's CORS and Date headers, then records the request. respond() asks
 * take() for a scripted answer first and falls back to sign-in, the image or 404. One mutex guards
 * the scripts, flags, flows and log, and one condition variable announces releases, stops, holds
 * and new log entries.
 */
#include "support/backend_standin.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include "base/codec/base64.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::test {

namespace {

// The origins that may read the backend's answers: the page in a browser test, the launcher's page.
const std::vector<std::string> kPageOrigins = {"https://page.test", "orvex://localhost"};

// An 8 x 8 gold square.
constexpr unsigned char kImagePng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xc4, 0x0f, 0xbe, 0x8b, 0x00, 0x00, 0x00, 0x13, 0x49,
    0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xb8, 0xb2, 0x40, 0xfc, 0x3f, 0x3e, 0xcc, 0x30, 0x32, 0x14, 0x00, 0x00, 0xd0,
    0xe5, 0xa2, 0x81, 0x4d, 0x23, 0xb8, 0x71, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// "https://host[:port]" -> "host".
std::string host_of_origin(std::string_view origin) {
  if (auto scheme = origin.find("://"); scheme != std::string_view::npos) origin.remove_prefix(scheme + 3);
  origin = origin.substr(0, origin.find_first_of(":/"));
  return std::string(origin);
}

// The Host header without its port, "a.test:4433" giving "a.test", so that it compares equal to
// the configured names; empty when the header is missing.
std::string host_of(const HttpsTestServer::Request& request) {
  std::string host(request.header("Host").value_or(""));
  return host.substr(0, host.find(':'));
}

// Echoes the origin only when it equals a listed one; another origin gets no Allow headers. Vary
// goes out either way, since the answer depends on who asked and a cache must not hand it to
// another origin.
void add_cors(const HttpsTestServer::Request& request, HttpsTestServer::Response& response) {
  const std::string origin(request.header("Origin").value_or(""));
  for (const auto& allowed : kPageOrigins) {
    if (origin != allowed) continue;
    response.headers.add("Access-Control-Allow-Origin", origin);
    response.headers.add("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    response.headers.add("Access-Control-Allow-Headers", "Content-Type, Authorization");
    response.headers.add("Access-Control-Max-Age", "600");
  }
  response.headers.add("Vary", "Origin");
}

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first non-digit, so "12a" is refused by the end check; empty
  // text and values over 64 bits are refused by the error code.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "bytes=F-" or "bytes=F-L" over `body`: 206 with its part, 416 past the end; anything else the
// whole body.
HttpsTestServer::Response ranged(const std::string& body, std::string_view range) {
  HttpsTestServer::Response whole{200, {}, body};
  whole.headers.add("Accept-Ranges", "bytes");
  if (!range.starts_with("bytes=")) return whole;
  range.remove_prefix(6);
  const auto dash = range.find('-');
  if (dash == std::string_view::npos || range.find(',') != std::string_view::npos) return whole;
  const auto first = number(range.substr(0, dash));
  const std::string_view last_text = range.substr(dash + 1);
  // An open end means the last byte. An empty body takes 0 here, because size() - 1 would wrap
  // around to a huge number.
  const auto last = last_text.empty() ? std::optional<std::uint64_t>(body.empty() ? 0 : body.size() - 1) : number(last_text);
  // A suffix range such as "bytes=-5" has no first number, so it lands here and gets the whole
  // body with status 200.
  if (!first || !last || *last < *first) return whole;
  if (*first >= body.size()) {
    HttpsTestServer::Response refused{416, {}, ""};
    refused.headers.add("Content-Range", fmt::format("bytes */{}", body.size()));
    return refused;
  }
  // Both ends are inclusive, hence the + 1 below: "bytes=4-99" over 10 bytes is cut to 4-9 and
  // sends 6 bytes as "bytes 4-9/10".
  const std::uint64_t end = std::min<std::uint64_t>(*last, body.size() - 1);
  HttpsTestServer::Response part{206, {}, body.substr(*first, end - *first + 1)};
  part.headers.add("Accept-Ranges", "bytes");
  part.headers.add("Content-Range", fmt::format("bytes {}-{}/{}", *first, end, body.size()));
  return part;
}

// The value of `key` in a query string, as sent.
std::string query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    // The '=' must follow the key directly, so looking for "flowId" passes over "flowIdx=1". The
    // first match wins, nothing is percent-decoded, and a missing key looks the same as an empty
    // value.
    if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=') {
      return std::string(pair.substr(key.size() + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

std::string http_date_now() {
  // Flooring to whole seconds keeps a fraction out of the %S field, which an HTTP date does not
  // allow.
  return fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT",
                     std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

}  // namespace

// The base URLs are cut down to bare hosts, as answer() compares them with a Host header that has
// lost its port. The launcher host list must have at least one entry, since its first becomes
// file_host_.
BackendStandin::BackendStandin()
    : backend_host_(host_of_origin(build::backend_base_url)),
      file_host_(build::trusted_launcher_hosts[0]),
      adoptium_host_(host_of_origin(build::adoptium_api_url)),
      azul_host_(host_of_origin(build::azul_api_url)),
      azul_cdn_host_(build::azul_cdn_host),
      image_hosts_{std::string(build::game_network_domain), std::string(build::avatar_service_host)} {
  for (auto host : build::trusted_launcher_hosts) launcher_hosts_.emplace_back(host);
  for (auto host : build::trusted_game_hosts) game_hosts_.emplace_back(host);
}

// Wakes the held requests but does not wait for them, so no thread may still be inside answer()
// when the object goes.
BackendStandin::~BackendStandin() { stop(); }

std::vector<std::string> BackendStandin::hosts() const {
  std::vector<std::string> out;
  auto add = [&](const std::string& host) {
    // Settings may name one host in several roles; it is listed once, at its first place, and
    // empty names are dropped.
    if (!host.empty() && std::find(out.begin(), out.end(), host) == out.end()) out.push_back(host);
  };
  add(backend_host_);
  for (const auto& host : launcher_hosts_) add(host);
  add(adoptium_host_);
  add(azul_host_);
  add(azul_cdn_host_);
  for (const auto& host : game_hosts_) add(host);
  for (const auto& host : image_hosts_) add(host);
  return out;
}

void BackendStandin::script(std::string path, std::vector<StandinAnswer> answers, std::string host) {
  std::lock_guard lock(mutex_);
  if (host.empty()) host = backend_host_;
  // Replaces whatever the path had, a served file included, and starts again from the first
  // answer.
  scripts_[{std::move(host), std::move(path)}] = Script{std::move(answers), 0, std::nullopt};
}

void BackendStandin::serve(const std::string& host, std::string path, std::string bytes, std::vector<StandinAnswer> before) {
  std::lock_guard lock(mutex_);
  // Unlike script(), an empty host is not turned into the backend's here.
  scripts_[{host, std::move(path)}] = Script{std::move(before), 0, std::move(bytes)};
}

void BackendStandin::sign_in_with(std::string session_json) {
  std::lock_guard lock(mutex_);
  session_json_ = std::move(session_json);
}

std::vector<std::string> BackendStandin::completed_flows() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> flows;
  // In order of completion; a flow opened twice is listed twice.
  for (const auto& [flow, session] : completed_) flows.push_back(flow);
  return flows;
}

void BackendStandin::release_holds() {
  {
    // The flag changes under the mutex so that a waiter cannot test it, miss the notification and
    // then sleep on.
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

void BackendStandin::hold_again() {
  // Waiters test the flag again after waking, so one that has not yet run since release_holds()
  // would stay held; held() back at 0 shows that they have all left.
  std::lock_guard lock(mutex_);
  released_ = false;
}

void BackendStandin::set_down(const std::string& host, bool down) {
  std::lock_guard lock(mutex_);
  // Erasing first keeps a host listed at most once, however often it is set down, and makes
  // bringing up a host that is not down harmless.
  std::erase(down_, host);
  if (down) down_.push_back(host);
}

std::size_t BackendStandin::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void BackendStandin::stop() {
  {
    std::lock_guard lock(mutex_);
    // Nothing sets this back, so later holds pass straight through even after hold_again().
    stopping_ = true;
  }
  changed_.notify_all();
}

void BackendStandin::on_request(std::function<void(const StandinRequest&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

std::vector<StandinRequest> BackendStandin::requests() const {
  std::lock_guard lock(mutex_);
  return log_;
}

bool BackendStandin::wait_for(const std::function<bool(const std::vector<StandinRequest>&)>& done,
                              std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // `done` runs with the mutex held, first at once and then after each wake-up, so it must judge
  // by the log it is given: calling requests() or held() from it would deadlock.
  return changed_.wait_for(lock, limit, [&] { return done(log_); });
}

void BackendStandin::clear_requests() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void BackendStandin::record(StandinRequest entry) {
  {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
  }
  changed_.notify_all();
}

void BackendStandin::wait_hold() {
  std::unique_lock lock(mutex_);
  // Counted before the wait so that held() shows the request while it is blocked. The wait lets go
  // of the mutex, leaving other requests free to run.
  ++held_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return released_ || stopping_; });
  --held_;
}

std::optional<StandinAnswer> BackendStandin::take(const std::string& host, const std::string& path,
                                                  const std::string** file) {
  std::lock_guard lock(mutex_);
  Script* script = nullptr;
  // An exact path beats a prefix. Among prefixes the first in map order wins, which for nested
  // ones is the shorter: "/f/" is taken before "/f/a/".
  if (auto exact = scripts_.find({host, path}); exact != scripts_.end()) script = &exact->second;
  for (auto& [key, value] : scripts_) {
    if (!script && key.first == host && key.second.ends_with('/') && path.starts_with(key.second)) script = &value;
  }
  if (!script) return std::nullopt;
  // With the leading answers used up, a served path gives its file with a default answer, thus no
  // hold, delay or fault.
  if (script->file && script->next >= script->answers.size()) {
    *file = &*script->file;
    return StandinAnswer{};
  }
  if (script->answers.empty()) return std::nullopt;
  // The index stops at the last answer while `next` keeps counting: two answers are given as 0, 1,
  // 1, 1.
  const StandinAnswer answer = script->answers[std::min(script->next, script->answers.size() - 1)];
  script->next++;
  // Without a served file `file_bytes` has no effect, and the answer goes out with its status and
  // text.
  if (answer.file_bytes && script->file) *file = &*script->file;
  return answer;
}

HttpsTestServer::Response BackendStandin::respond(const HttpsTestServer::Request& request, const std::string& host) {
  const bool backend = host == backend_host_;
  // Preflights are met before take(), so they do not use up a scripted answer; answer() adds their
  // CORS headers afterwards.
  if (request.method == "OPTIONS" && backend) return {204, {}, ""};

  const std::string* file = nullptr;
  if (auto found = take(host, request.path, &file)) {
    // take() has let go of the mutex by now, so holding or sleeping here does not block other
    // requests. The delay comes after the hold and so counts from the release.
    if (found->hold) wait_hold();
    if (found->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(found->delay_ms));
    if (file) {
      std::string bytes;
      {
        std::lock_guard lock(mutex_);
        bytes = *file;  // a later serve() may replace the script meanwhile
      }
      HttpsTestServer::Response served = ranged(bytes, request.header("Range").value_or(""));
      served.fault = found->fault;
      return served;
    }
    HttpsTestServer::Response response{found->status, {}, found->text};
    if (!found->text.empty() && !found->content_type.empty()) response.headers.add("Content-Type", found->content_type);
    for (const auto& [name, value] : found->headers) response.headers.add(name, value);
    response.fault = found->fault;
    return response;
  }

  if (backend) {
    // Held until the answer is built, because `done` below points into completed_, which another
    // request could grow.
    std::unique_lock lock(mutex_);
    if (session_json_) {
      constexpr std::string_view kPoll = "/api/auth/session/";
      if (request.path == "/auth/microsoft") {
        const std::string flow = query_value(request.query, "flowId");
        if (flow.empty()) return {400, {}, "no flow"};
        // The flow gets its own copy of the session, which is how a later sign_in_with() leaves it
        // alone.
        completed_.emplace_back(flow, *session_json_);
        HttpsTestServer::Response page{200, {}, "<!doctype html><p>Connexion réussie, retournez au launcher.</p>"};
        page.headers.add("Content-Type", "text/html; charset=utf-8");
        return page;
      }
      if (request.path.starts_with(kPoll)) {
        // The rest of the path is the flow ID, "/api/auth/session/abc" giving "abc". The session
        // is spliced in as it stands, so it must itself be valid JSON.
        const std::string flow = request.path.substr(kPoll.size());
        const auto done = std::find_if(completed_.begin(), completed_.end(), [&](const auto& c) { return c.first == flow; });
        HttpsTestServer::Response poll{200, {},
                                       done != completed_.end()
                                           ? R"({"success":true,"data":{"status":"success","session":)" + done->second + "}}"
                                           : std::string(R"({"success":true,"data":{"status":"pending"}})")};
        poll.headers.add("Content-Type", "application/json");
        return poll;
      }
    }
    lock.unlock();
    HttpsTestServer::Response missing{404, {}, R"({"success":false,"message":"Route inconnue"})"};
    missing.headers.add("Content-Type", "application/json");
    return missing;
  }
  if (std::find(image_hosts_.begin(), image_hosts_.end(), host) != image_hosts_.end()) {
    // The size is passed explicitly because the bytes contain zeros, at which a plain C string
    // would end. Any unscripted path on these hosts gets this same image.
    HttpsTestServer::Response image{200, {}, std::string(reinterpret_cast<const char*>(kImagePng), sizeof kImagePng)};
    image.headers.add("Content-Type", "image/png");
    image.headers.add("Cache-Control", "no-store");
    return image;
  }
  return {404, {}, "Not Found"};
}

HttpsTestServer::Response BackendStandin::answer(const HttpsTestServer::Request& request) {
  const std::string host = host_of(request);
  bool down = false;
  {
    std::lock_guard lock(mutex_);
    down = std::find(down_.begin(), down_.end(), host) != down_.end();
  }
  // Checked before the listener and the scripts: a request to a host that is down does not reach
  // the listener and uses up no answer, so the script goes on where it was once the host is back.
  if (down) {
    record(StandinRequest{.method = request.method,
                          .host = host,
                          .path = request.path,
                          .query = request.query,
                          .range = std::string(request.header("Range").value_or("")),
                          .status = 0});
    HttpsTestServer::Response none{0, {}, ""};
    none.fault = HttpsTestServer::Fault{HttpsTestServer::FaultKind::reset_before_headers, 0};
    return none;
  }
  StandinRequest entry{.method = request.method,
                       .host = host,
                       .path = request.path,
                       .query = request.query,
                       .range = std::string(request.header("Range").value_or("")),
                       .origin = std::string(request.header("Origin").value_or("")),
                       .authorization = request.header("Authorization").has_value()};
  if (request.method == "POST" || request.method == "PUT") entry.body = request.body;
  std::function<void(const StandinRequest&)> listener;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the call below runs without the mutex; a listener may then call script(),
    // set_down() or release_holds() without deadlocking.
    listener = listener_;
  }
  if (listener) listener(entry);
  HttpsTestServer::Response response = respond(request, host);
  if (host == backend_host_) {
    add_cors(request, response);
    // As a real server dates its answers (the launch compares the backend's clock with ours).
    if (!response.headers.get("Date")) response.headers.add("Date", http_date_now());
  }
  // Logged only once the answer is known, so a held request is missing from requests() until it is
  // released, and the log follows the order of answers, not of arrival.
  entry.status = response.status;
  record(std::move(entry));
  return response;
}

std::vector<StandinAnswer> BackendStandin::answers_from_json(const json::Value& list) {
  std::vector<StandinAnswer> out;
  const json::Array* items = list.if_array();
  if (!items) return out;
  for (const auto& item : *items) {
    StandinAnswer answer;
    // A member of the wrong type is passed over and the default stays: a status given as text
    // leaves 200.
    if (const auto* status = item.find("status"); status && status->if_u64()) answer.status = int(*status->if_u64());
    if (const auto* text = item.find("text"); text && text->if_string()) answer.text = *text->if_string();
    if (const auto* bytes = item.find("base64"); bytes && bytes->if_string()) {
      // Read after "text", so it wins when both are given; base64 that does not decode leaves the
      // text in place.
      if (auto decoded = codec::decode_base64(*bytes->if_string())) answer.text.assign(decoded->begin(), decoded->end());
    }
    if (const auto* delay = item.find("delayMs"); delay && delay->if_u64()) answer.delay_ms = int(*delay->if_u64());
    if (const auto* headers = item.find("headers"); headers && headers->if_object()) {
      for (const auto& [name, value] : *headers->if_object()) {
        if (value.if_string()) answer.headers.emplace_back(name, *value.if_string());
      }
    }
    out.push_back(std::move(answer));
  }
  return out;
}

}  // namespace orvex::test
