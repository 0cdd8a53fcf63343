/*
 * Turns a host list into a callable that yields the host of an admitted URL, or a refusal text.
 */
#include "net/http/url_guard.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "net/trust/allowed_hosts.hpp"

namespace orvex::http {

UrlGuard guard_for_hosts(std::span<const std::string_view> hosts) {
  // Copies the views, not their characters, so the host names must outlive the guard.
  return [list = std::vector<std::string_view>(hosts.begin(), hosts.end())](
             std::string_view url) -> std::expected<std::string, std::string> {
    if (auto host = trust::allowed_https_host(url, list)) return std::move(*host);
    return std::unexpected(fmt::format("URL refused (untrusted host): {}", url));
  };
}

}  // namespace orvex::http
