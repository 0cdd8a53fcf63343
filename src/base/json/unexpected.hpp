// How the reader names a value it did not want, in its invalid-type and invalid-value texts:
// null; boolean `true`; integer `5`; floating point `17.0`; string "17"; sequence; map.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/value.hpp"

namespace orvex::json {

struct Unexpected {
  enum class Kind { null, boolean, unsigned_integer, signed_integer, floating, string, sequence, map };
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string_view s;  // borrowed: build the message before the text goes away

  static Unexpected of(const Value& v);
  static Unexpected of_u64(std::uint64_t v) { return {.kind = Kind::unsigned_integer, .u = v}; }
  static Unexpected of_i64(std::int64_t v) { return {.kind = Kind::signed_integer, .i = v}; }
  static Unexpected of_f64(double v) { return {.kind = Kind::floating, .f = v}; }
};

std::string describe(const Unexpected& u);

// "invalid type: {found}, expected {expected}"
std::string invalid_type_message(const Unexpected& found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value_message(const Unexpected& found, std::string_view expected);

// A text between double quotes as the messages quote it: \" \\ \t \r \n \0 escaped, other control
// characters (and a few invisible ones) as \u{hex}, everything else as it is.
void append_quoted_for_message(std::string& out, std::string_view s);

}  // namespace orvex::json
