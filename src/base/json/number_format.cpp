/*
 * Prints numbers by appending to a caller's string, which is never cleared. Both forms of a double
 * go through append_shortest, which splits the scientific text of std::to_chars into digits and
 * exponent and lays them out again; its flag chooses between document and message style.
 */
#include "base/json/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace orvex::json {
namespace {

void append_shortest(std::string& out, double value, bool plus_in_exponent) {
  if (!std::isfinite(value)) {
    // JSON has no NaN or infinity, so the document style writes null, while a message names the
    // value.
    out += plus_in_exponent ? "null" : (std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf"));
    return;
  }
  // Scientific form gives the shortest digits and the leading digit's exponent: "-1.25e+07".
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const std::size_t e_at = sci.find('e');
  // The shortest form of a double has at most 17 significant digits.
  char digits[24];
  std::size_t n = 0;
  for (char c : sci.substr(0, e_at)) {
    if (c != '.') digits[n++] = c;
  }
  const std::string_view exp_text = sci.substr(e_at + 1);
  int exponent = std::atoi(std::string(exp_text).c_str());
  const std::string_view d(digits, n);

  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      // For 1.25e+07 the digits are 125 and int_len is 8: five zeros are added, giving 12500000.0.
      const auto int_len = static_cast<std::size_t>(exponent) + 1;
      if (n <= int_len) {
        out += d;
        out.append(int_len - n, '0');
        out += ".0";
      } else {
        out += d.substr(0, int_len);
        out += '.';
        out += d.substr(int_len);
      }
    } else {
      out += "0.";
      // 1.5e-03 gets two zeros before its digits: 0.0015.
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += d;
    }
    return;
  }
  out += d[0];
  if (n > 1) {
    out += '.';
    out += d.substr(1);
  }
  out += 'e';
  if (exponent < 0) {
    out += '-';
    exponent = -exponent;
  } else if (plus_in_exponent) {
    out += '+';
  }
  // Printing the exponent as an integer drops the zero padding of to_chars: "-07" becomes e-7.
  append_u64(out, static_cast<std::uint64_t>(exponent));
}

}  // namespace

void append_f64(std::string& out, double value) { append_shortest(out, value, true); }

void append_f64_for_message(std::string& out, double value) { append_shortest(out, value, false); }

void append_u64(std::string& out, std::uint64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_i64(std::string& out, std::int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

}  // namespace orvex::json
