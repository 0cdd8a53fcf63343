// A manifest slug made safe as one file name: no separator, no leading or trailing dot, never empty.
#pragma once

#include <string>
#include <string_view>

namespace orvex::modpack_state {

// ASCII letters, digits, "-", "." and "_" kept, every other character (or stray byte) one "_";
// then the dots at both ends removed; "default" when nothing is left.
std::string sanitize_file_name(std::string_view name);

}  // namespace orvex::modpack_state
