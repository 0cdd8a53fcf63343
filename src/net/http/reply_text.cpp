/*
 * Turns a reply body into UTF-8 text, guided by the charset in its content type. A body with no
 * charset, one marked as UTF-8 or one whose charset iconv does not know goes through lossy_utf8;
 * the rest is converted piece by piece, with bad sequences replaced instead of failing the whole.
 */
#include "net/http/reply_text.hpp"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "base/text/ascii.hpp"
#include "base/text/path_text.hpp"

namespace orvex::http {

namespace {

// The charset parameter of a media type, lowered; none when it has none.
std::optional<std::string> charset_of(std::string_view content_type) {
  std::size_t semicolon = content_type.find(';');
  while (semicolon != std::string_view::npos) {
    // The first turn drops the media type, each later one the parameter just tried: "text/html;
    // a=b; Charset=Latin1" tries "a=b", then gives "latin1".
    content_type.remove_prefix(semicolon + 1);
    // Looked up before the tests below, so that their continue goes on to the next parameter.
    semicolon = content_type.find(';');
    std::string_view parameter = text::trim_ascii(content_type.substr(0, semicolon));
    const std::size_t eq = parameter.find('=');
    if (eq == std::string_view::npos) continue;
    if (text::ascii_lower(text::trim_ascii(parameter.substr(0, eq))) != "charset") continue;
    std::string_view value = text::trim_ascii(parameter.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return text::ascii_lower(value);
  }
  return std::nullopt;
}

struct IconvHandle {
  iconv_t cd;
  ~IconvHandle() {
    // iconv_open reports failure as -1 rather than null, and that value must not be closed.
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

// None when iconv does not know the charset.
std::optional<std::string> iconv_to_utf8(std::string_view body, const std::string& charset) {
  IconvHandle handle{iconv_open("UTF-8", charset.c_str())};
  if (handle.cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char* in = const_cast<char*>(body.data());
  std::size_t in_left = body.size();
  std::array<char, 4096> buffer;
  while (in_left > 0) {
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    const std::size_t done = iconv(handle.cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    if (done != static_cast<std::size_t>(-1)) continue;
    // Only the buffer was full: in and in_left already stand past the converted input, so the next
    // turn goes on from there.
    if (errno == E2BIG) continue;
    // An invalid or cut sequence: one replacement character for its first byte.
    out += "\xEF\xBF\xBD";
    // Stepping over one byte makes sure the loop ends, and lets a valid character right after the
    // bad byte still be read.
    ++in;
    --in_left;
    // Puts the converter back in its initial state, so the broken sequence does not affect what
    // follows.
    iconv(handle.cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

std::string decode_reply_text(std::string_view body, std::optional<std::string_view> content_type) {
  const std::optional<std::string> charset = content_type ? charset_of(*content_type) : std::nullopt;
  if (charset && *charset != "utf-8" && *charset != "utf8") {
    if (auto decoded = iconv_to_utf8(body, *charset)) return std::move(*decoded);
  }
  return text::lossy_utf8(body);
}

}  // namespace orvex::http
