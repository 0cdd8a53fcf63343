/*
 * Puts a JSON value that did not fit into words for an error message. A generic Value is first
 * reduced to a small tagged record, which describe turns into text and the two message functions
 * wrap in their fixed wording. String contents go through the quoting function, which walks them
 * by code point and escapes what would be unseen or break the line.
 */
#include "base/json/unexpected.hpp"

#include <fmt/format.h>

#include "base/json/number_format.hpp"
#include "base/text/utf8.hpp"

namespace orvex::json {
namespace {

// Code point at s[i] (a byte that starts no well-formed sequence counts as itself); advances i.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto scalar = text::decode_utf8_scalar(s, i);
  if (!scalar) return static_cast<unsigned char>(s[i++]);
  i += scalar->length;
  return scalar->code_point;
}

// Characters that are shown escaped although they are no control: invisible or line-breaking ones.
bool is_invisible(char32_t cp) {
  return (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x200B && cp <= 0x200F) ||
         (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF ||
         (cp >= 0xD800 && cp <= 0xDFFF);
}

}  // namespace

Unexpected Unexpected::of(const Value& v) {
  switch (v.type()) {
    case Type::null: return {.kind = Kind::null};
    case Type::boolean: return {.kind = Kind::boolean, .boolean = *v.if_bool()};
    case Type::unsigned_integer: return of_u64(*v.if_u64());
    case Type::signed_integer: return of_i64(*v.if_i64());
    case Type::floating: return of_f64(*v.if_double());
    // The view points into v's own string, so v has to outlive the result and stay unchanged.
    case Type::string: return {.kind = Kind::string, .s = *v.if_string()};
    case Type::array: return {.kind = Kind::sequence};
    case Type::object: return {.kind = Kind::map};
  }
  return {};
}

void append_quoted_for_message(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    // The start is kept because next_code_point moves i past the whole sequence; a two-byte
    // character is then copied as s.substr(at, 2).
    const std::size_t at = i;
    const char32_t cp = next_code_point(s, i);
    switch (cp) {
      // Each continue goes on with the while loop, so a character written here skips the general
      // rule below.
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (cp < 0x20 || is_invisible(cp)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
    } else {
      out.append(s.substr(at, i - at));
    }
  }
  out += '"';
}

std::string describe(const Unexpected& u) {
  std::string out;
  switch (u.kind) {
    case Unexpected::Kind::null: return "null";
    case Unexpected::Kind::boolean: return u.boolean ? "boolean `true`" : "boolean `false`";
    case Unexpected::Kind::unsigned_integer: return fmt::format("integer `{}`", u.u);
    case Unexpected::Kind::signed_integer: return fmt::format("integer `{}`", u.i);
    case Unexpected::Kind::floating:
      out = "floating point `";
      append_f64_for_message(out, u.f);
      out += '`';
      return out;
    case Unexpected::Kind::string:
      out = "string ";
      append_quoted_for_message(out, u.s);
      return out;
    case Unexpected::Kind::sequence: return "sequence";
    case Unexpected::Kind::map: return "map";
  }
  return out;
}

std::string invalid_type_message(const Unexpected& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::string invalid_value_message(const Unexpected& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe(found), expected);
}

}  // namespace orvex::json
