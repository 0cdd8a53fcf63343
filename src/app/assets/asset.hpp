// One file of the page as compiled into the executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvex::assets {

struct Asset {
  std::string_view path;          // URL path with a leading "/": "/index.html", "/assets/index-1a2b3c4d.js"
  std::string_view content_type;  // from the file extension
  std::span<const std::uint8_t> brotli;  // the file's bytes as one Brotli stream
  std::size_t size = 0;                  // the file's size once decompressed
};

// The hashes of one HTML page's inline scripts, in the policy's source form.
struct PageScriptHashes {
  std::string_view page;
  std::span<const std::string_view> inline_scripts;
};

}  // namespace orvex::assets
