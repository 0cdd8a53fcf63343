/*
 * Turns a request path into a table key by normalising its slashes, then tries a fixed series of
 * exact matches until one hits. The one-argument form runs the same search over the compiled-in
 * table.
 */
#include "app/assets/lookup.hpp"

#include <algorithm>
#include <string>

#include "app/assets/asset_table.hpp"

namespace orvex::assets {

namespace {

constexpr std::string_view kEntryPage = "/index.html";

const Asset* find_exact(std::span<const Asset> table, std::string_view key) {
  for (const auto& asset : table)
    if (asset.path == key) return &asset;
  return nullptr;
}

}  // namespace

std::optional<Asset> lookup(std::span<const Asset> table, std::string_view path) {
  // Keys carry one leading "/" and no trailing one; "/" itself becomes "" and so reaches "/index.html".
  std::string key = "/";
  // For an empty or all-slash path the search gives npos, which substr would reject by throwing;
  // the minimum turns it into an empty remainder. "//mods/" becomes "/mods".
  key.append(path.substr(std::min(path.find_first_not_of('/'), path.size())));
  while (!key.empty() && key.back() == '/') key.pop_back();

  const std::string candidates[] = {key, key + ".html", key + "/index.html"};
  for (const auto& candidate : candidates)
    if (const Asset* asset = find_exact(table, candidate)) return *asset;
  if (const Asset* entry = find_exact(table, kEntryPage)) return *entry;
  return std::nullopt;
}

std::optional<Asset> lookup(std::string_view path) { return lookup(asset_table(), path); }

}  // namespace orvex::assets
