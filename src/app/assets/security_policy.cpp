/*
 * Builds the policy header by splitting the configured text into directives, extending script-src
 * with hashes and joining the rest back in their order. The hashes are gathered per page: those of
 * the table's module scripts first, then the page's own inline ones.
 */
#include "app/assets/security_policy.hpp"

#include <fmt/format.h>

#include <vector>

#include "app/assets/asset_table.hpp"
#include "base/text/ascii.hpp"
#include "base/text/split.hpp"

namespace orvex::assets {

namespace {

std::string with_hashes(std::string_view directive, std::span<const std::string_view> hashes) {
  const auto sources = text::split(directive, ' ', text::EmptyParts::drop);
  std::vector<std::string_view> out;
  bool added = false;
  for (auto source : sources) {
    out.push_back(source);
    // Only the first 'self' takes the hashes: "script-src 'self' https:" with hash H gives
    // "script-src 'self' H https:". Without 'self' they go at the end.
    if (!added && source == "'self'") {
      out.insert(out.end(), hashes.begin(), hashes.end());
      added = true;
    }
  }
  if (!added) out.insert(out.end(), hashes.begin(), hashes.end());
  return fmt::format("{}", fmt::join(out, " "));
}

}  // namespace

std::string add_script_hashes(std::string_view configured_policy, std::span<const std::string_view> hashes) {
  std::vector<std::string> directives;
  bool has_script_src = false;
  for (auto raw : text::split(configured_policy, ';')) {
    const auto directive = text::trim_ascii(raw, text::AsciiBlanks::space_tab);
    if (directive.empty()) continue;
    const auto name = directive.substr(0, directive.find(' '));
    // Browsers honour the first of repeated directives and ignore later ones, so only that one is
    // extended.
    if (name == "script-src" && !has_script_src) {
      has_script_src = true;
      directives.push_back(with_hashes(directive, hashes));
    } else {
      directives.emplace_back(directive);
    }
  }
  return fmt::format("{}", fmt::join(directives, "; "));
}

std::string security_policy_header(std::string_view configured_policy, std::string_view page) {
  std::vector<std::string_view> hashes(script_hashes().begin(), script_hashes().end());
  // A page without an entry adds nothing and gets the module-script hashes alone.
  for (const auto& entry : page_script_hashes())
    if (entry.page == page) hashes.insert(hashes.end(), entry.inline_scripts.begin(), entry.inline_scripts.end());
  return add_script_hashes(configured_policy, hashes);
}

}  // namespace orvex::assets

