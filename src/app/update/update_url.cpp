/*
 * Decides whether a download address is acceptable, how far redirects may lead, and what name the
 * downloaded file gets. The host allow-list itself lives in the trust code; `check_update_url`
 * applies it to the first address and `update_redirect_policy` to each later hop, so both rest on
 * the same test. Naming is a separate path: `download_file_name` cuts the raw URL,
 * `percent_decode` turns escapes into characters, and `update_file_name` judges the result. That
 * order matters, because an escape can produce a separator that the raw text did not show.
 */
#include "app/update/update_url.hpp"

#include <fmt/format.h>

#include <charconv>

#include "base/text/ascii.hpp"
#include "base/text/unicode_trim.hpp"
#include "base/text/utf8.hpp"
#include "net/trust/allowed_hosts.hpp"
#include "net/trust/curl_host_match.hpp"
#include "net/trust/url_parser.hpp"

namespace orvex::update {

namespace {

constexpr std::string_view kOffHosts = "redirection de mise à jour hors des domaines autorisés";
constexpr std::string_view kTooManyRedirects = "trop de redirections pendant la mise à jour";
constexpr unsigned kMaxUpdateRedirects = 5;

// Two bytes are enough because `percent_decode` passes at most 0xFF: 0xE9 becomes C3 A9.
void append_code_point(std::string& out, unsigned value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

// One UTF-8 character's length at `pos` (1 for a byte that starts none).
std::size_t char_length(std::string_view text, std::size_t pos) {
  auto scalar = text::decode_utf8_scalar(text, pos);
  return scalar ? scalar->length : 1;
}

bool refused_character(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\' || c == ':'; }

}  // namespace

bool is_trusted_update_host(std::string_view url) { return trust::is_trusted_launcher_url(url); }

http::RedirectPolicy update_redirect_policy() {
  return http::RedirectPolicy::checked(kMaxUpdateRedirects, [](std::string_view url, unsigned) -> std::expected<void, std::string> {
    // A target holding user information is no trusted host's: it would reach it with credentials.
    if (is_trusted_update_host(url) && !trust::carries_user_info(url)) return {};
    return std::unexpected(std::string(kOffHosts));
  });
}

std::string update_transport_text(const http::HttpError& error) {
  if (error.kind == http::HttpErrorKind::too_many_redirects) return std::string(kTooManyRedirects);
  return error.message;
}

// The scheme is tested before the host, so an http address on an allowed host is still refused.
// The host, when there is one, only selects the wording of the last refusal.
std::expected<void, std::string> check_update_url(std::string_view url) {
  auto parsed = trust::parse_url(url);
  if (!parsed) return std::unexpected(fmt::format("URL de mise à jour invalide: {}", parsed.error()));
  if (parsed->scheme != "https") {
    return std::unexpected("Mise à jour refusée : l'URL de téléchargement doit être HTTPS.");
  }
  if (is_trusted_update_host(url)) return {};
  if (parsed->host) {
    return std::unexpected(fmt::format("Mise à jour refusée : domaine de téléchargement non autorisé ({}).", *parsed->host));
  }
  return std::unexpected("Mise à jour refusée : URL de téléchargement sans domaine.");
}

// Text moves through by whole characters, so a multi-byte one is never split. A failed escape is
// copied with the characters it took, which are not read again: "%%41" takes "%4", fails, and ends
// unchanged as "%%41".
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '+') {
      out += ' ';
      ++pos;
      continue;
    }
    if (c != '%') {
      const std::size_t length = char_length(text, pos);
      out.append(text.substr(pos, length));
      pos += length;
      continue;
    }
    // The next two characters, whatever they are.
    std::size_t end = pos + 1;
    std::size_t taken = 0;
    while (taken < 2 && end < text.size()) {
      end += char_length(text, end);
      ++taken;
    }
    const std::string_view pair = text.substr(pos + 1, end - pos - 1);
    int value = -1;
    // Two characters in two bytes means both are single-byte; a cut-off escape such as "%4" at the
    // end, or one holding an accented letter, stays as text.
    if (taken == 2 && pair.size() == 2) {
      const int high = text::hex_value(pair[0]);
      const int low = text::hex_value(pair[1]);
      if (high >= 0 && low >= 0) value = high * 16 + low;
      if (pair[0] == '+' && low >= 0) value = low;  // a sign before one digit still reads as a byte
    }
    if (value >= 0) {
      append_code_point(out, static_cast<unsigned>(value));
    } else {
      out.append(text.substr(pos, end - pos));
    }
    pos = end;
  }
  return out;
}

// Cutting at the last separator of decoded text drops any folder part an escape brought in:
// "../a.bin" gives "a.bin".
std::string update_file_name(std::string_view decoded) {
  const auto cut = decoded.find_last_of("/\\");
  const std::string_view name =
      text::trim_unicode_whitespace(cut == std::string_view::npos ? decoded : decoded.substr(cut + 1));
  if (name.empty() || name == "." || name == "..") return std::string(kFallbackUpdateFileName);
  for (std::size_t pos = 0; pos < name.size();) {
    auto scalar = text::decode_utf8_scalar(name, pos);
    // One bad character or undecodable byte replaces the whole name; nothing is stripped out of
    // it.
    if (!scalar || refused_character(scalar->code_point)) return std::string(kFallbackUpdateFileName);
    pos += scalar->length;
  }
  return std::string(name);
}

std::string download_file_name(std::string_view url) {
  // The query goes first, otherwise a "/" inside it would be taken for the last one: "/a.bin?x=/b"
  // must give "a.bin". A path ending in "/" leaves nothing and gets the fallback.
  const std::string_view path = url.substr(0, url.find_first_of("?#"));
  const auto slash = path.rfind('/');
  return update_file_name(percent_decode(slash == std::string_view::npos ? path : path.substr(slash + 1)));
}

}  // namespace orvex::update
