// The content type of a page file, by its extension. Used when the table is generated, so that the
// table and the lookup cannot disagree.
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace orvex::assets {

inline constexpr std::string_view kDefaultContentType = "application/octet-stream";

constexpr std::string_view content_type_for(std::string_view path) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 11> by_extension{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".json", "application/json"},
      {".txt", "text/plain"},
  }};
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const auto& [extension, type] : by_extension)
    if (name.size() > extension.size() && name.ends_with(extension)) return type;
  return kDefaultContentType;
}

}  // namespace orvex::assets
