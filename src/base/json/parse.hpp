// Reading a whole JSON text into a generic value.
#pragma once

#include <expected>
#include <string_view>

#include "base/json/error.hpp"
#include "base/json/scanner.hpp"
#include "base/json/value.hpp"

namespace orvex::json {

// One value, with white space around it and nothing else. A key repeated inside an object keeps
// its last value. Numbers: integers that fit stay u64 (or i64 when negative); everything else,
// -0 included, is a double.
std::expected<Value, Error> parse(std::string_view text);

// One value at the scanner's position (a raw value inside a typed record).
bool parse_value(Scanner& in, Value& out);

}  // namespace orvex::json
