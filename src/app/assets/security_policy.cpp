#include "app/assets/security_policy.hpp"

#include <fmt/format.h>

#include <vector>

#include "app/assets/asset_table.hpp"

namespace orvex::assets {

namespace {

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::string with_hashes(std::string_view directive, std::span<const std::string_view> hashes) {
  std::vector<std::string_view> sources;
  for (auto token : split(directive, ' '))
    if (!token.empty()) sources.push_back(token);
  std::vector<std::string_view> out;
  bool added = false;
  for (auto source : sources) {
    out.push_back(source);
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
  for (auto raw : split(configured_policy, ';')) {
    const auto directive = trim(raw);
    if (directive.empty()) continue;
    const auto name = directive.substr(0, directive.find(' '));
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
  for (const auto& entry : page_script_hashes())
    if (entry.page == page) hashes.insert(hashes.end(), entry.inline_scripts.begin(), entry.inline_scripts.end());
  return add_script_hashes(configured_policy, hashes);
}

}  // namespace orvex::assets

