/*
 * Builds URL text from parts: one function escapes a query value byte by byte, the other places a
 * file URL under its base.
 */
#include "net/transfer/url_text.hpp"

#include "base/text/ascii.hpp"
#include "net/trust/url_parser.hpp"

namespace orvex::transfer {

namespace {

std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string percent_encode_query(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // char may be signed, and a byte such as 0xC3 would then give a negative index into kHex; as
    // unsigned it becomes "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool keep = text::is_ascii_alnum(c) || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (keep) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string resolve_file_url(std::string_view base_url, std::string_view file_url) {
  if (file_url.starts_with("http://") || file_url.starts_with("https://")) return std::string(file_url);
  if (file_url.starts_with('/')) return trust::origin_text(base_url) + std::string(file_url);
  while (file_url.starts_with('/')) file_url.remove_prefix(1);
  return std::string(without_trailing_slashes(base_url)) + "/" + std::string(file_url);
}

}  // namespace orvex::transfer
