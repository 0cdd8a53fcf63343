/*
 * Hosts are sorted by shape and caller: bracketed text goes to the IPv6 reader, a non-special host
 * to the byte-wise opaque encoder, and the rest through percent-decoding, a UTF-8 check, ASCII
 * mapping, a forbidden-byte check and the IPv4 test, in that order. Each step works on the output
 * of the one before, so delimiters or digits that appear only after decoding are still caught. The
 * first failure ends the parse, and no shared state is kept.
 */
#include "net/trust/host_parser.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include <fmt/format.h>
#include <idn2.h>

#include "base/error/failure.hpp"
#include "base/error/try.hpp"
#include "base/text/ascii.hpp"
#include "base/text/utf8.hpp"
#include "net/trust/ip_address.hpp"

namespace orvex::trust {
namespace {

bool is_forbidden_host_byte(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Covers "%" too, because this runs after decoding: "a%2541" becomes "a%41" and is refused rather
// than decoded a second time.
bool is_forbidden_domain_byte(unsigned char c) {
  return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

using text::is_ascii;

bool has_punycode_label(std::string_view s) {
  std::size_t start = 0;
  // The clamp to s.size() lets the last label, which has no dot after it, be checked too; start
  // then becomes size + 1 and ends the loop.
  while (start <= s.size()) {
    const std::size_t dot = std::min(s.find('.', start), s.size());
    const std::string_view label = s.substr(start, dot - start);
    if (label.size() >= 4 && text::ascii_lower(label[0]) == 'x' && text::ascii_lower(label[1]) == 'n' && label[2] == '-' &&
        label[3] == '-') {
      return true;
    }
    start = dot + 1;
  }
  return false;
}

struct Idn2Free {
  void operator()(char* p) const { idn2_free(p); }
};

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // A plain ASCII name without punycode labels maps to its lower-case form; only the rest needs IDNA.
  if (is_ascii(domain) && !has_punycode_label(domain)) {
    return text::ascii_lower(domain);
  }
  // libidn2 takes a C string, so an embedded NUL would have it convert just the part before it.
  if (domain.find('\0') != std::string::npos) return std::nullopt;
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(domain.c_str(), &raw, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  // Owned before rc is looked at, so a buffer is released on the failure path as well.
  std::unique_ptr<char, Idn2Free> owned(raw);
  if (rc != IDN2_OK || owned == nullptr) return std::nullopt;
  return text::ascii_lower(owned.get());
}

using error::failure;

std::expected<std::string, std::string> parse_opaque_host(std::string_view input) {
  std::string out;
  for (const char ch : input) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_forbidden_host_byte(c)) return failure("host-invalid-code-point");
    // "%" itself passes through unchanged, so existing escapes are not encoded twice; the bytes C3
    // A9 become "%C3%A9".
    if (c < 0x20 || c > 0x7E) fmt::format_to(std::back_inserter(out), "%{:02X}", c);
    else out += ch;
  }
  return out;
}

}  // namespace

std::expected<std::string, std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return failure("IPv6-unclosed");
    const auto v6 = ORVEX_TRY(parse_ipv6(input.substr(1, input.size() - 2)));
    return "[" + serialize_ipv6(v6) + "]";
  }
  if (!special) return parse_opaque_host(input);
  if (input.empty()) return failure("host-missing");

  const std::string domain = text::percent_decode(input);
  // A host that is no strict UTF-8 is refused: the replacement character it would decode to is
  // refused by IDNA anyway.
  if (!text::is_valid_utf8(domain)) return failure("domain-to-ASCII");
  auto ascii = domain_to_ascii(domain);
  if (!ascii || ascii->empty()) return failure("domain-to-ASCII");
  // Checked on the mapped name, since decoding can bring delimiters in: "a%2Fb" is "a/b" by now.
  for (const char c : *ascii) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return failure("domain-invalid-code-point");
  }
  if (ends_in_a_number(*ascii)) {
    const auto v4 = ORVEX_TRY(parse_ipv4(*ascii));
    return serialize_ipv4(v4);
  }
  return std::move(*ascii);
}

}  // namespace orvex::trust
