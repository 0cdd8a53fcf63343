// The form in which synchronisation compares, stores and reports a manifest path.
#pragma once

#include <string>
#include <string_view>

namespace orvex::verify {

// Every "\" turned into "/", byte for byte; nothing else changes (no trimming, case kept).
std::string normalize_relative_path(std::string_view path);

}  // namespace orvex::verify
