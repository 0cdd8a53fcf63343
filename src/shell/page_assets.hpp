// The page served to window `main`. For now a small stand-in page: the real one is embedded later
// through the same table.
#pragma once

#include <optional>
#include <string_view>

namespace orvex::shell {

struct PageAsset {
  std::string_view path;  // "/index.html"
  std::string_view mime_type;
  std::string_view body;
};

// The asset for a request path; "/" is the entry page.
std::optional<PageAsset> find_page_asset(std::string_view path);

inline constexpr std::string_view kPageScheme = "orvex";
inline constexpr std::string_view kPageOrigin = "orvex://localhost";

}  // namespace orvex::shell
