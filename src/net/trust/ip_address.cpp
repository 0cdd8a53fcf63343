/*
 * Address text is turned into numbers and back without any system resolver. The IPv4 side splits
 * on dots, reads each part in its own radix and packs the parts into 32 bits, most significant
 * first; ends_in_a_number uses the same part reader to tell whether a host must go that way. The
 * IPv6 side fills eight 16-bit pieces from left to right, notes where "::" stood and moves the
 * later pieces to the end afterwards. The functions share no state.
 */
#include "net/trust/ip_address.hpp"

#include <vector>

#include <fmt/format.h>

#include "base/error/failure.hpp"
#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"
#include "base/text/split.hpp"

namespace orvex::trust {
namespace {

// Values beyond 32 bits only need to be known as too large.
constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 40;

int digit_in_radix(char c, int radix) {
  const int d = text::hex_value(c);
  return d < radix ? d : -1;
}

// The prefix picks the radix and is dropped, so "0x" alone has no digits left and reads as 0,
// while "08" fails because 8 is no octal digit.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    radix = 16;
    input.remove_prefix(2);
  } else if (input.size() >= 2 && input[0] == '0') {
    radix = 8;
    input.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    const int d = digit_in_radix(c, radix);
    if (d < 0) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // Clamping at each step keeps the next multiplication far below 64 bits however long the input
    // is, and the clamped value still exceeds every limit parse_ipv4 compares with.
    if (value > kTooLarge) value = kTooLarge;
  }
  return value;
}

using text::is_ascii_digit;
using text::split;

bool is_hex(char c) { return digit_in_radix(c, 16) >= 0; }

using error::failure;

}  // namespace

bool ends_in_a_number(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    // Plain digits count even where the number reader would refuse them: "09" is bad octal, yet it
    // must send the host to parse_ipv4 to be rejected there instead of passing as a name.
    bool all_digits = true;
    for (const char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view text) {
  auto parts = split(text, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return failure("IPv4-too-many-parts");
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto n = parse_ipv4_number(part);
    if (!n) return failure("IPv4-non-numeric-part");
    numbers.push_back(*n);
  }
  // Every part but the last stands for exactly one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return failure("IPv4-out-of-range-part");
  }
  const std::uint64_t last = numbers.back();
  // The last part fills the 5 - n bytes left over by n parts: below 256 with four parts, below
  // 2^32 with one.
  if (last >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return failure("IPv4-out-of-range-part");
  std::uint64_t address = last;
  // For "127.1" the last part gives 1 and 127 is shifted by 24, making 0x7F000001, which is
  // 127.0.0.1.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t a) {
  return fmt::format("{}.{}.{}.{}", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
}

// `piece` is the index of the next piece to write, and `compress` the index of the first piece
// after "::". Skipped pieces stay zero from the initialisation.
std::expected<Ipv6Address, std::string> parse_ipv6(std::string_view s) {
  Ipv6Address address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = s.size();
  // Reads past the end give NUL, which matches none of the characters tested for, so lookahead
  // needs no bounds check.
  auto at = [&](std::size_t i) { return i < n ? s[i] : '\0'; };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return failure("IPv6-invalid-compression");
    p += 2;
    ++piece;
    compress = piece;
  }
  while (p < n) {
    if (piece == 8) return failure("IPv6-too-many-pieces");
    // The colon after a piece is consumed with that piece, so one found here is the second of a
    // "::".
    if (s[p] == ':') {
      if (compress) return failure("IPv6-multiple-compression");
      ++p;
      ++piece;
      compress = piece;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    // Stops at four digits; a fifth is then neither "." nor ":" and fails below.
    while (length < 4 && p < n && is_hex(s[p])) {
      value = value * 16 + static_cast<std::uint32_t>(digit_in_radix(s[p], 16));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return failure("IPv4-in-IPv6-invalid-code-point");
      // The digits were read as hexadecimal; go back and read them again as decimal.
      p -= length;
      if (piece > 6) return failure("IPv4-in-IPv6-too-many-pieces");
      int numbers_seen = 0;
      while (p < n) {
        if (numbers_seen > 0) {
          if (s[p] == '.' && numbers_seen < 4) ++p;
          else return failure("IPv4-in-IPv6-invalid-code-point");
        }
        std::string_view rest = s.substr(p);
        const std::size_t available = rest.size();
        const auto v4_piece = text::read_decimal(rest, 255);
        // No digit, or a leading zero ("01"), before any range check.
        if (!v4_piece && v4_piece.error() == text::DecimalFault::no_digits) {
          return failure("IPv4-in-IPv6-invalid-code-point");
        }
        if (s[p] == '0' && is_ascii_digit(at(p + 1))) return failure("IPv4-in-IPv6-invalid-code-point");
        if (!v4_piece) return failure("IPv4-in-IPv6-out-of-range-part");
        p += available - rest.size();
        // Two numbers share a piece: 192 then 168 gives 192 * 256 + 168 = 0xC0A8.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *v4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return failure("IPv4-in-IPv6-too-few-parts");
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon may not end the text: "1:" fails, while "1::" still has its second colon to
      // read.
      if (p >= n) return failure("IPv6-invalid-code-point");
    } else if (p < n) {
      return failure("IPv6-invalid-code-point");
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress) {
    // Moves the pieces after "::" to the end, last one first so that none is overwritten. "1::2"
    // is stored as 1, 0, 2 with compress = 2 and piece = 3; the one swap exchanges indexes 2 and
    // 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return failure("IPv6-too-few-pieces");
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& a) {
  // The first longest run of at least two zero pieces.
  std::optional<std::size_t> compress;
  // Starting at 1 rules out a lone zero piece, and the strict comparison below keeps the earlier
  // of two equal runs.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    if (a[i] != 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && a[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // After an earlier piece one colon is already written, so a second completes the "::"; at
      // index 0 both are needed.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    fmt::format_to(std::back_inserter(out), "{:x}", a[i]);
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace orvex::trust
