// Cutting a text into its parts. The parts view the input.
#pragma once

#include <string_view>
#include <vector>

#include "base/text/ascii.hpp"

namespace orvex::text {

enum class EmptyParts { keep, drop };

// The parts between the `separator`s: n separators make n + 1 parts, so "" is one empty part and
// "a," ends with one. With `drop` the empty parts are left out ("" then has none).
std::vector<std::string_view> split(std::string_view text, char separator, EmptyParts empty = EmptyParts::keep);

// The lines of a text: cut at each LF, a CR right before it going with it (a lone CR is no line
// end); a final LF ends the last line instead of starting an empty one, so "" has no line.
std::vector<std::string_view> split_lines(std::string_view text);

// The words between runs of blanks of `set`, as C's and Python's word splits do: never an empty one.
std::vector<std::string_view> split_ascii_blanks(std::string_view text, AsciiBlanks set);

}  // namespace orvex::text
