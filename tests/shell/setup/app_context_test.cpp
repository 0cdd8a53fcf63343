/*
 * Pins what the launcher is set up with: the generated context's identity and window, the default
 * icon's pixels, the content security policy, and the rule that decides which URLs may be opened.
 * Identity and window values are literals, while the policy and most URL cases are built from the
 * constants in hosts, so they follow the hosts of the build under test. Both generated_context and
 * OpenUrlRule::compile give either a value or an error text, and the URL cases run against the
 * rule the context carries rather than one compiled here.
 */
#include "shell/setup/app_context.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "shell/bridge/content_policy.hpp"
#include "shell/bridge/web_hosts.hpp"

namespace orvex::shell {
namespace {

TEST(ApplicationContext, CarriesTheProductIdentityAndWindowMain) {
  auto context = generated_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->product_name, "Orvex Ulmar Launcher");
  EXPECT_EQ(context->version, "2.0.10");
  EXPECT_EQ(context->identifier, "fr.vesk-lorn.orvex-ulmar");
  EXPECT_EQ(context->package.package_name, "orvex-ulmar-launcher");
  EXPECT_EQ(context->package.description, "Orvex Ulmar Launcher");

  ASSERT_EQ(context->windows.size(), 1u);
  // Windows are looked up by name, and an unknown name gives null, as the last check of this test
  // shows. The ASSERT below ends the test before a null result could be read through.
  const WindowConfig* main = context->window("main");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->url, "index.html");
  EXPECT_EQ(main->title, "Orvex Ulmar Launcher");
  EXPECT_EQ(main->width, 1280);
  EXPECT_EQ(main->height, 800);
  EXPECT_EQ(main->min_width, 1100);
  EXPECT_EQ(main->min_height, 700);
  EXPECT_TRUE(main->center);
  EXPECT_FALSE(main->visible);
  EXPECT_FALSE(main->decorations);
  EXPECT_TRUE(main->resizable && main->maximizable && main->minimizable && main->closable && main->focus);
  EXPECT_EQ(context->window("other"), nullptr);
}

TEST(ApplicationContext, TheWindowIconIsAGoldEmblemOnTransparentGround) {
  const RgbaIcon& icon = default_window_icon();
  EXPECT_EQ(icon.pixels.size(), 4096u);
  // The icon is 32 by 32 with four bytes a pixel, 4096 in all, stored row by row. Pixel (31, 31)
  // starts at (31 * 32 + 31) * 4 = 4092, so its alpha, at index 3, is the very last byte.
  auto pixel = [&](int x, int y) { return &icon.pixels[std::size_t((y * 32 + x) * 4)]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(pixel(x, y)[3], 0) << x << "," << y;
  const auto* centre = pixel(16, 16);
  EXPECT_EQ(centre[3], 255);
  EXPECT_GT(centre[0], centre[2]);  // gold: more red and green than blue
  EXPECT_GT(centre[1], centre[2]);
}

TEST(ContentSecurityPolicy, IsOneLineInTheConfiguredOrder) {
  const std::string backend = fmt::format("https://{}", hosts::origin_host(hosts::kBackendOrigin));
  // Written out, with the host settings of this build filled in.
  const std::string expected = fmt::format(
      "default-src 'self'; script-src 'self'; "
      "connect-src 'self' {0} https://{1} https://{2} https://{3}; "
      "img-src 'self' data: https://{4} https://{5} https://{6} {0}; "
      "style-src 'self' 'unsafe-inline'; font-src 'self' data:; object-src 'none'; base-uri 'self'; "
      "frame-ancestors 'none'; form-action 'none'",
      backend, hosts::kMinecraftServicesHost, hosts::kXboxUserAuthHost, hosts::kXboxXstsHost,
      hosts::kGameNetworkDomain, hosts::kGameServerHost, hosts::kAvatarServiceHost);
  EXPECT_EQ(configured_content_security_policy(), expected);
  EXPECT_EQ(generated_context()->content_security_policy, expected);
  EXPECT_EQ(backend.find('/', 8), std::string::npos);  // no path, no trailing slash
}

TEST(ContentSecurityPolicy, ServedScriptHashesFollowSelf) {
  const std::string_view hashes[] = {"'sha256-AAA='", "'sha256-BBB='"};
  const std::string served = served_content_security_policy(hashes);
  // The separators on both sides are part of the search: the hashes must come right after 'self',
  // in the order given, with nothing else in the directive.
  EXPECT_NE(served.find("; script-src 'self' 'sha256-AAA=' 'sha256-BBB='; "), std::string::npos) << served;
}

TEST(OpenUrlRule, AcceptsOnlyTheListedForms) {
  const auto context = generated_context();
  ASSERT_TRUE(context);
  const OpenUrlRule& rule = context->open_url;
  const std::string backend(hosts::origin_host(hosts::kBackendOrigin));
  const std::string maker(hosts::kMakerDomain);
  const std::string network(hosts::kGameNetworkDomain);
  struct Case {
    std::string url;
    bool allowed;
  };
  // A link on the backend of exactly `size` bytes.
  const auto of_size = [&](std::size_t size) {
    // The filler makes up the rest of the length, so `size` must be at least that of the prefix; a
    // smaller one would wrap around in the unsigned subtraction.
    const std::string start = "https://" + backend + "/";
    return start + std::string(size - start.size(), 'a');
  };
  // Most refusals sit next to an accepted form and differ in one detail. The loopback forms need
  // port 3001 and a slash before any query; the backend takes no port, not even 443, and no user
  // name. The maker's domain accepts www but not a.b, the network domain accepts one extra label,
  // and xboxlive.com accepts several. Upper case in the host, spaces and control characters are
  // refused. The last mailto case is over the limit by the seven bytes of its prefix.
  const std::vector<Case> cases{
      {"mailto:contact@" + maker, true},
      {"mailto:", false},
      {"mailto:a b", false},
      {"http://localhost:3001", true},
      {"http://127.0.0.1:3001/callback?code=1", true},
      {"http://[::1]:3001/", true},
      {"http://localhost:3000/", false},
      {"http://localhost:3001?code=1", false},
      {"http://example.com:3001/", false},
      {"https://" + backend, true},
      {"https://" + backend + "/news/1?x=2#top", true},
      {"https://" + backend + "?q=1", false},
      {"https://" + backend + ":443/", false},
      {"https://user@" + backend + "/", false},
      {"https://" + maker + "/", true},
      {"https://www." + maker + "/cgu", true},
      {"https://a.b." + maker + "/", false},
      {"https://" + network + "/mentions-legales", true},
      {"https://shop." + network, true},
      {"https://x.y." + network, false},
      {"https://discord.gg/invite", true},
      {"https://discord.com/channels", true},
      {"https://www.discord.com/", false},
      {"https://login.microsoftonline.com/common", true},
      {"https://login.live.com/oauth20_authorize.srf", true},
      {"https://xboxlive.com/", true},
      {"https://a.b.c.xboxlive.com/path", true},
      {"https://WWW." + maker + "/", false},
      {"https://" + maker + "/a b", false},
      {"https://" + maker + "/\n", false},
      {"https://" + maker + "/a\vb", false},
      {"https://evil.com/" + maker, false},
      {"https://" + maker + ".evil.com/", false},
      // A name glued to the front of a listed domain is another domain, not a subdomain.
      {"https://evil" + maker + "/", false},
      {"https://shop" + network, false},
      {"https://xdiscord.gg/invite", false},
      {"https://evilxboxlive.com/", false},
      {"tel:0123", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
      // The length bound, whatever the pattern says.
      {of_size(kMaxOpenUrlBytes), true},
      {of_size(kMaxOpenUrlBytes + 1), false},
      {of_size(100 * 1024), false},
      {of_size(1024 * 1024), false},
      {"mailto:" + std::string(kMaxOpenUrlBytes, 'a'), false},
  };
  // EXPECT lets the loop go on, so one run reports every wrong case. The URL is cut to 80 bytes in
  // the message because the longest is a mebibyte.
  for (const auto& c : cases) EXPECT_EQ(rule.allows(c.url), c.allowed) << c.url.substr(0, 80) << " (" << c.url.size() << " bytes)";
}

TEST(OpenUrlRule, ABrokenPatternIsAnError) {
  auto rule = OpenUrlRule::compile("^(unclosed$");
  // The error text exists only on failure, so this must hold before it is read. Only a fragment of
  // the message is compared, which leaves the wording around it free.
  ASSERT_FALSE(rule);
  EXPECT_NE(rule.error().find("invalid open-URL pattern"), std::string::npos);
}

}  // namespace
}  // namespace orvex::shell
