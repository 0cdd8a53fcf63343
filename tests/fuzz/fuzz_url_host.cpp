// The URL host parser on arbitrary text: it must answer or refuse, never crash, and what it
// answers must be stable: a serialised host parses back to itself, and addresses survive a round
// trip through their text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/trust/host_parser.hpp"
#include "net/trust/ip_address.hpp"
#include "net/trust/url_parser.hpp"

namespace trust = orvex::trust;

namespace {

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

void check_addresses(std::string_view text) {
  if (const auto v4 = trust::parse_ipv4(text)) {
    if (trust::parse_ipv4(trust::serialize_ipv4(*v4)) != v4) std::abort();
  }
  if (const auto v6 = trust::parse_ipv6(text)) {
    const std::string written = trust::serialize_ipv6(*v6);
    if (trust::parse_ipv6(written) != v6) std::abort();
    if (written.find(":::") != std::string::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_addresses(text);

  const auto url = trust::parse_url(text);
  if (!url || !url->host) return 0;
  const std::string& host = *url->host;
  if (!is_special(url->scheme)) return 0;

  // A special host is lower-case ASCII, never empty, with no character that could end it early.
  if (host.empty()) std::abort();
  for (const char c : host) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x21 || b > 0x7E || (c >= 'A' && c <= 'Z')) std::abort();
    if (c == '/' || c == '\\' || c == '?' || c == '#' || c == '@' || c == '%') std::abort();
  }
  const auto again = trust::parse_host(host, true);
  if (!again || *again != host) std::abort();
  const auto reparsed = trust::parse_url(url->scheme + "://" + host + "/");
  if (!reparsed || reparsed->host != url->host || reparsed->port) std::abort();
  return 0;
}
