/*
 * Builds a tree of values by recursive descent, leaving syntax, depth and error positions to the
 * Scanner. parse_value asks what kind of value comes next, then reads it whole; a false result is
 * passed up at once, and parse fetches the error that the scanner kept.
 */
#include "base/json/parse.hpp"

namespace orvex::json {

// Recursion is bounded by the scanner's depth counter (127 levels).
bool parse_value(Scanner& in, Value& out) {
  using Start = Scanner::Start;
  Start start;
  if (!in.value_start(start)) return false;
  switch (start) {
    case Start::null: out = Value(); return true;
    case Start::true_literal: out = Value(true); return true;
    case Start::false_literal: out = Value(false); return true;
    case Start::number: {
      Number n;
      if (!in.number(n)) return false;
      switch (n.kind) {
        case Number::Kind::unsigned_integer: out = Value(static_cast<unsigned long long>(n.u)); break;
        case Number::Kind::signed_integer: out = Value(static_cast<long long>(n.i)); break;
        case Number::Kind::floating: out = Value(n.f); break;
      }
      return true;
    }
    case Start::string: {
      std::string_view s;
      if (!in.string(s)) return false;
      // The copy is needed: the view may lie in the scanner's scratch buffer, which the next
      // string with an escape overwrites.
      out = Value(std::string(s));
      return true;
    }
    case Start::array: {
      // Takes a level of depth but passes no byte. The bracket, left unread by value_start(), must
      // be gone before next_element() looks for an item.
      if (!in.enter()) return false;
      in.eat();
      Array items;
      bool first = true;
      for (;;) {
        const Scanner::Step step = in.next_element(first);
        if (step == Scanner::Step::failed) return false;
        if (step == Scanner::Step::end) break;
        if (!parse_value(in, items.emplace_back())) return false;
      }
      out = Value(std::move(items));
      return true;
    }
    case Start::object: {
      if (!in.enter()) return false;
      in.eat();
      Object members;
      bool first = true;
      for (;;) {
        std::string_view key_view;
        const Scanner::Step step = in.next_key(first, key_view);
        if (step == Scanner::Step::failed) return false;
        if (step == Scanner::Step::end) break;
        // Copied before the member's value is read, since strings inside that value may reuse the
        // memory behind key_view.
        std::string key(key_view);
        if (!in.colon()) return false;
        Value item;
        if (!parse_value(in, item)) return false;
        members.insert_or_assign(std::move(key), std::move(item));
      }
      out = Value(std::move(members));
      return true;
    }
  }
  return false;
}

std::expected<Value, Error> parse(std::string_view text) {
  Scanner in(text);
  Value out;
  // finish() runs only after a complete value and refuses anything but white space behind it.
  if (!parse_value(in, out) || !in.finish()) return std::unexpected(in.error());
  return out;
}

}  // namespace orvex::json
