/*
 * Reduces any text to a non-empty name of ASCII letters, digits, '-', '.' and '_', without outer
 * dots: "..a/b." becomes "a_b".
 */
#include "sync/modpack_state/file_name.hpp"

#include "base/text/ascii.hpp"
#include "base/text/utf8.hpp"

namespace orvex::modpack_state {

std::string sanitize_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const char c = name[i];
    const bool kept = text::is_ascii_alnum(c) || c == '-' || c == '.' || c == '_';
    if (kept) {
      out += c;
      ++i;
      continue;
    }
    const auto scalar = text::decode_utf8_scalar(name, i);
    out += '_';
    // A whole character gives one '_', and a malformed byte still advances by one, so the loop
    // ends.
    i += scalar ? scalar->length : 1;
  }
  const std::size_t first = out.find_first_not_of('.');
  // Covers empty input and dots alone; past here a non-dot character exists for both trims.
  if (first == std::string::npos) return "default";
  out.erase(0, first);
  out.erase(out.find_last_not_of('.') + 1);
  return out;
}

}  // namespace orvex::modpack_state
