#include "net/http/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <optional>

#include "net/http/curl_share.hpp"
#include "net/http/curl_transfer.hpp"
#include "net/http/easy_pool.hpp"
#include "net/http/test_transport.hpp"
#include "net/trust/curl_host_match.hpp"

namespace orvex::http {

namespace {

using std::chrono::milliseconds;

// Idle handles kept per client; each holds its own few idle connections.
constexpr std::size_t max_idle_handles = 8;
// The most a buffered request sets aside up front from the announced Content-Length.
constexpr std::uint64_t max_reserved_body = 64ull * 1024 * 1024;

// "scheme://host:port", lower-cased; absent when the URL cannot be parsed.
std::optional<std::string> origin_of(const std::string& url) {
  CurlUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string value(text);
    curl_free(text);
    std::ranges::transform(value, value.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return fmt::format("{}://{}:{}", *scheme, *host, *port);
}

// The host of a CURLOPT_RESOLVE entry ("[+-]host:port:address").
std::string_view resolve_host(std::string_view entry) {
  if (!entry.empty() && (entry.front() == '+' || entry.front() == '-')) entry.remove_prefix(1);
  return entry.substr(0, entry.find(':'));
}

HttpError refused(HttpErrorKind kind, std::string message) { return HttpError{kind, std::move(message)}; }

// Runs the request's guard over a URL about to be reached, then checks that libcurl reads the same host.
std::optional<HttpError> guard_refusal(const UrlGuard& guard, const std::string& url, HttpErrorKind kind) {
  if (!guard) return std::nullopt;
  auto host = guard(url);
  if (!host) return refused(kind, host.error().empty() ? fmt::format("URL refused: {}", url) : host.error());
  if (!trust::curl_host_matches(url, *host)) {
    return refused(kind, fmt::format("URL refused: the host reached would not be {}", *host));
  }
  return std::nullopt;
}

}  // namespace

struct HttpClient::Impl {
  HttpClientConfig config;
  std::optional<milliseconds> total_timeout;
  std::optional<milliseconds> timeout_override;
  std::unique_ptr<CurlShare> share;
  TransportSettings settings;
  // Declared last so its handles are cleaned up before the share they point at.
  mutable EasyPool pool{max_idle_handles};

  std::optional<milliseconds> total_for(const HttpRequest& request) const {
    if (timeout_override) return timeout_override;
    if (request.timeout) return request.timeout;
    return total_timeout;
  }
};

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::~HttpClient() = default;

const HttpClientConfig& HttpClient::config() const { return impl_->config; }

std::expected<HttpResponseHead, HttpError> HttpClient::stream(const HttpRequest& request,
                                                               const StreamHandler& handler) const {
  const auto started = std::chrono::steady_clock::now();
  const std::optional<milliseconds> total = impl_->total_for(request);
  const RedirectPolicy& policy = impl_->config.redirects;
  const bool checked = policy.mode == RedirectPolicy::Mode::checked;
  if (request.guard && policy.mode == RedirectPolicy::Mode::follow) {
    // libcurl would follow redirects past the guard.
    return std::unexpected(refused(HttpErrorKind::url_refused, "a guarded request needs checked or no redirects"));
  }
  if (auto refusal = guard_refusal(request.guard, request.url, HttpErrorKind::url_refused)) {
    return std::unexpected(std::move(*refusal));
  }

  EasyPool::Lease easy(impl_->pool);
  if (easy.get() == nullptr) return std::unexpected(refused(HttpErrorKind::other, "curl_easy_init failed"));

  std::string method = request.method;
  std::string url = request.url;
  HttpHeaders headers = request.headers;
  std::string_view body = request.body;

  for (unsigned hop = 0;; ++hop) {
    std::optional<milliseconds> left;
    if (total) {
      auto spent = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
      if (spent >= *total) {
        return std::unexpected(refused(HttpErrorKind::timeout,
                                       fmt::format("Operation timed out after {} milliseconds", spent.count())));
      }
      left = *total - spent;
    }
    Hop step{method, url, &headers, body, request.range, left, hop > 0, checked};
    auto outcome = perform_hop(easy.get(), impl_->settings, step, handler);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (!outcome->redirect_to) return std::move(outcome->head);

    // A redirect we follow ourselves, hop by hop.
    if (hop >= policy.max_hops) {
      return std::unexpected(refused(HttpErrorKind::too_many_redirects,
                                     fmt::format("Maximum ({}) redirects followed", policy.max_hops)));
    }
    std::string target = std::move(*outcome->redirect_to);
    if (policy.check_hop) {
      if (auto verdict = policy.check_hop(target); !verdict) {
        return std::unexpected(refused(HttpErrorKind::redirect_refused,
                                       verdict.error().empty() ? fmt::format("redirect to {} refused", target)
                                                               : std::move(verdict.error())));
      }
    }
    if (auto refusal = guard_refusal(request.guard, target, HttpErrorKind::redirect_refused)) {
      return std::unexpected(std::move(*refusal));
    }
    // Same method rewriting as browsers and curl: 303 always, 301/302 for a POST, become a GET.
    const long status = outcome->head.status;
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
      method = "GET";
      body = {};
      headers.remove("Content-Type");
      headers.remove("Content-Length");
    }
    // Credentials are for the origin they were given to.
    const auto from = origin_of(url);
    const auto to = origin_of(target);
    if (!from || !to || *from != *to) {
      headers.remove("Authorization");
      headers.remove("Cookie");
    }
    url = std::move(target);
  }
}

std::expected<HttpResponse, HttpError> HttpClient::request(const HttpRequest& request) const {
  HttpResponse response;
  StreamHandler collect{
      .on_head =
          [&](const HttpResponseHead& head) {
            // Growing a large body piece by piece copies it over and over; take the announced size at
            // once, up to a bound, so a lying server cannot make us reserve gigabytes.
            if (auto length = head.headers.get("Content-Length"); length && request.method != "HEAD") {
              std::uint64_t announced = 0;
              auto [end, ec] = std::from_chars(length->data(), length->data() + length->size(), announced);
              if (ec == std::errc() && end == length->data() + length->size()) {
                response.body.reserve(static_cast<std::size_t>(std::min(announced, max_reserved_body)));
              }
            }
            return true;
          },
      .on_chunk =
          [&](std::string_view chunk) {
            response.body.append(chunk);
            return true;
          },
  };
  auto head = stream(request, collect);
  if (!head) return std::unexpected(std::move(head.error()));
  response.status = head->status;
  response.headers = std::move(head->headers);
  response.effective_url = std::move(head->effective_url);
  return response;
}

std::expected<std::shared_ptr<HttpClient>, std::string> make_http_client(HttpClientConfig config) {
  if (auto global = ensure_curl_global(); !global) return std::unexpected(global.error());
  auto share = CurlShare::create();
  if (!share) return std::unexpected(share.error());

  auto impl = std::make_unique<HttpClient::Impl>();
  const std::optional<TestTransport> transport = current_test_transport();
  TransportSettings& s = impl->settings;

  s.user_agent = config.user_agent;
  s.connect_timeout = config.connect_timeout;
  s.low_speed = config.low_speed;
  s.protocols = config.protocols.empty() ? std::string("https") : config.protocols;
  s.redirect_protocols = config.redirect_protocols.empty() ? s.protocols : config.redirect_protocols;
  s.curl_follows = config.redirects.mode == RedirectPolicy::Mode::follow;
  s.max_hops = config.redirects.max_hops;
  s.decompress = config.decompress;
  s.ca_file = config.ca_file;
  if (!s.ca_file && transport && !transport->ca_file.empty()) s.ca_file = transport->ca_file;

  std::vector<std::string> resolve = config.resolve;
  if (transport) resolve.insert(resolve.end(), transport->resolve.begin(), transport->resolve.end());
  for (const auto& entry : resolve) {
    if (!s.resolve.append(entry)) return std::unexpected(std::string("out of memory building the resolve list"));
    const auto host = resolve_host(entry);
    if (host.empty()) continue;
    if (!s.no_proxy.empty()) s.no_proxy += ',';
    s.no_proxy += host;
  }

  if (config.total_timeout.count() > 0) impl->total_timeout = config.total_timeout;
  if (transport && transport->timeout_override) {
    impl->timeout_override = transport->timeout_override;
    if (!s.connect_timeout || *s.connect_timeout > *transport->timeout_override) {
      s.connect_timeout = transport->timeout_override;
    }
  }

  // Try the settings libcurl could refuse now rather than on the first request.
  CurlEasy probe(curl_easy_init());
  if (!probe) return std::unexpected(std::string("curl_easy_init failed"));
  for (const std::string* list : {&s.protocols, &s.redirect_protocols}) {
    if (CURLcode rc = curl_easy_setopt(probe.get(), CURLOPT_PROTOCOLS_STR, list->c_str()); rc != CURLE_OK) {
      return std::unexpected(fmt::format("protocols \"{}\": {}", *list, curl_easy_strerror(rc)));
    }
  }

  impl->share = std::move(*share);
  s.share = impl->share->get();
  impl->config = std::move(config);
  impl->pool.release(std::move(probe));
  return std::make_shared<HttpClient>(std::move(impl));
}

}  // namespace orvex::http
