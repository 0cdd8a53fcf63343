// Small URL text rules of the transfer and the delta request, on text only (no parsing): the
// origin of a base URL, query encoding and file URLs relative to a base.
#pragma once

#include <string>
#include <string_view>

namespace orvex::transfer {

// Scheme, "://" and authority (port kept) of a URL; without "://", the text without trailing "/".
std::string url_origin(std::string_view url);

// Every byte but ASCII letters, digits and "-._~" as "%XX" (upper-case hexadecimal).
std::string percent_encode_query(std::string_view text);

// A file URL against the manifest's base URL: absolute ("http://", "https://", exact case) as is,
// "/..." under the base's origin, anything else under the base URL itself.
std::string resolve_file_url(std::string_view base_url, std::string_view file_url);

}  // namespace orvex::transfer
