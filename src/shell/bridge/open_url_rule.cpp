#include "shell/bridge/open_url_rule.hpp"

#include <fmt/format.h>

#include "shell/bridge/web_hosts.hpp"

namespace orvex::shell {

namespace {

// Host names are matched literally: every dot is escaped.
std::string literal(std::string_view host) {
  std::string out;
  for (char c : host) {
    if (c == '.') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string open_url_pattern() {
  constexpr std::string_view label = "[a-z0-9-]+\\.";
  const std::string hosts = fmt::format(
      "{}|(?:{})?{}|(?:{})?{}|{}|{}|{}|{}|(?:{})*{}", literal(hosts::origin_host(hosts::kBackendOrigin)), label,
      literal(hosts::kMakerDomain), label, literal(hosts::kGameNetworkDomain), literal(hosts::kDiscordInviteHost),
      literal(hosts::kDiscordWebHost), literal(hosts::kMicrosoftOrgLoginHost),
      literal(hosts::kMicrosoftAccountLoginHost), label, literal(hosts::kXboxLiveDomain));
  return fmt::format(
      "^(?:mailto:\\S+"
      "|http://(?:localhost|127\\.0\\.0\\.1|\\[::1\\]):3001(?:/\\S*)?"
      "|https://(?:{})(?:/\\S*)?)$",
      hosts);
}

std::expected<OpenUrlRule, std::string> OpenUrlRule::compile(const std::string& pattern) {
  try {
    return OpenUrlRule(pattern, std::regex(pattern, std::regex::ECMAScript | std::regex::optimize));
  } catch (const std::regex_error& error) {
    return std::unexpected(fmt::format("invalid open-URL pattern: {}", error.what()));
  }
}

bool OpenUrlRule::allows(std::string_view url) const {
  return std::regex_match(url.begin(), url.end(), regex_);
}

}  // namespace orvex::shell
