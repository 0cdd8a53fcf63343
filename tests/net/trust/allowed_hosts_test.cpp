#include "net/trust/allowed_hosts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "orvex/build_settings.hpp"
#include "net/trust/curl_host_match.hpp"
#include "net/trust/url_parser.hpp"

namespace orvex::trust {
namespace {

constexpr auto& launcher = build::trusted_launcher_hosts;
constexpr auto& forge = build::trusted_forge_hosts;
constexpr auto& game = build::trusted_game_hosts;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

// The name with its first letter percent-encoded: %63dn.example.
std::string percent_first(std::string_view s) { return fmt::format("%{:02X}{}", static_cast<unsigned char>(s[0]), s.substr(1)); }

// Full-width letters and ideographic full stops, which IDNA maps back to the plain name.
std::string full_width(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c >= 'a' && c <= 'z') {
      const char32_t cp = 0xFF41 + static_cast<char32_t>(c - 'a');
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (c == '.') {
      out += "\xe3\x80\x82";
    } else {
      out += c;
    }
  }
  return out;
}

// The name without its first label: the parent domain.
std::string parent_of(std::string_view s) { return std::string(s.substr(s.find('.') + 1)); }

// Where libcurl goes for a URL the allow-lists accept.
enum class Curl {
  same_host,  // libcurl connects to the host that was checked
  refuses,    // libcurl cannot read the URL: the HTTP client must refuse it
  elsewhere,  // libcurl would connect to another host: the HTTP client must refuse it
  not_asked,  // the allow-lists refuse the URL already
};

struct Case {
  std::string url;
  bool launcher_url;
  bool game_url;
  Curl curl;
};

TEST(AllowedHosts, AnswersAndTheHostLibcurlReaches) {
  const std::string l0(launcher[0]);
  const std::vector<Case> cases = {
      {fmt::format("https://{}/files/a.jar?x=1#top", l0), true, true, Curl::same_host},
      {fmt::format("https://{}/", upper(launcher[1])), true, true, Curl::same_host},
      {fmt::format("HTTPS://{}/", launcher[2]), true, true, Curl::same_host},
      {fmt::format("https://{}:443/", l0), true, true, Curl::same_host},
      {fmt::format("https://{}:8443/x", launcher[3]), true, true, Curl::same_host},
      {fmt::format("https://user:secret@{}/", launcher[3]), true, true, Curl::same_host},
      {fmt::format("https://{}#@evil.test/", l0), true, true, Curl::same_host},
      {fmt::format("https://{}/", percent_first(l0)), true, true, Curl::same_host},
      {fmt::format("https://{}/", full_width(l0)), true, true, Curl::same_host},
      // Browser forms of the same URL that libcurl does not read.
      {fmt::format("https:{}/a", l0), true, true, Curl::refuses},
      {fmt::format("https:/{}/a", l0), true, true, Curl::same_host},
      {fmt::format("https:\\\\{}\\a", l0), true, true, Curl::refuses},
      {fmt::format(" https://{}/", l0), true, true, Curl::refuses},
      {fmt::format("https://a@b@{}/", l0), true, true, Curl::refuses},
      // The same text, another host for libcurl.
      {fmt::format("https://{}\\@evil.test/", l0), true, true, Curl::elsewhere},
      {fmt::format("http://{}/", l0), false, false, Curl::not_asked},
      {fmt::format("ftp://{}/", l0), false, false, Curl::not_asked},
      {fmt::format("wss://{}/", l0), false, false, Curl::not_asked},
      {fmt::format("https://www.{}/", launcher[2]), false, false, Curl::not_asked},
      {fmt::format("https://{}/", parent_of(game[0])), false, false, Curl::not_asked},
      {fmt::format("https://{}/", parent_of(forge[0])), false, false, Curl::not_asked},
      {fmt::format("https://{}./", l0), false, false, Curl::not_asked},
      {fmt::format("https://{}.evil.test/", l0), false, false, Curl::not_asked},
      // A name glued to the front of a trusted one is another host, not a subdomain.
      {fmt::format("https://evil{}/", l0), false, false, Curl::not_asked},
      {fmt::format("https://evil{}/", launcher[2]), false, false, Curl::not_asked},
      {fmt::format("https://x{}/", game[1]), false, false, Curl::not_asked},
      {fmt::format("https://x{}/", forge[0]), false, false, Curl::not_asked},
      {fmt::format("https://evil.test\\@{}/", l0), false, false, Curl::not_asked},
      {fmt::format("https://evil.test#@{}/", l0), false, false, Curl::not_asked},
      {fmt::format("https://caf\xc3\xa9.{}/", launcher[2]), false, false, Curl::not_asked},
      {"https://0x7f.1/", false, false, Curl::not_asked},
      {"https://127.0.0.1/", false, false, Curl::not_asked},
      {"https://[::1]/", false, false, Curl::not_asked},
      {"", false, false, Curl::not_asked},
      {"/files/a.jar", false, false, Curl::not_asked},
      {fmt::format("//{}/a", l0), false, false, Curl::not_asked},
      {fmt::format("{}/a", l0), false, false, Curl::not_asked},
      {fmt::format("https://{}/maven/a.jar", forge[0]), false, true, Curl::same_host},
      {fmt::format("https://{}/v1/a.json", upper(game[1])), false, true, Curl::same_host},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_trusted_launcher_url(c.url), c.launcher_url);
    EXPECT_EQ(is_trusted_game_download_url(c.url), c.game_url);
    if (c.curl == Curl::not_asked) continue;
    const auto checked = parse_url(c.url);
    ASSERT_TRUE(checked && checked->host);
    const auto reached = curl_host_of(c.url);
    switch (c.curl) {
      case Curl::same_host: EXPECT_EQ(reached, *checked->host); break;
      case Curl::refuses: EXPECT_EQ(reached, std::nullopt); break;
      case Curl::elsewhere: EXPECT_TRUE(reached && *reached != *checked->host); break;
      case Curl::not_asked: break;
    }
    EXPECT_EQ(curl_host_matches(c.url, *checked->host), c.curl == Curl::same_host);
  }
}

TEST(AllowedHosts, EachListAdmitsExactlyItsHosts) {
  std::vector<std::string_view> all(launcher.begin(), launcher.end());
  all.insert(all.end(), forge.begin(), forge.end());
  all.insert(all.end(), game.begin(), game.end());
  ASSERT_EQ(all.size(), 8u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string url = fmt::format("https://{}/x", all[i]);
    SCOPED_TRACE(url);
    EXPECT_EQ(is_trusted_launcher_url(url), i < launcher.size());
    EXPECT_TRUE(is_trusted_game_download_url(url));
  }
}

TEST(AllowedHosts, ListEntriesCompareWithoutCase) {
  const std::array<std::string_view, 2> hosts = {"Mirror.Example", "[::1]"};
  EXPECT_TRUE(is_allowed_https_url("https://mirror.example/", hosts));
  EXPECT_TRUE(is_allowed_https_url("https://[0::1]/", hosts));
  EXPECT_FALSE(is_allowed_https_url("https://mirror.example/", std::span<const std::string_view>()));
  EXPECT_FALSE(curl_host_matches("https://mirror.example/", ""));
}

// Credentials in a URL, as either reader finds them: libcurl would send them to the host.
TEST(AllowedHosts, UserInformationAsEitherReaderSeesIt) {
  const std::pair<std::string_view, bool> cases[] = {
      {"https://user:pass@cdn.orvex.test/file", true},
      {"https://user@cdn.orvex.test/file", true},
      {"https://@cdn.orvex.test/file", true},
      {"https://:@cdn.orvex.test/file", true},
      // The URL standard ends the authority at the backslash; libcurl reads a user there.
      {"https://cdn.orvex.test\\@evil.test/file", true},
      {"https://cdn.orvex.test/file@evil.test", false},
      {"https://cdn.orvex.test/file?to=a@b", false},
      {"https://cdn.orvex.test:8443/file", false},
      {"not a url", false},
  };
  for (const auto& [url, held] : cases) EXPECT_EQ(carries_user_info(url), held) << url;
}

}  // namespace
}  // namespace orvex::trust
