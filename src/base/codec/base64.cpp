/*
 * Converts between bytes and base64 text, with one encoder and one decoder shared by both
 * alphabets. The public functions pick the alphabet or its lookup table and the padding rule.
 * Decoding first scans the whole text for bad symbols, then checks length and padding, and only
 * then builds bytes, so the later table lookups need no checks. The order also decides which error
 * is reported when a text has several faults.
 */
#include "base/codec/base64.hpp"

#include <array>

#include <fmt/format.h>

namespace orvex::codec {
namespace {

constexpr std::string_view kStandardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Real values stop at 63, so this marker cannot be mistaken for one.
constexpr std::uint8_t kNotInAlphabet = 0xFF;

using DecodeTable = std::array<std::uint8_t, 256>;

// Indexed by byte value, so a lookup needs no range check; the alphabet's order gives each
// character its value.
constexpr DecodeTable table_of(std::string_view alphabet) {
  DecodeTable t{};
  for (auto& v : t) v = kNotInAlphabet;
  for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return t;
}

constexpr DecodeTable kStandardTable = table_of(kStandardAlphabet);
constexpr DecodeTable kUrlTable = table_of(kUrlAlphabet);

std::string encode(std::span<const std::uint8_t> in, std::string_view alphabet, bool padded) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    // Three bytes make 24 bits, cut into four groups of six: "Man" is 0x4D616E, giving 19, 22, 5,
    // 46 and so "TWFu".
    const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  const std::size_t rest = in.size() - i;
  if (rest == 0) return out;
  // The missing low bytes stay zero, which gives the zero spare bits that decode insists on. "M"
  // gives 19 and 16, so "TQ", with "==" added when padded.
  std::uint32_t n = std::uint32_t{in[i]} << 16;
  if (rest == 2) n |= std::uint32_t{in[i + 1]} << 8;
  out += alphabet[(n >> 18) & 63];
  out += alphabet[(n >> 12) & 63];
  if (rest == 2) out += alphabet[(n >> 6) & 63];
  if (padded) out.append(3 - rest, '=');
  return out;
}

std::string invalid_symbol(unsigned char c, std::size_t offset) {
  return fmt::format("Invalid symbol {}, offset {}.", c, offset);
}

std::expected<Bytes, std::string> decode(std::string_view text, const DecodeTable& table, Base64Padding padding) {
  // Data characters first, then only "=": anything else, "=" inside the data included, is a bad symbol.
  std::size_t data_len = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // data_len equal to the text size means no "=" has been seen yet; the first one fixes where
    // the data ends.
    if (c == '=' && data_len == text.size()) {
      data_len = i;
      continue;
    }
    if (data_len != text.size()) {
      // The "=" is blamed, not the character after it: "TQ=a" reports symbol 61 at offset 2.
      if (c != '=') return std::unexpected(invalid_symbol('=', data_len));
      continue;
    }
    if (table[c] == kNotInAlphabet) return std::unexpected(invalid_symbol(c, i));
  }
  // A lone leftover character holds six bits, too few for a byte, so no padding can mend it.
  const std::size_t rest = data_len % 4;
  if (rest == 1) return std::unexpected(std::string("Invalid input length."));
  const std::size_t pad_len = text.size() - data_len;
  // "TQ==" has two data characters and needs two "="; a length that is already a multiple of four
  // needs none, so a text of just "=" is refused.
  const std::size_t full_pad = rest == 0 ? 0 : 4 - rest;
  const bool pad_ok = padding == Base64Padding::required    ? pad_len == full_pad
                      : padding == Base64Padding::forbidden ? pad_len == 0
                                                            : (pad_len == 0 || pad_len == full_pad);
  if (!pad_ok) return std::unexpected(std::string("Invalid padding."));

  Bytes out;
  out.reserve(data_len / 4 * 3 + 2);
  // Only for indexes below data_len, where the scan has ruled out the marker value.
  auto at = [&](std::size_t i) { return std::uint32_t{table[static_cast<unsigned char>(text[i])]}; };
  std::size_t i = 0;
  for (; i + 4 <= data_len; i += 4) {
    const std::uint32_t n = (at(i) << 18) | (at(i + 1) << 12) | (at(i + 2) << 6) | at(i + 3);
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(n));
  }
  if (rest == 0) return out;
  // Two characters carry one byte (4 spare bits), three carry two (2 spare bits).
  const std::uint32_t last = at(data_len - 1);
  const std::uint32_t spare_mask = rest == 2 ? 0x0F : 0x03;
  // "TR==" would otherwise decode to the same byte as "TQ==": R is 17, whose low four bits are 1,
  // so it is refused as symbol 82 at offset 1.
  if ((last & spare_mask) != 0) {
    return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(text[data_len - 1]),
                                       data_len - 1));
  }
  std::uint32_t n = (at(i) << 18) | (at(i + 1) << 12);
  if (rest == 3) n |= at(i + 2) << 6;
  out.push_back(static_cast<std::uint8_t>(n >> 16));
  if (rest == 3) out.push_back(static_cast<std::uint8_t>(n >> 8));
  return out;
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::string encode_base64(std::span<const std::uint8_t> bytes) { return encode(bytes, kStandardAlphabet, true); }

std::string encode_base64(std::string_view bytes) { return encode_base64(as_bytes(bytes)); }

std::string encode_base64url(std::span<const std::uint8_t> bytes, bool padded) {
  return encode(bytes, kUrlAlphabet, padded);
}

std::expected<Bytes, std::string> decode_base64(std::string_view text) {
  return decode(text, kStandardTable, Base64Padding::required);
}

std::expected<Bytes, std::string> decode_base64url(std::string_view text, Base64Padding padding) {
  return decode(text, kUrlTable, padding);
}

// Characters are swapped one for one and padding goes at the end, so error offsets still fit the
// caller's text. The symbol value may not: "Q-" is reported with 43, the "+" that replaced "-". A
// length of one more than a multiple of four still fails, despite the "=" added.
std::expected<Bytes, std::string> decode_base64_token_segment(std::string_view text) {
  std::string standard(text);
  for (char& c : standard) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (standard.size() % 4 != 0) standard += '=';
  return decode_base64(standard);
}

}  // namespace orvex::codec
