/*
 * Scans a JSON text from front to back, with pos_ as the only cursor. A caller asks value_start()
 * what comes next, then reads it with number() or string(), or steps through a container with
 * enter(), next_element(), next_key() and colon(); finish() checks that nothing is left. A failing
 * call stores its error through fail_at() and returns false or Step::failed, which callers pass up
 * without reading on. Strings without escapes are views of the text, the others are decoded into
 * the shared scratch_. skip_value() passes over a value without building it.
 */
#include "base/json/scanner.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include "base/text/ascii.hpp"
#include "base/text/decimal.hpp"
#include "base/text/utf8.hpp"

namespace orvex::json {
namespace {

using text::is_ascii_digit;

// Bytes a string scan must stop at: the closing quote, an escape, a control character.
bool needs_attention(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Whether one of eight bytes needs attention (each test tells exactly whether some byte is zero, or
// below 0x20), so that the plain runs of a long string are taken eight bytes at a time.
bool word_needs_attention(std::uint64_t word) {
  // Subtracting 1 from a zero byte borrows and sets its high bit; ~v discards bytes whose high bit
  // was set already. A borrow can also mark the byte above a real hit, but never without one, so
  // the yes-or-no answer is exact.
  auto has_zero = [](std::uint64_t v) { return (v - kEachByte) & ~v & kHighBits; };
  // The same test with 0x20: 0x1F - 0x20 wraps to 0xFF and is marked, 0x20 gives 0 and is not, and
  // bytes from 0x80 up are dropped by ~word.
  const std::uint64_t control = (word - 0x20 * kEachByte) & ~word & kHighBits;
  // XOR with a repeated character turns exactly the bytes equal to it into zero.
  return (has_zero(word ^ ('"' * kEachByte)) | has_zero(word ^ ('\\' * kEachByte)) | control) != 0;
}

// The first byte holds the length mark and the top bits, each further byte six bits more: 0x20AC
// takes the third branch and becomes E2 82 AC. Surrogates must be ruled out by the caller, as
// unicode_escape() does, or the output would not be valid UTF-8.
void push_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Correctly rounded; false when the value is too large for a double (underflow gives 0).
bool parse_double(std::string_view lexeme, double& out) {
#if defined(__cpp_lib_to_chars)
  // from_chars reports overflow and underflow alike as out of range, so a failure goes on to
  // strtod_l, whose result tells an infinity from a value near zero.
  const auto res = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), out);
  if (res.ec == std::errc()) return true;
#endif
  // libc++ has no floating-point from_chars; the "C" locale keeps '.' the decimal point whatever
  // the process locale says.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // strtod_l needs a terminating zero, which a view into the text does not have.
  const std::string copy(lexeme);
  out = strtod_l(copy.c_str(), nullptr, c_locale);
  return !std::isinf(out);
}

}  // namespace

// Only the member that kind names is read; the others hold no meaningful value.
Unexpected Number::unexpected() const {
  switch (kind) {
    case Kind::unsigned_integer: return Unexpected::of_u64(u);
    case Kind::signed_integer: return Unexpected::of_i64(i);
    case Kind::floating: return Unexpected::of_f64(f);
  }
  return {};
}

// The result is false in every case, so that callers can record an error and leave in one return
// statement.
bool Scanner::fail_at(std::size_t index, std::string message) {
  error_ = error_at(text_, index, std::move(message));
  return false;
}

// For errors where the offending byte has been consumed already: pos_ then stands just behind it.
bool Scanner::fail(ErrorCode code) { return fail_at(pos_, std::string(message_of(code))); }

// For errors found by peeking: the offending byte counts as read, so the column matches that of
// fail(). In "[1 2]" the 2 is seen at offset 3 and reported at column 4. At the end of the text
// there is no byte to add.
bool Scanner::fail_peek(ErrorCode code) {
  return fail_at(pos_ < text_.size() ? pos_ + 1 : text_.size(), std::string(message_of(code)));
}

bool Scanner::fail_message(std::string message) { return fail_at(pos_, std::move(message)); }

// The level is taken before the test, so the one that brings the counter to 0 is refused. A level
// that was granted is given back by close() at the matching bracket.
bool Scanner::enter() {
  if (--remaining_depth_ == 0) return fail_peek(ErrorCode::recursion_limit_exceeded);
  return true;
}

// Opens a container of a required kind. Any other value is named in an invalid-type message,
// unless it is malformed itself: then its own syntax error is reported.
bool Scanner::begin(char open, std::string_view expected) {
  const int c = peek_ws();
  if (c == kEof) return fail_peek(ErrorCode::eof_while_parsing_value);
  if (c != static_cast<unsigned char>(open)) return invalid_type(expected);
  if (!enter()) return false;
  ++pos_;
  return true;
}

// Moves to the next element and leaves pos_ at its first byte. The caller sets first to true
// before the first call and must have passed the opening bracket; the flag turns false with the
// first item.
Scanner::Step Scanner::next_element(bool& first) {
  int c = peek_ws();
  if (c == ']') {
    close();
    return Step::end;
  }
  if (c == ',' && !first) {
    ++pos_;
    c = peek_ws();
    // The comma operator drops the false of fail_peek(), whose work is to store the error, and
    // returns the step instead. "[1,]" ends here.
    if (c == ']') return fail_peek(ErrorCode::trailing_comma), Step::failed;
    if (c == kEof) return fail_peek(ErrorCode::eof_while_parsing_value), Step::failed;
    return Step::item;
  }
  if (c == kEof) return fail_peek(ErrorCode::eof_while_parsing_list), Step::failed;
  // A comma directly after the bracket also gets here, as in "[,1]": it is reported as an item,
  // and reading that value then fails at the comma.
  if (first) {
    first = false;
    return Step::item;
  }
  fail_peek(ErrorCode::expected_list_comma_or_end);
  return Step::failed;
}

// Reads a member's key, up to and including its closing quote; colon() has to follow. The key may
// be a view of scratch_, good only until the next string with an escape is read.
Scanner::Step Scanner::next_key(bool& first, std::string_view& key) {
  int c = peek_ws();
  if (c == '}') {
    close();
    return Step::end;
  }
  if (c == ',' && !first) {
    ++pos_;
    c = peek_ws();
  } else if (c == kEof) {
    fail_peek(ErrorCode::eof_while_parsing_object);
    return Step::failed;
  } else if (first) {
    // For "{,", the comma is still in c, so it ends below as a key that is not a string.
    first = false;
  } else {
    fail_peek(ErrorCode::expected_object_comma_or_end);
    return Step::failed;
  }
  if (c == '"') {
    ++pos_;
    return string(key) ? Step::item : Step::failed;
  }
  // A closing brace gets this far only behind a comma, as in {"a":1,}; without one it was taken at
  // the top.
  if (c == '}') {
    fail_peek(ErrorCode::trailing_comma);
  } else if (c == kEof) {
    fail_peek(ErrorCode::eof_while_parsing_value);
  } else {
    fail_peek(ErrorCode::key_must_be_a_string);
  }
  return Step::failed;
}

bool Scanner::colon() {
  const int c = peek_ws();
  if (c == ':') {
    ++pos_;
    return true;
  }
  if (c == kEof) return fail_peek(ErrorCode::eof_while_parsing_object);
  return fail_peek(ErrorCode::expected_colon);
}

// How much is consumed depends on the kind: literals are read whole and a string loses its opening
// quote, while numbers and brackets stay unread. number() needs the first character, and callers
// use enter() to check the depth before they pass a bracket.
bool Scanner::value_start(Start& out) {
  switch (peek_ws()) {
    case kEof: return fail_peek(ErrorCode::eof_while_parsing_value);
    case 'n':
      ++pos_;
      out = Start::null;
      return ident("ull");
    case 't':
      ++pos_;
      out = Start::true_literal;
      return ident("rue");
    case 'f':
      ++pos_;
      out = Start::false_literal;
      return ident("alse");
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': out = Start::number; return true;
    case '"':
      ++pos_;
      out = Start::string;
      return true;
    case '[': out = Start::array; return true;
    case '{': out = Start::object; return true;
    default: return fail_peek(ErrorCode::expected_some_value);
  }
}

// The byte is passed before it is compared, so the error stands behind the wrong one: "nux" fails
// at column 3. A text that ends early, such as "nu", is an end-of-text error instead.
bool Scanner::ident(std::string_view rest) {
  for (const char want : rest) {
    if (pos_ >= text_.size()) return fail(ErrorCode::eof_while_parsing_value);
    if (text_[pos_++] != want) return fail(ErrorCode::expected_some_ident);
  }
  return true;
}

// Expects pos_ just behind the opening quote and leaves it behind the closing one. start marks the
// first byte not yet copied to scratch_; as long as no escape turns up, nothing is copied and out
// points into the text.
bool Scanner::string(std::string_view& out) {
  std::size_t start = pos_;
  bool copied = false;
  std::uint64_t taken = 0;  // the bytes taken as they are, or-ed together
  const std::size_t n = text_.size();
  for (;;) {
    while (pos_ + 8 <= n) {
      std::uint64_t word = 0;
      // memcpy allows a load from any alignment. Byte order does not matter, since the tests ask
      // only whether some byte matches; the byte loop below finds which one.
      std::memcpy(&word, text_.data() + pos_, sizeof word);
      if (word_needs_attention(word)) break;
      taken |= word;
      pos_ += sizeof word;
    }
    while (pos_ < n && !needs_attention(text_[pos_])) taken |= static_cast<unsigned char>(text_[pos_++]);
    if (pos_ == n) return fail(ErrorCode::eof_while_parsing_string);
    const char c = text_[pos_];
    if (c == '"') {
      if (copied) {
        // The run since the last escape is still missing from scratch_.
        scratch_.append(text_.data() + start, pos_ - start);
        out = scratch_;
      } else {
        out = text_.substr(start, pos_ - start);
      }
      // Passed before the check, so a UTF-8 error is placed behind the closing quote.
      ++pos_;
      // Bytes below 0x80 are UTF-8 whatever they are: only a text holding others, or an escape's
      // decoding, needs the check.
      if ((copied || (taken & kHighBits) != 0) && !orvex::text::is_valid_utf8(out)) {
        return fail(ErrorCode::invalid_unicode_code_point);
      }
      return true;
    }
    if (c == '\\') {
      if (!copied) {
        // Cleared at the first escape only: later ones add to what this string has gathered so
        // far.
        scratch_.clear();
        copied = true;
      }
      // For ab\tcd, "ab" is saved here, escape() adds the tab, start moves to the c, and the
      // closing quote adds "cd".
      scratch_.append(text_.data() + start, pos_ - start);
      ++pos_;
      if (!escape()) return false;
      start = pos_;
      continue;
    }
    // The control character counts as read in the error's column.
    ++pos_;
    return fail(ErrorCode::control_character_while_parsing_string);
  }
}

// Called with pos_ behind the backslash; appends the decoded character to scratch_.
bool Scanner::escape() {
  if (pos_ >= text_.size()) return fail(ErrorCode::eof_while_parsing_string);
  switch (text_[pos_++]) {
    case '"': scratch_ += '"'; return true;
    case '\\': scratch_ += '\\'; return true;
    case '/': scratch_ += '/'; return true;
    case 'b': scratch_ += '\b'; return true;
    case 'f': scratch_ += '\f'; return true;
    case 'n': scratch_ += '\n'; return true;
    case 'r': scratch_ += '\r'; return true;
    case 't': scratch_ += '\t'; return true;
    case 'u': return unicode_escape();
    default: return fail(ErrorCode::invalid_escape);
  }
}

bool Scanner::hex4(std::uint32_t& out) {
  if (pos_ + 4 > text_.size()) {
    // An escape cut short is reported at the end of the text, not at its first digit.
    pos_ = text_.size();
    return fail(ErrorCode::eof_while_parsing_string);
  }
  out = 0;
  for (int k = 0; k < 4; ++k) {
    const int v = text::hex_value(text_[pos_++]);
    if (v < 0) return fail(ErrorCode::invalid_escape);
    // Each digit moves the earlier ones up by four bits: 00e9 gives 0xE9.
    out = (out << 4) | static_cast<std::uint32_t>(v);
  }
  return true;
}

bool Scanner::unicode_escape() {
  std::uint32_t n1 = 0;
  if (!hex4(n1)) return false;
  // A trailing surrogate cannot come first; it shares its error code with a leading one that is
  // followed by the wrong value.
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) return fail(ErrorCode::lone_leading_surrogate_in_hex_escape);
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    push_utf8(scratch_, n1);
    return true;
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (const char want : {'\\', 'u'}) {
    if (pos_ >= text_.size()) return fail(ErrorCode::eof_while_parsing_string);
    if (text_[pos_++] != want) return fail(ErrorCode::unexpected_end_of_hex_escape);
  }
  std::uint32_t n2 = 0;
  if (!hex4(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(ErrorCode::lone_leading_surrogate_in_hex_escape);
  // Each surrogate carries ten bits: D83D and DE00 give (0x3D << 10 | 0x200) + 0x10000 = 0x1F600.
  push_utf8(scratch_, (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return true;
}

// Finds the closing quote as string() does, but stores nothing and does not check the UTF-8.
bool Scanner::skip_string() {
  const std::size_t n = text_.size();
  for (;;) {
    while (pos_ < n && !needs_attention(text_[pos_])) ++pos_;
    if (pos_ == n) return fail(ErrorCode::eof_while_parsing_string);
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c != '\\') return fail(ErrorCode::control_character_while_parsing_string);
    ++pos_;
    if (!skip_escape()) return false;
  }
}

bool Scanner::skip_escape() {
  if (pos_ >= text_.size()) return fail(ErrorCode::eof_while_parsing_string);
  switch (text_[pos_++]) {
    case '"':
    case '\\':
    case '/':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't': return true;
    case 'u': {
      // Surrogates are not checked here: the value is not used.
      std::uint32_t ignored = 0;
      // Four hexadecimal digits are still required.
      return hex4(ignored);
    }
    default: return fail(ErrorCode::invalid_escape);
  }
}

// Keeps integers exact where they fit. A fraction, an exponent or too many digits hands over to
// number_tail(), which converts the whole lexeme again from start, sign included.
bool Scanner::number(Number& out) {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  bool positive = true;
  if (pos_ < n && text_[pos_] == '-') {
    ++pos_;
    positive = false;
  }
  if (pos_ >= n) return fail(ErrorCode::eof_while_parsing_value);
  const char first = text_[pos_++];
  std::uint64_t significand = 0;
  if (first == '0') {
    // Only one leading zero.
    if (pos_ < n && is_ascii_digit(text_[pos_])) return fail_peek(ErrorCode::invalid_number);
  } else if (is_ascii_digit(first)) {
    // Starts at the digit already passed. read_decimal() takes what it reads off the front of the
    // view, so the length left over gives the new position: for "120," one byte is left and pos_
    // becomes 4 - 1 = 3.
    std::string_view digits = text_.substr(pos_ - 1);
    const auto value = text::read_decimal(digits);
    if (!value) {
      // Too long for u64: it becomes a double.
      while (pos_ < n && is_ascii_digit(text_[pos_])) ++pos_;
      // The first digit was 1 to 9, so the number is known not to be zero.
      return number_tail(start, positive, true, out);
    }
    significand = *value;
    pos_ = n - digits.size();
  } else {
    return fail(ErrorCode::invalid_number);
  }
  if (pos_ < n && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E')) {
    return number_tail(start, positive, significand != 0, out);
  }
  if (positive) {
    out = Number{.kind = Number::Kind::unsigned_integer, .u = significand};
  } else if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
    // Negating while still unsigned avoids signed overflow: 2^63 maps to itself and converts to
    // the smallest int64.
    out = Number{.kind = Number::Kind::signed_integer, .i = static_cast<std::int64_t>(0 - significand)};
  } else {
    // -0 and negatives beyond i64 are doubles.
    out = Number{.kind = Number::Kind::floating, .f = -static_cast<double>(significand)};
  }
  return true;
}

// Continues behind the integer digits; both the fraction and the exponent may be absent. nonzero
// says whether a digit other than 0 has been seen, which decides the outcome for a huge exponent.
bool Scanner::number_tail(std::size_t start, bool positive, bool nonzero, Number& out) {
  const std::size_t n = text_.size();
  if (pos_ < n && text_[pos_] == '.') {
    ++pos_;
    std::size_t digits = 0;
    while (pos_ < n && is_ascii_digit(text_[pos_])) {
      nonzero = nonzero || text_[pos_] != '0';
      ++pos_;
      ++digits;
    }
    if (digits == 0) {
      // A point needs a digit behind it: "1." is an end-of-text error, "1.x" an invalid number.
      return fail_peek(pos_ >= n ? ErrorCode::eof_while_parsing_value : ErrorCode::invalid_number);
    }
  }
  if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    bool positive_exp = true;
    if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) {
      positive_exp = text_[pos_] == '+';
      ++pos_;
    }
    if (pos_ >= n) return fail(ErrorCode::eof_while_parsing_value);
    if (!is_ascii_digit(text_[pos_++])) return fail(ErrorCode::invalid_number);
    std::string_view digits = text_.substr(pos_ - 1);
    if (!text::read_decimal(digits, std::numeric_limits<std::int32_t>::max())) {
      // An exponent beyond i32: infinity is refused (after the digit that went past), anything
      // that tends to zero is zero.
      pos_ = n - digits.size() + 1;
      // 1e99999999999 is refused, while 0e99999999999 and 1e-99999999999 go on to become zero.
      if (nonzero && positive_exp) return fail(ErrorCode::number_out_of_range);
      while (pos_ < n && is_ascii_digit(text_[pos_])) ++pos_;
      // The sign survives on a zero.
      out = Number{.kind = Number::Kind::floating, .f = positive ? 0.0 : -0.0};
      return true;
    }
    pos_ = n - digits.size();
  }
  double value = 0;
  // Catches exponents that fit in an i32 but not in a double, such as 1e400.
  if (!parse_double(text_.substr(start, pos_ - start), value)) return fail(ErrorCode::number_out_of_range);
  out = Number{.kind = Number::Kind::floating, .f = value};
  return true;
}

// Checks the form of a number without computing it, so its size plays no part.
bool Scanner::skip_number() {
  const std::size_t n = text_.size();
  if (pos_ < n && text_[pos_] == '-') ++pos_;
  // The zero byte stands for the end of the text; as it is no digit, it falls into the error
  // branch below.
  const char first = pos_ < n ? text_[pos_++] : '\0';
  if (first == '0') {
    if (pos_ < n && is_ascii_digit(text_[pos_])) return fail_peek(ErrorCode::invalid_number);
  } else if (is_ascii_digit(first)) {
    while (pos_ < n && is_ascii_digit(text_[pos_])) ++pos_;
  } else {
    return fail(ErrorCode::invalid_number);
  }
  if (pos_ < n && text_[pos_] == '.') {
    ++pos_;
    const std::size_t digits_at = pos_;
    while (pos_ < n && is_ascii_digit(text_[pos_])) ++pos_;
    if (pos_ == digits_at) return fail_peek(ErrorCode::invalid_number);
  }
  if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    const char c = pos_ < n ? text_[pos_++] : '\0';
    if (!is_ascii_digit(c)) return fail(ErrorCode::invalid_number);
    while (pos_ < n && is_ascii_digit(text_[pos_])) ++pos_;
  }
  return true;
}

// Reads the value found, so that the message can name it, and returns false on every path. If that
// value is malformed, its syntax error takes the place of the type error.
bool Scanner::invalid_type(std::string_view expected) {
  Start start;
  if (!value_start(start)) return false;
  Unexpected found;
  std::string_view text;
  Number number_value;
  switch (start) {
    case Start::null: found.kind = Unexpected::Kind::null; break;
    case Start::true_literal: found = Unexpected{.kind = Unexpected::Kind::boolean, .boolean = true}; break;
    case Start::false_literal: found = Unexpected{.kind = Unexpected::Kind::boolean, .boolean = false}; break;
    case Start::number:
      if (!number(number_value)) return false;
      found = number_value.unexpected();
      break;
    case Start::string:
      if (!string(text)) return false;
      // The view may lie in scratch_; it holds because the message is built before another string
      // is read.
      found = Unexpected{.kind = Unexpected::Kind::string, .s = text};
      break;
    // Brackets are named without being read: the error stands before them.
    case Start::array: found.kind = Unexpected::Kind::sequence; break;
    case Start::object: found.kind = Unexpected::Kind::map; break;
  }
  return fail_message(invalid_type_message(found, expected));
}

// Iterative, with the same depth bound as everything else: an unknown key cannot smuggle in a
// nesting that the rest of the reader would refuse.
bool Scanner::skip_value() {
  // A stack of the brackets still open. enter() runs before each push, so the depth limit bounds
  // top as well.
  char frames[kMaxDepth + 1];
  int top = 0;
  for (;;) {
    Start start;
    if (!value_start(start)) return false;
    bool opened = false;
    switch (start) {
      case Start::null:
      case Start::true_literal:
      case Start::false_literal: break;
      case Start::number:
        if (!skip_number()) return false;
        break;
      case Start::string:
        if (!skip_string()) return false;
        break;
      case Start::array:
      case Start::object:
        if (!enter()) return false;
        ++pos_;
        frames[top++] = start == Start::array ? '[' : '{';
        opened = true;
        break;
    }
    // A scalar outside any container is the whole value.
    if (top == 0) return true;
    // Right behind an opening bracket a comma is not accepted; behind a finished value it is.
    bool accept_comma = !opened;
    char frame = frames[top - 1];
    // Takes all the closing brackets that follow a value, then stops in front of the next item. In
    // "[[1],2]", after the 1, the first ] closes the inner list, the comma ends the loop and the
    // outer loop reads the 2.
    for (;;) {
      const int d = peek_ws();
      if (d == ',' && accept_comma) {
        ++pos_;
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        close();
        if (--top == 0) return true;
        frame = frames[top - 1];
        // The container just closed is a finished value of its parent, so a comma may follow.
        accept_comma = true;
        continue;
      }
      if (d == kEof) {
        return fail_peek(frame == '[' ? ErrorCode::eof_while_parsing_list : ErrorCode::eof_while_parsing_object);
      }
      if (accept_comma) {
        return fail_peek(frame == '[' ? ErrorCode::expected_list_comma_or_end
                                      : ErrorCode::expected_object_comma_or_end);
      }
      // Only the first item of a container gets here, as it has no comma before it.
      break;
    }
    // The key and its colon are taken here, so that the outer loop starts at a value in lists and
    // objects alike.
    if (frame == '{') {
      const int k = peek_ws();
      if (k == kEof) return fail_peek(ErrorCode::eof_while_parsing_object);
      if (k != '"') return fail_peek(ErrorCode::key_must_be_a_string);
      ++pos_;
      if (!skip_string() || !colon()) return false;
    }
  }
}

// White space may follow the value; any other byte is an error.
bool Scanner::finish() {
  if (peek_ws() != kEof) return fail_peek(ErrorCode::trailing_characters);
  return true;
}

}  // namespace orvex::json
