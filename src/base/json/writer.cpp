/*
 * Builds JSON text by appending to a string, working out commas, line breaks and indentation from
 * a stack with one flag per open container. A scalar or an opening bracket first lets before_value
 * put down the separator; key writes a member's separator itself and sets a flag so that the value
 * after it adds none. The caller must pair opens with closes and, inside an object, write a key
 * before each value.
 */
#include "base/json/writer.hpp"

#include "base/json/number_format.hpp"

namespace orvex::json {

std::size_t quoted_length(std::string_view s) {
  std::size_t length = s.size() + 2;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    const bool short_form = c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    length += short_form ? 1 : 5;
  }
  return length;
}

void append_quoted(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Bytes that need no escape are copied in runs: for ab"c this appends ab, run becomes 3, and
    // the append after the loop adds c.
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

void Writer::newline_and_indent(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // With no container open this is a top-level value, which gets no separator.
  if (has_items_.empty()) return;
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
  if (style_ == Style::pretty) newline_and_indent(has_items_.size());
}

void Writer::key(std::string_view name) {
  if (!has_items_.empty()) {
    if (has_items_.back()) out_ += ',';
    has_items_.back() = true;
    if (style_ == Style::pretty) newline_and_indent(has_items_.size());
  }
  append_quoted(out_, name);
  out_ += style_ == Style::pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::open(char bracket) {
  // Must come before the push: the comma and the item mark belong to the enclosing container, not
  // to the new one.
  before_value();
  out_ += bracket;
  has_items_.push_back(false);
}

void Writer::close(char bracket) {
  const bool had_items = !has_items_.empty() && has_items_.back();
  // Popped before indenting so that the bracket lines up with the parent's level: closing a
  // non-empty top-level array leaves depth 0, a line break and no spaces.
  if (!has_items_.empty()) has_items_.pop_back();
  if (style_ == Style::pretty && had_items) newline_and_indent(has_items_.size());
  out_ += bracket;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::u64(std::uint64_t v) {
  before_value();
  append_u64(out_, v);
}

void Writer::i64(std::int64_t v) {
  before_value();
  append_i64(out_, v);
}

void Writer::f64(double v) {
  before_value();
  append_f64(out_, v);
}

void Writer::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
}

void Writer::value(const Value& v) {
  switch (v.type()) {
    case Type::null: null(); break;
    case Type::boolean: boolean(*v.if_bool()); break;
    case Type::unsigned_integer: u64(*v.if_u64()); break;
    case Type::signed_integer: i64(*v.if_i64()); break;
    case Type::floating: f64(*v.if_double()); break;
    case Type::string: string(*v.if_string()); break;
    case Type::array:
      begin_array();
      for (const Value& item : *v.if_array()) value(item);
      end_array();
      break;
    case Type::object:
      begin_object();
      for (const auto& [name, item] : *v.if_object()) {
        key(name);
        value(item);
      }
      end_object();
      break;
  }
}

std::string to_compact(const Value& v) {
  std::string out;
  Writer(out, Style::compact).value(v);
  return out;
}

std::string to_pretty(const Value& v) {
  std::string out;
  Writer(out, Style::pretty).value(v);
  return out;
}

}  // namespace orvex::json
