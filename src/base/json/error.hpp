// What the JSON reader says when it stops: a message and the place where it stopped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvex::json {

// The reader's own syntax faults. Their texts are fixed: the record rules quote them.
enum class ErrorCode {
  eof_while_parsing_list,
  eof_while_parsing_object,
  eof_while_parsing_string,
  eof_while_parsing_value,
  expected_colon,
  expected_list_comma_or_end,
  expected_object_comma_or_end,
  expected_some_ident,
  expected_some_value,
  invalid_escape,
  invalid_number,
  number_out_of_range,
  invalid_unicode_code_point,
  control_character_while_parsing_string,
  key_must_be_a_string,
  lone_leading_surrogate_in_hex_escape,
  trailing_comma,
  trailing_characters,
  unexpected_end_of_hex_escape,
  recursion_limit_exceeded,
};

std::string_view message_of(ErrorCode code);

// line starts at 1; column counts the bytes of that line up to where the reader stopped, so it is 0
// right after a line feed. line 0 means "no position" (an error that did not come from a text).
struct Error {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  // "{message} at line {line} column {column}", or the message alone without a position.
  std::string to_string() const;
};

// Line and column of byte offset `index` of `text`.
Error error_at(std::string_view text, std::size_t index, std::string message);

}  // namespace orvex::json
