#include "net/trust/url_parser.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/trust/ip_address.hpp"

namespace orvex::trust {
namespace {

struct Expect {
  std::string_view scheme;
  std::optional<std::string_view> host;
  std::optional<std::uint16_t> port = std::nullopt;
};

// A text that is no URL, with the URL standard's name for why.
struct Fails {
  std::string_view name;
};

struct UrlCase {
  std::string_view input;
  std::variant<Expect, Fails> expect;
};

void check(const std::vector<UrlCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input '" << c.input << "'");
    const auto got = parse_url(c.input);
    if (const auto* fails = std::get_if<Fails>(&c.expect)) {
      ASSERT_FALSE(got.has_value()) << "host " << got->host.value_or("(none)");
      EXPECT_EQ(got.error(), fails->name);
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error();
    const auto* expect = std::get_if<Expect>(&c.expect);
    EXPECT_EQ(got->scheme, expect->scheme);
    EXPECT_EQ(got->host, expect->host);
    EXPECT_EQ(got->port, expect->port);
  }
}

TEST(UrlParser, SchemeAuthorityAndPort) {
  check({
      {"https://example.com/path?q#f", Expect{"https", "example.com"}},
      {"HTTPS://EXAMPLE.COM", Expect{"https", "example.com"}},
      {" \x01https://example.com/ \n", Expect{"https", "example.com"}},
      {"ht\ttps://exa\nmple.co\rm", Expect{"https", "example.com"}},
      // A special scheme takes any run of slashes and backslashes, none included.
      {"https:example.com", Expect{"https", "example.com"}},
      {"https:/example.com", Expect{"https", "example.com"}},
      {"https:\\\\example.com", Expect{"https", "example.com"}},
      {"https:///\\example.com", Expect{"https", "example.com"}},
      {"https://example.com\\@evil.test/", Expect{"https", "example.com"}},
      // User information ends at the last "@".
      {"https://user:pa:ss@a@example.com:8080/", Expect{"https", "example.com", 8080}},
      {"https://evil.test#@example.com", Expect{"https", "evil.test"}},
      {"https://example.com?@evil.test", Expect{"https", "example.com"}},
      {"https://example.com:443@evil.test", Expect{"https", "evil.test"}},
      {"https://example.com:443/", Expect{"https", "example.com"}},
      {"https://example.com:00443", Expect{"https", "example.com"}},
      {"http://example.com:443", Expect{"http", "example.com", 443}},
      {"https://example.com:65535", Expect{"https", "example.com", 65535}},
      {"https://example.com:", Expect{"https", "example.com"}},
      {"https://example.com:65536", Fails{"port-out-of-range"}},
      {"https://example.com:12a", Fails{"port-invalid"}},
      {"https://example.com:1:2", Fails{"port-invalid"}},
      {"https://:443", Fails{"host-missing"}},
      {"https://user@", Fails{"host-missing"}},
      {"https://user@/x", Fails{"host-missing"}},
      {"https://", Fails{"host-missing"}},
      {"https:", Fails{"host-missing"}},
      {"", Fails{"missing-scheme-non-relative-URL"}},
      {"/relative/path", Fails{"missing-scheme-non-relative-URL"}},
      {"//example.com/", Fails{"missing-scheme-non-relative-URL"}},
      {"example.com/x", Fails{"missing-scheme-non-relative-URL"}},
      {"https//example.com", Fails{"missing-scheme-non-relative-URL"}},
      {"1https://example.com", Fails{"missing-scheme-non-relative-URL"}},
      // Other schemes: "\" is no separator, the host stays as written, "//" is needed for one.
      {"foo://example.com\\@evil.test/", Expect{"foo", "evil.test"}},
      {"foo://Host:99/x", Expect{"foo", "Host", 99}},
      {"foo://ex%41\xc3\xa9", Expect{"foo", "ex%41%C3%A9"}},
      {"foo://", Expect{"foo", ""}},
      {"foo:bar@example.com", Expect{"foo", std::nullopt}},
      {"mailto:x@example.com", Expect{"mailto", std::nullopt}},
      {"foo://a b/", Fails{"host-invalid-code-point"}},
      {"file:///C:/x", Expect{"file", ""}},
      {"file://localhost/etc", Expect{"file", ""}},
      {"file://Server/share", Expect{"file", "server"}},
      {"file://C|/x", Expect{"file", ""}},
      {"file:/x", Expect{"file", ""}},
      {"file://exa mple/", Fails{"domain-invalid-code-point"}},
  });
}

TEST(UrlParser, DomainsAreDecodedMappedAndChecked) {
  check({
      {"https://%63dn.Example.com", Expect{"https", "cdn.example.com"}},
      {"https://cdn%2Eexample.com", Expect{"https", "cdn.example.com"}},
      {"https://example.com.", Expect{"https", "example.com."}},
      {"https://caf\xc3\xa9.example", Expect{"https", "xn--caf-dma.example"}},
      {"https://CAF\xc3\x89.example", Expect{"https", "xn--caf-dma.example"}},
      {"https://XN--CAF-DMA.example", Expect{"https", "xn--caf-dma.example"}},
      // Full-width letters and the ideographic full stop map to plain ASCII.
      {"https://\xef\xbd\x85\xef\xbd\x98.com", Expect{"https", "ex.com"}},
      {"https://ex\xe3\x80\x82" "com", Expect{"https", "ex.com"}},
      {"https://ex%25ample.com", Fails{"domain-invalid-code-point"}},
      {"https://exa mple.com", Fails{"domain-invalid-code-point"}},
      {"https://exa%20mple.com", Fails{"domain-invalid-code-point"}},
      {"https://exa%00mple.com", Fails{"domain-invalid-code-point"}},
      {"https://ex<ample.com", Fails{"domain-invalid-code-point"}},
      {"https://ex^ample.com", Fails{"domain-invalid-code-point"}},
      {"https://ex|ample.com", Fails{"domain-invalid-code-point"}},
      {"https://ex%7Fample.com", Fails{"domain-invalid-code-point"}},
      {"https://ex\xffmple.com", Fails{"domain-to-ASCII"}},
      {"https://%C2%AD/", Fails{"domain-to-ASCII"}},  // maps to nothing
      {"https://xn--a.example", Fails{"domain-to-ASCII"}},
  });
}

TEST(UrlParser, AddressLiterals) {
  check({
      {"https://0x7f.1/", Expect{"https", "127.0.0.1"}},
      {"https://2130706433", Expect{"https", "127.0.0.1"}},
      {"https://0177.0.0.01", Expect{"https", "127.0.0.1"}},
      {"https://1.2.65535", Expect{"https", "1.2.255.255"}},
      {"https://1.2.3.4.", Expect{"https", "1.2.3.4"}},
      {"https://0x", Expect{"https", "0.0.0.0"}},
      {"https://1.2.3.4.5", Fails{"IPv4-too-many-parts"}},
      {"https://256.1.1.1", Fails{"IPv4-out-of-range-part"}},
      {"https://1.2.3.256", Fails{"IPv4-out-of-range-part"}},
      {"https://4294967296", Fails{"IPv4-out-of-range-part"}},
      {"https://1..2", Fails{"IPv4-non-numeric-part"}},
      {"https://foo.09", Fails{"IPv4-non-numeric-part"}},
      {"https://example.0x", Fails{"IPv4-non-numeric-part"}},
      {"https://example.1", Fails{"IPv4-non-numeric-part"}},
      {"https://1.example", Expect{"https", "1.example"}},
      {"https://[::1]", Expect{"https", "[::1]"}},
      {"https://[0:0:0:0:0:0:0:1]:8080", Expect{"https", "[::1]", 8080}},
      {"https://[2001:DB8:0:0:1:0:0:1]", Expect{"https", "[2001:db8::1:0:0:1]"}},
      {"https://[1:0::]", Expect{"https", "[1::]"}},
      {"https://[1:2:3:4:5:6:7:8]", Expect{"https", "[1:2:3:4:5:6:7:8]"}},
      {"https://[1:0:3:4:5:6:7:8]", Expect{"https", "[1:0:3:4:5:6:7:8]"}},
      {"https://[::ffff:192.168.0.1]", Expect{"https", "[::ffff:c0a8:1]"}},
      {"foo://[::1]:7", Expect{"foo", "[::1]", 7}},
      {"https://[1:2:3:4:5:6:7:8:9]", Fails{"IPv6-too-many-pieces"}},
      {"https://[::1", Fails{"IPv6-unclosed"}},
      {"https://[::1]x", Fails{"IPv6-unclosed"}},
      {"https://[1::2::3]", Fails{"IPv6-multiple-compression"}},
      {"https://[::1.2.3]", Fails{"IPv4-in-IPv6-too-few-parts"}},
      {"https://[::01.2.3.4]", Fails{"IPv4-in-IPv6-invalid-code-point"}},
      {"https://[1:]", Fails{"IPv6-invalid-code-point"}},
      {"https://[12345::]", Fails{"IPv6-invalid-code-point"}},
      {"https://[::1%25eth0]", Fails{"IPv6-invalid-code-point"}},
      {"https://[:1]", Fails{"IPv6-invalid-compression"}},
      {"https://[1:2]", Fails{"IPv6-too-few-pieces"}},
      {"https://[1:2:3:4:5:6:7:1.2.3.4]", Fails{"IPv4-in-IPv6-too-many-pieces"}},
      {"https://[::1.2.3.256]", Fails{"IPv4-in-IPv6-out-of-range-part"}},
      {"https://[::.1.2.3]", Fails{"IPv4-in-IPv6-invalid-code-point"}},
      {"https://[::1.2.3.4.5]", Fails{"IPv4-in-IPv6-invalid-code-point"}},
  });
}

TEST(UrlParser, EndsInANumber) {
  struct Case {
    std::string_view host;
    bool number;
  };
  const std::vector<Case> cases = {
      {"1.2.3.4", true}, {"example.09", true}, {"foo.0x", true}, {"foo.0x1F", true}, {"a.1.", true},
      {"example.com", false}, {"1.example", false}, {"0x1g", false}, {".", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ends_in_a_number(c.host), c.number) << c.host;
}

TEST(UrlOrigin, TextAsWritten) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://cdn.orvex.test:8443/packs/ulmar/", "https://cdn.orvex.test:8443"},
      {"https://cdn.orvex.test", "https://cdn.orvex.test"},
      {"https://cdn.orvex.test/", "https://cdn.orvex.test"},
      {"cdn.orvex.test/packs//", "cdn.orvex.test/packs"},
      {"a://b://c/d", "a://b:"},
      {"HTTPS://CDN.Orvex.test:443/p", "HTTPS://CDN.Orvex.test:443"},
      {"https://cdn.orvex.test?x=/y", "https://cdn.orvex.test"},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_text(url), origin) << url;
}

TEST(UrlOrigin, ComparedAsTheStandardDoes) {
  struct Case {
    std::string_view url;
    std::optional<UrlOrigin> origin;
  };
  const std::vector<Case> cases = {
      {"HTTPS://User:pw@CDN.Test:443/a", UrlOrigin{"https", "cdn.test", std::nullopt}},
      {"http://cdn.test:8080/", UrlOrigin{"http", "cdn.test", 8080}},
      {"wss://cdn.test/", UrlOrigin{"wss", "cdn.test", std::nullopt}},
      {"file:///etc/passwd", std::nullopt},
      {"file://host/x", std::nullopt},
      {"foo://cdn.test/", std::nullopt},
      {"/relative", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(url_origin(c.url), c.origin) << c.url;
}

}  // namespace
}  // namespace orvex::trust
