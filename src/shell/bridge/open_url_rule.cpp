#include "shell/bridge/open_url_rule.hpp"

#include <fmt/format.h>
#include <re2/re2.h>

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
  // No white space: the ASCII blanks, vertical tab included, spelt out (RE2's \s leaves \v out).
  constexpr std::string_view visible = "[^\\t\\n\\v\\f\\r ]";
  const std::string hosts = fmt::format(
      "{}|(?:{})?{}|(?:{})?{}|{}|{}|{}|{}|(?:{})*{}", literal(hosts::origin_host(hosts::kBackendOrigin)), label,
      literal(hosts::kMakerDomain), label, literal(hosts::kGameNetworkDomain), literal(hosts::kDiscordInviteHost),
      literal(hosts::kDiscordWebHost), literal(hosts::kMicrosoftOrgLoginHost),
      literal(hosts::kMicrosoftAccountLoginHost), label, literal(hosts::kXboxLiveDomain));
  return fmt::format(
      "^(?:mailto:{0}+"
      "|http://(?:localhost|127\\.0\\.0\\.1|\\[::1\\]):3001(?:/{0}*)?"
      "|https://(?:{1})(?:/{0}*)?)$",
      visible, hosts);
}

std::expected<OpenUrlRule, std::string> OpenUrlRule::compile(const std::string& pattern) {
  RE2::Options options;
  // Byte for byte: a URL that is not UTF-8 is matched, and refused, like any other text.
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_log_errors(false);
  auto regex = std::make_shared<const RE2>(pattern, options);
  if (!regex->ok()) return std::unexpected(fmt::format("invalid open-URL pattern: {}", regex->error()));
  return OpenUrlRule(pattern, std::move(regex));
}

bool OpenUrlRule::allows(std::string_view url) const {
  if (url.size() > kMaxOpenUrlBytes) return false;
  return RE2::FullMatch(re2::StringPiece(url.data(), url.size()), *regex_);
}

}  // namespace orvex::shell
