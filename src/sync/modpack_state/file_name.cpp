#include "sync/modpack_state/file_name.hpp"

#include "base/text/unicode_trim.hpp"

namespace orvex::modpack_state {

std::string sanitize_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const char c = name[i];
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_';
    if (kept) {
      out += c;
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = text::decode_utf8_at(name, i, cp);
    out += '_';
    i += length == 0 ? 1 : length;
  }
  const std::size_t first = out.find_first_not_of('.');
  if (first == std::string::npos) return "default";
  out.erase(0, first);
  out.erase(out.find_last_not_of('.') + 1);
  return out;
}

}  // namespace orvex::modpack_state
