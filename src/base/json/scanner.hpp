// The text reader's tokenizer: the one place that knows JSON syntax, its error texts and where each
// error is reported. Both the generic value parser and the typed record readers pull from it, so
// the two agree on every message and position.
//
// Every failing call records one error (see error()) and returns false; after a failure the
// scanner is not used again. Positions follow one rule: an error names the place where the reader
// stopped — right after what it consumed (fail), or on the byte it looked at without taking it
// (fail_peek).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json/error.hpp"
#include "base/json/unexpected.hpp"

namespace orvex::json {

// A number as read: non-negative integer, negative integer, or anything else as a double
// (fraction, exponent, integers beyond u64 / i64, and -0).
struct Number {
  enum class Kind { unsigned_integer, signed_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  Unexpected unexpected() const;
};

// Arrays and objects may nest this deep; one level more is "recursion limit exceeded".
inline constexpr int kMaxDepth = 127;

class Scanner {
 public:
  static constexpr int kEof = -1;
  // Outcome of stepping through a list or an object.
  enum class Step { item, end, failed };
  // The kind of value that begins at a byte.
  enum class Start { null, true_literal, false_literal, number, string, array, object };

  explicit Scanner(std::string_view text) : text_(text) {}
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // Skips white space (space, tab, LF, CR) and answers the next byte, or eof.
  int peek_ws() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
      ++pos_;
    }
    return kEof;
  }
  void eat() { ++pos_; }
  std::size_t index() const { return pos_; }
  std::string_view text() const { return text_; }

  bool fail(ErrorCode code);
  bool fail_peek(ErrorCode code);
  // A record rule's own text (invalid type, missing field, ...), placed where the reader stopped.
  bool fail_message(std::string message);

  // One level deeper into arrays and objects, checked before the bracket is taken.
  bool enter();
  void leave() { ++remaining_depth_; }

  // At the first byte of a value: for a bracket that is `open`, enters a level and takes it.
  // Anything else fails: end of text, or the invalid-type message naming `expected`.
  bool begin(char open, std::string_view expected);
  // After begin('['): the next element or the closing bracket (taken, level left).
  Step next_element(bool& first);
  // After begin('{'): reads the next key (colon not yet taken) or takes the closing brace.
  // The key's view lives until the next string is read.
  Step next_key(bool& first, std::string_view& key);
  bool colon();
  // The closing bracket is next and known: takes it and leaves the level.
  void close() {
    ++pos_;
    leave();
  }

  // At a value (white space skipped): what kind begins here, told by its first byte in this one
  // place. A literal is taken whole and a string's opening quote is taken; a number stays at its
  // first byte and a bracket in place. Fails at the end of the text or on a byte no value starts
  // with.
  bool value_start(Start& out);
  // The rest of a literal after its first byte ("ull" of null).
  bool ident(std::string_view rest);
  // After the opening quote.
  bool string(std::string_view& out);
  // At '-' or a digit.
  bool number(Number& out);
  // At the first byte of a value whose type was not the wanted one (not the end of the text):
  // reads a scalar to name it and fails with "invalid type: {found}, expected {expected}".
  bool invalid_type(std::string_view expected);
  // A whole value, well-formed but not looked at (an unknown key's value).
  bool skip_value();
  // After the top-level value: only white space may follow.
  bool finish();

  const Error& error() const { return error_; }

 private:
  bool escape();
  bool unicode_escape();
  bool hex4(std::uint32_t& out);
  bool skip_string();
  bool skip_escape();
  bool skip_number();
  bool number_tail(std::size_t start, bool positive, bool nonzero, Number& out);
  bool fail_at(std::size_t index, std::string message);

  std::string_view text_;
  std::size_t pos_ = 0;
  int remaining_depth_ = kMaxDepth + 1;
  std::string scratch_;
  Error error_;
};

}  // namespace orvex::json
