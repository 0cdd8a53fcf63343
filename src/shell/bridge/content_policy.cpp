/*
 * The Content-Security-Policy text is built from one directive table, so its two forms differ in
 * nothing but the script hashes added to script-src. Host constants become https sources while the
 * table is built, and render then joins it into a single header value.
 */
#include "shell/bridge/content_policy.hpp"

#include <fmt/format.h>

#include <vector>

#include "shell/bridge/web_hosts.hpp"

namespace orvex::shell {

namespace {

struct Directive {
  std::string_view name;
  std::vector<std::string> sources;
};

std::string https(std::string_view host) { return fmt::format("https://{}", host); }

std::vector<Directive> directives(std::span<const std::string_view> script_hashes) {
  std::vector<std::string> script_src{"'self'"};
  // Hashes go in exactly as given, so each must already be a complete source expression with its
  // single quotes.
  for (auto hash : script_hashes) script_src.emplace_back(hash);
  const std::string backend = https(hosts::origin_host(hosts::kBackendOrigin));
  // default-src does not stand in for base-uri, frame-ancestors or form-action, so dropping one of
  // those would lift its restriction.
  return {
      {"default-src", {"'self'"}},
      {"script-src", std::move(script_src)},
      {"connect-src",
       {"'self'", backend, https(hosts::kMinecraftServicesHost), https(hosts::kXboxUserAuthHost),
        https(hosts::kXboxXstsHost)}},
      {"img-src",
       {"'self'", "data:", https(hosts::kGameNetworkDomain), https(hosts::kGameServerHost),
        https(hosts::kAvatarServiceHost), backend}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"font-src", {"'self'", "data:"}},
      {"object-src", {"'none'"}},
      {"base-uri", {"'self'"}},
      {"frame-ancestors", {"'none'"}},
      {"form-action", {"'none'"}},
  };
}

// Sources are joined by spaces and directives by "; ", as in "default-src 'self'; script-src
// 'self'".
std::string render(const std::vector<Directive>& list) {
  std::vector<std::string> parts;
  parts.reserve(list.size());
  for (const auto& d : list) parts.push_back(fmt::format("{} {}", d.name, fmt::join(d.sources, " ")));
  return fmt::format("{}", fmt::join(parts, "; "));
}

}  // namespace

std::string configured_content_security_policy() { return render(directives({})); }

std::string served_content_security_policy(std::span<const std::string_view> script_hashes) {
  return render(directives(script_hashes));
}

}  // namespace orvex::shell
