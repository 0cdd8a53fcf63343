/*
 * Decides whether a URL may be fetched by parsing it, taking the host of an https URL and
 * comparing that host with lists of names. Text that does not parse, has another scheme or lacks a
 * host yields no host, and so is refused by every check here.
 */
#include "net/trust/allowed_hosts.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/text/ascii.hpp"
#include "orvex/build_settings.hpp"
#include "net/trust/url_parser.hpp"

namespace orvex::trust {
namespace {

// The host of an absolute https URL; none for any other text.
std::optional<std::string> https_host(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || parsed->scheme != "https" || !parsed->host || parsed->host->empty()) return std::nullopt;
  return std::move(parsed->host);
}

bool listed(std::string_view host, std::span<const std::string_view> hosts) {
  // Whole names are compared, so "cdn.example.org" does not match an entry "example.org"; an empty
  // list admits nothing.
  return std::any_of(hosts.begin(), hosts.end(), [&](std::string_view entry) { return text::equals_ascii_ignore_case(host, entry); });
}

}  // namespace

std::optional<std::string> allowed_https_host(std::string_view url, std::span<const std::string_view> hosts) {
  auto host = https_host(url);
  if (!host || !listed(*host, hosts)) return std::nullopt;
  return text::ascii_lower(*host);
}

bool is_allowed_https_url(std::string_view url, std::span<const std::string_view> hosts) {
  return allowed_https_host(url, hosts).has_value();
}

bool is_trusted_launcher_url(std::string_view url) { return is_allowed_https_url(url, build::trusted_launcher_hosts); }

bool is_trusted_game_download_url(std::string_view url) {
  // Parsed once for the three lists; the test of host comes first because the lookups dereference
  // it.
  const auto host = https_host(url);
  return host && (listed(*host, build::trusted_launcher_hosts) || listed(*host, build::trusted_forge_hosts) ||
                  listed(*host, build::trusted_game_hosts));
}

}  // namespace orvex::trust
