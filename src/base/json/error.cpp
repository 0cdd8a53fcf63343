/*
 * Gives reader errors their text and their place. Line and column are worked out only when an
 * error is built, by looking back through the text from a byte offset, so a reader has to track
 * nothing but its offset while all goes well.
 */
#include "base/json/error.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace orvex::json {

std::string_view message_of(ErrorCode code) {
  switch (code) {
    case ErrorCode::eof_while_parsing_list: return "EOF while parsing a list";
    case ErrorCode::eof_while_parsing_object: return "EOF while parsing an object";
    case ErrorCode::eof_while_parsing_string: return "EOF while parsing a string";
    case ErrorCode::eof_while_parsing_value: return "EOF while parsing a value";
    case ErrorCode::expected_colon: return "expected `:`";
    case ErrorCode::expected_list_comma_or_end: return "expected `,` or `]`";
    case ErrorCode::expected_object_comma_or_end: return "expected `,` or `}`";
    case ErrorCode::expected_some_ident: return "expected ident";
    case ErrorCode::expected_some_value: return "expected value";
    case ErrorCode::invalid_escape: return "invalid escape";
    case ErrorCode::invalid_number: return "invalid number";
    case ErrorCode::number_out_of_range: return "number out of range";
    case ErrorCode::invalid_unicode_code_point: return "invalid unicode code point";
    case ErrorCode::control_character_while_parsing_string:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case ErrorCode::key_must_be_a_string: return "key must be a string";
    case ErrorCode::lone_leading_surrogate_in_hex_escape: return "lone leading surrogate in hex escape";
    case ErrorCode::trailing_comma: return "trailing comma";
    case ErrorCode::trailing_characters: return "trailing characters";
    case ErrorCode::unexpected_end_of_hex_escape: return "unexpected end of hex escape";
    case ErrorCode::recursion_limit_exceeded: return "recursion limit exceeded";
  }
  // Reached only by a value that is none of the enumerators. The switch has no default, which lets
  // the compiler warn when a new code has no text.
  return "invalid JSON";
}

std::string Error::to_string() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

Error error_at(std::string_view text, std::size_t index, std::string message) {
  // An offset past the end counts as the end; left as it was, it would inflate the column computed
  // from it below.
  index = std::min(index, text.size());
  const std::string_view before = text.substr(0, index);
  const std::size_t last_lf = before.rfind('\n');
  const std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  const auto lines = static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  return Error{std::move(message), lines + 1, index - line_start};
}

}  // namespace orvex::json
