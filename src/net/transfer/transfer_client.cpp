#include "net/transfer/transfer_client.hpp"

#include <fmt/format.h>

#include "net/http/url_guard.hpp"
#include "net/trust/allowed_hosts.hpp"
#include "net/trust/curl_host_match.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::transfer {

namespace {

// The chain's own limit is the policy's; the client's count only stops a runaway loop past it.
constexpr unsigned kClientHopCeiling = 16;
constexpr unsigned kMaxUrlsBeforeRefusal = 6;

}  // namespace

std::expected<void, std::string> transfer_redirect_policy(unsigned urls_requested, std::string_view target) {
  if (urls_requested >= kMaxUrlsBeforeRefusal) return std::unexpected(std::string(kTooManyRedirects));
  if (!trust::is_trusted_launcher_url(target) || trust::carries_user_info(target)) {
    return std::unexpected(std::string(kRedirectOffList));
  }
  return {};
}

http::HttpClientConfig transfer_client_config() {
  http::HttpClientConfig config;
  config.user_agent = fmt::format("{}/{}", build::product_name, build::version);
  config.total_timeout = std::chrono::seconds(300);
  config.low_speed = http::kStalledDownload;
  config.redirects = http::RedirectPolicy::checked(
      kClientHopCeiling, [](std::string_view url, unsigned urls_requested) {
        return transfer_redirect_policy(urls_requested, url);
      });
  // A plain-http hop is refused by the hop check, in its own words, before curl would try it.
  config.protocols = "https";
  config.redirect_protocols = "https";
  config.max_idle_handles = 20;
  config.max_body_bytes = http::max_body_bytes_of(http::Client::transfer);
  return config;
}

std::expected<std::shared_ptr<http::HttpClient>, std::string> build_transfer_client(
    http::TestSettingsRef test) {
  return http::make_http_client(transfer_client_config(), std::move(test));
}

http::UrlGuard transfer_guard() { return http::guard_for_hosts(build::trusted_launcher_hosts); }

}  // namespace orvex::transfer
