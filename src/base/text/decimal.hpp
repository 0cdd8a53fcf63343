// The one reader of unsigned decimal numbers: ASCII digits only (no sign, no blank, leading zeros
// allowed), and a value above the caller's maximum refused rather than wrapped or clamped. Forms
// a format adds (a sign, a fixed digit count, no leading zero) are the caller's to check.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string_view>

#include "base/text/ascii.hpp"

namespace orvex::text {

enum class DecimalFault {
  no_digits,  // `text` does not start with a digit
  overflow,   // the digits spell a value above the maximum
};

// Reads the digits at the front of `text` and moves `text` past them. Without a digit `text` is
// left as it is; on overflow it is left at the digit that took the value past `max`.
constexpr std::expected<std::uint64_t, DecimalFault> read_decimal(
    std::string_view& text, std::uint64_t max = std::numeric_limits<std::uint64_t>::max()) {
  std::uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_ascii_digit(text[i]); ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    if (digit > max || value > (max - digit) / 10) {
      text.remove_prefix(i);
      return std::unexpected(DecimalFault::overflow);
    }
    value = value * 10 + digit;
  }
  if (i == 0) return std::unexpected(DecimalFault::no_digits);
  text.remove_prefix(i);
  return value;
}

// The whole of `text` as one number: none when it is empty, holds anything but digits, or is
// above `max`.
constexpr std::optional<std::uint64_t> parse_decimal(std::string_view text,
                                                     std::uint64_t max = std::numeric_limits<std::uint64_t>::max()) {
  const auto value = read_decimal(text, max);
  if (!value || !text.empty()) return std::nullopt;
  return *value;
}

}  // namespace orvex::text
