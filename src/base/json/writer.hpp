// JSON text output, compact or pretty, appended to a caller's string.
//
//   std::string out;
//   json::Writer w(out, json::Style::pretty);
//   w.begin_object(); w.key("a"); w.u64(1); w.key("b"); w.begin_array(); w.end_array(); w.end_object();
//   // {\n  "a": 1,\n  "b": []\n}
//
// Pretty: two spaces per level, one member or element per line, "key": value, empty {} and [],
// no final line feed. Writing never fails: non-finite doubles become null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"

namespace orvex::json {

enum class Style { compact, pretty };

class Writer {
 public:
  explicit Writer(std::string& out, Style style = Style::compact) : out_(out), style_(style) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // The next value written is this key's.
  void key(std::string_view name);

  void null();
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v);
  void string(std::string_view s);
  void value(const Value& v);

 private:
  void before_value();
  void open(char bracket);
  void close(char bracket);
  void newline_and_indent(std::size_t depth);

  std::string& out_;
  Style style_;
  std::vector<bool> has_items_;  // one entry per open object or array
  bool after_key_ = false;
};

// "\"...\"" with only \" \\ \b \t \n \f \r as short escapes and \u00xx for the other controls;
// "/", U+007F and non-ASCII bytes are written as they are.
void append_quoted(std::string& out, std::string_view s);
// How many bytes append_quoted adds for `s`, its two quotes included: room for a long text can be
// made once rather than by growing the buffer on the way.
std::size_t quoted_length(std::string_view s);

std::string to_compact(const Value& v);
std::string to_pretty(const Value& v);

}  // namespace orvex::json
