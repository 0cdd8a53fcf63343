// Small URL text rules of the transfer and the delta request: query encoding and file URLs
// relative to a base (a "/..." path goes under the base's origin as written, trust::origin_text).
#pragma once

#include <string>
#include <string_view>

namespace orvex::transfer {

// Every byte but ASCII letters, digits and "-._~" as "%XX" (upper-case hexadecimal).
std::string percent_encode_query(std::string_view text);

// A file URL against the manifest's base URL: absolute ("http://", "https://", exact case) as is,
// "/..." under the base's origin, anything else under the base URL itself.
std::string resolve_file_url(std::string_view base_url, std::string_view file_url);

}  // namespace orvex::transfer
