// Decimal forms of numbers as the writer prints them.
#pragma once

#include <cstdint>
#include <string>

namespace orvex::json {

// Shortest digits that read back to the same double, positional with at least one digit after the
// point when the leading digit's decimal exponent lies in -5..15 (50.0, 0.5, 0.00001), otherwise
// d[.ddd]e±X (1e+16, 1.5e-7). Negative zero is "-0.0". NaN and the infinities are "null".
void append_f64(std::string& out, double value);

// The same digits as messages quote a float: no "+" in the exponent (1e16), as the reader's
// invalid-type texts name a found number.
void append_f64_for_message(std::string& out, double value);

void append_u64(std::string& out, std::uint64_t value);
void append_i64(std::string& out, std::int64_t value);

}  // namespace orvex::json
