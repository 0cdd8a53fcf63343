#include "net/trust/url_parser.hpp"

#include <array>
#include <utility>

#include "base/error/failure.hpp"
#include "base/error/try.hpp"
#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"
#include "net/trust/host_parser.hpp"

namespace orvex::trust {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* special_scheme(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

using text::is_ascii_alnum;
using text::is_ascii_letter;

// Leading and trailing C0 controls and spaces go; tabs and line breaks go wherever they are.
std::string preprocess(std::string_view in) {
  auto strip = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!in.empty() && strip(in.front())) in.remove_prefix(1);
  while (!in.empty() && strip(in.back())) in.remove_suffix(1);
  std::string out;
  out.reserve(in.size());
  for (const char c : in) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

using error::failure;

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_letter(s[0]) && (s[1] == ':' || s[1] == '|');
}

std::size_t authority_end(std::string_view s, std::size_t from, bool special) {
  for (std::size_t i = from; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '/' || c == '?' || c == '#' || (special && c == '\\')) return i;
  }
  return s.size();
}

// A parsed URL and where its authority ends in the preprocessed text (npos: it has none).
struct Parsed {
  ParsedUrl url;
  std::size_t authority_end = std::string_view::npos;
};

// "file:" URLs: a host only after two slashes, "localhost" meaning none, a drive letter being path.
std::expected<Parsed, std::string> parse_file(std::string_view s, std::size_t p) {
  ParsedUrl url{"file", std::string(), std::nullopt};
  auto slash = [&](std::size_t i) { return i < s.size() && (s[i] == '/' || s[i] == '\\'); };
  if (!slash(p) || !slash(p + 1)) return Parsed{std::move(url)};
  p += 2;
  std::size_t end = p;
  while (end < s.size() && s[end] != '/' && s[end] != '\\' && s[end] != '?' && s[end] != '#') ++end;
  const std::string_view buffer = s.substr(p, end - p);
  if (is_windows_drive_letter(buffer)) return Parsed{std::move(url)};
  if (buffer.empty()) return Parsed{std::move(url), end};
  auto host = ORVEX_TRY(parse_host(buffer, true));
  if (host == "localhost") host.clear();
  url.host = std::move(host);
  return Parsed{std::move(url), end};
}

std::expected<Parsed, std::string> parse(const std::string& s) {
  if (s.empty() || !is_ascii_letter(s[0])) return failure("missing-scheme-non-relative-URL");

  std::size_t p = 0;
  std::string scheme;
  while (p < s.size() && (is_ascii_alnum(s[p]) || s[p] == '+' || s[p] == '-' || s[p] == '.')) {
    scheme += text::ascii_lower(s[p]);
    ++p;
  }
  // Without a base, a text whose scheme does not end in ":" is no URL at all.
  if (p == s.size() || s[p] != ':') return failure("missing-scheme-non-relative-URL");
  ++p;

  if (scheme == "file") return parse_file(s, p);

  const SpecialScheme* special = special_scheme(scheme);
  if (special != nullptr) {
    // Any run of "/" and "\" before the authority, none at all included ("https:host").
    while (p < s.size() && (s[p] == '/' || s[p] == '\\')) ++p;
  } else if (s.compare(p, 2, "//") == 0) {
    p += 2;
  } else {
    return Parsed{ParsedUrl{std::move(scheme), std::nullopt, std::nullopt}};
  }

  const std::size_t end = authority_end(s, p, special != nullptr);
  const std::string_view authority = std::string_view(s).substr(p, end - p);
  // User information runs up to the last "@"; the host follows it.
  const std::size_t at = authority.rfind('@');
  const std::string_view host_port = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (at != std::string_view::npos && host_port.empty()) return failure("host-missing");

  bool in_brackets = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < host_port.size(); ++i) {
    const char c = host_port[i];
    if (c == ':' && !in_brackets) {
      colon = i;
      break;
    }
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
  }
  const std::string_view host_text = host_port.substr(0, colon);
  if (colon != std::string_view::npos && host_text.empty()) return failure("host-missing");
  if (special != nullptr && host_text.empty()) return failure("host-missing");

  auto host = ORVEX_TRY(parse_host(host_text, special != nullptr));

  std::optional<std::uint16_t> port;
  if (colon != std::string_view::npos) {
    const std::string_view digits = host_port.substr(colon + 1);
    if (!digits.empty()) {
      // Read up to the first byte that is no digit: a value past 65535 before it is out of range,
      // anything after it makes the port invalid.
      std::string_view rest = digits;
      const auto value = text::read_decimal(rest, 65535);
      if (!value && value.error() == text::DecimalFault::overflow) return failure("port-out-of-range");
      if (!value || !rest.empty()) return failure("port-invalid");
      if (!(special != nullptr && special->default_port == *value)) port = static_cast<std::uint16_t>(*value);
    }
  }
  return Parsed{ParsedUrl{std::move(scheme), std::move(host), port, at != std::string_view::npos}, end};
}

}  // namespace

std::expected<ParsedUrl, std::string> parse_url(std::string_view input) {
  auto parsed = ORVEX_TRY(parse(preprocess(input)));
  return std::move(parsed.url);
}

std::optional<UrlOrigin> url_origin(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || !parsed->host || parsed->scheme == "file" || special_scheme(parsed->scheme) == nullptr) {
    return std::nullopt;
  }
  return UrlOrigin{std::move(parsed->scheme), std::move(*parsed->host), parsed->port};
}

std::string origin_text(std::string_view url) {
  const std::string s = preprocess(url);
  if (auto parsed = parse(s); parsed && parsed->authority_end != std::string_view::npos) {
    return s.substr(0, parsed->authority_end);
  }
  while (url.ends_with('/')) url.remove_suffix(1);
  return std::string(url);
}

}  // namespace orvex::trust
