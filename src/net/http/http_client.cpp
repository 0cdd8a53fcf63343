#include "net/http/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "base/error/try.hpp"
#include "base/text/decimal.hpp"
#include "net/http/curl_share.hpp"
#include "net/http/curl_transfer.hpp"
#include "net/http/easy_pool.hpp"
#include "net/http/redirect_rule.hpp"
#include "net/http/test_settings.hpp"
#include "net/trust/curl_host_match.hpp"

namespace orvex::http {

namespace {

using std::chrono::milliseconds;

// The host of a CURLOPT_RESOLVE entry ("[+-]host:port:address").
std::string_view resolve_host(std::string_view entry) {
  if (!entry.empty() && (entry.front() == '+' || entry.front() == '-')) entry.remove_prefix(1);
  return entry.substr(0, entry.find(':'));
}

HttpError refused(HttpErrorKind kind, std::string message) { return HttpError{kind, std::move(message)}; }

HttpError body_too_large(std::uint64_t ceiling) {
  return refused(HttpErrorKind::too_large, fmt::format("reply body over {} bytes", ceiling));
}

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

// Whether a redirect may be taken: admitted by the policy's check, free of user information,
// within the hop limit and admitted by the request's guard.
std::optional<HttpError> redirect_refusal(const RedirectPolicy& policy, const UrlGuard& guard, unsigned hops_taken,
                                          const std::string& target) {
  // Such a target is never named: it holds credentials.
  const bool credentials = trust::carries_user_info(target);
  const auto generic = [&] {
    return credentials ? std::string("redirect to a URL holding user information refused")
                       : fmt::format("redirect to {} refused", target);
  };
  if (policy.check_hop) {
    // The chain has requested the first URL and every hop taken so far.
    if (auto verdict = policy.check_hop(target, hops_taken + 1); !verdict) {
      return refused(HttpErrorKind::redirect_refused, verdict.error().empty() ? generic() : std::move(verdict.error()));
    }
  }
  if (credentials) return refused(HttpErrorKind::redirect_refused, generic());
  if (hops_taken >= policy.max_hops) {
    return refused(HttpErrorKind::too_many_redirects, fmt::format("Maximum ({}) redirects followed", policy.max_hops));
  }
  return guard_refusal(guard, target, HttpErrorKind::redirect_refused);
}

// What is left of the total time-out for the next hop; an error once it is spent.
std::expected<std::optional<milliseconds>, HttpError> time_left(std::chrono::steady_clock::time_point started,
                                                               std::optional<milliseconds> total) {
  if (!total) return std::nullopt;
  auto spent = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
  if (spent >= *total) {
    return std::unexpected(
        refused(HttpErrorKind::timeout, fmt::format("Operation timed out after {} milliseconds", spent.count())));
  }
  return *total - spent;
}

}  // namespace

struct HttpClient::Impl {
  HttpClientConfig config;
  std::optional<milliseconds> total_timeout;
  std::optional<milliseconds> timeout_override;
  std::unique_ptr<CurlShare> share;
  TransportSettings settings;
  // Declared last so its handles are cleaned up before the share they point at.
  mutable EasyPool pool;

  explicit Impl(std::size_t max_idle_handles) : pool(max_idle_handles) {}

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
  return run(request, handler, std::nullopt);
}

std::expected<HttpResponseHead, HttpError> HttpClient::run(const HttpRequest& request, const StreamHandler& handler,
                                                            std::optional<std::uint64_t> max_body) const {
  const auto started = std::chrono::steady_clock::now();
  const std::optional<milliseconds> total = impl_->total_for(request);
  const RedirectPolicy& policy = request.redirects ? *request.redirects : impl_->config.redirects;
  const bool follows = policy.mode == RedirectPolicy::Mode::follow;
  if (auto refusal = guard_refusal(request.guard, request.url, HttpErrorKind::url_refused)) {
    return std::unexpected(std::move(*refusal));
  }

  EasyPool::Lease easy(impl_->pool);
  if (!easy.valid()) return std::unexpected(refused(HttpErrorKind::other, "curl_easy_init failed"));

  HopRequest current{request.method, request.url, request.headers, request.body};
  for (unsigned hop = 0;; ++hop) {
    if (request.stop.stop_requested()) {
      return std::unexpected(refused(HttpErrorKind::aborted, "transfer stopped"));
    }
    const auto left = ORVEX_TRY(time_left(started, total));
    const Hop step{current.method, current.url, &current.headers, current.body, request.range, left, hop > 0, follows,
                   request.stop, max_body};
    auto outcome = ORVEX_TRY(perform_hop(easy.handle(), impl_->settings, step, handler));
    if (!outcome.redirect_to) return std::move(outcome.head);

    // A redirect we follow ourselves, hop by hop.
    std::string target = std::move(*outcome.redirect_to);
    if (auto refusal = redirect_refusal(policy, request.guard, hop, target)) {
      return std::unexpected(std::move(*refusal));
    }
    current = redirected_request(outcome.head.status, std::move(current), std::move(target));
  }
}

std::expected<HttpResponse, HttpError> HttpClient::request(const HttpRequest& request,
                                                          const HeadCheck& check_head) const {
  const std::uint64_t ceiling = impl_->config.max_body_bytes;
  const auto room = static_cast<std::size_t>(ceiling);
  HttpResponse response;
  bool over = false;
  StreamHandler collect{
      .on_head =
          [&](const HttpResponseHead& head) {
            if (check_head && !check_head(head)) return false;
            if (request.method == "HEAD") return true;
            // Grown piece by piece, a body would be copied over and over, and every copy it left
            // behind would stay resident: take the announced size at once (libcurl has refused one
            // past the ceiling; a decoded body has none), else the ceiling, and never grow. Room
            // reserved and never written costs address space, not memory.
            std::optional<std::uint64_t> announced;
            if (auto length = head.headers.get("Content-Length"); length && !impl_->config.decompress) {
              announced = text::parse_decimal(*length);
            }
            response.body.reserve(static_cast<std::size_t>(std::min(announced.value_or(ceiling), ceiling)));
            return true;
          },
      .on_chunk =
          [&](std::string_view chunk) {
            if (chunk.size() > room - response.body.size()) {
              over = true;
              return false;
            }
            response.body.append(chunk);
            return true;
          },
  };
  auto head = run(request, collect, ceiling);
  if (over || (!head && head.error().kind == HttpErrorKind::too_large)) {
    return std::unexpected(body_too_large(ceiling));
  }
  if (!head) return std::unexpected(std::move(head.error()));
  // A short body does not keep the ceiling's room.
  if (response.body.capacity() / 2 > response.body.size()) response.body.shrink_to_fit();
  response.status = head->status;
  response.headers = std::move(head->headers);
  response.effective_url = std::move(head->effective_url);
  return response;
}

std::expected<std::shared_ptr<HttpClient>, std::string> make_http_client(HttpClientConfig config,
                                                                         TestSettingsRef test) {
  ORVEX_TRY(ensure_curl_global());
  auto share = ORVEX_TRY(CurlShare::create());

  auto impl = std::make_unique<HttpClient::Impl>(config.max_idle_handles);
  TransportSettings& s = impl->settings;

  s.user_agent = config.user_agent;
  s.connect_timeout = config.connect_timeout;
  s.low_speed = config.low_speed;
  s.protocols = config.protocols.empty() ? std::string("https") : config.protocols;
  s.redirect_protocols = config.redirect_protocols.empty() ? s.protocols : config.redirect_protocols;
  s.decompress = config.decompress;
  if (config.total_timeout.count() > 0) impl->total_timeout = config.total_timeout;

  if (test) {
    s.ca_file = test->ca_file;
    for (const auto& entry : test->resolve) {
      if (!s.resolve.append(entry)) return std::unexpected(std::string("out of memory building the resolve list"));
      const auto host = resolve_host(entry);
      if (host.empty()) continue;
      if (!s.no_proxy.empty()) s.no_proxy += ',';
      s.no_proxy += host;
    }
    if (test->low_speed_override && s.low_speed) s.low_speed = test->low_speed_override;
    if (test->timeout_override) {
      impl->timeout_override = test->timeout_override;
      if (!s.connect_timeout || *s.connect_timeout > *test->timeout_override) {
        s.connect_timeout = test->timeout_override;
      }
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

  impl->share = std::move(share);
  s.share = impl->share->get();
  impl->config = std::move(config);
  impl->pool.release(PooledEasy{std::move(probe)});
  return std::make_shared<HttpClient>(std::move(impl));
}

}  // namespace orvex::http
