#include "base/json/parse.hpp"

namespace orvex::json {

// Recursion is bounded by the scanner's depth counter (127 levels).
bool parse_value(Scanner& in, Value& out) {
  switch (in.peek_ws()) {
    case Scanner::eof: return in.fail_peek(ErrorCode::eof_while_parsing_value);
    case 'n':
      in.eat();
      if (!in.ident("ull")) return false;
      out = Value();
      return true;
    case 't':
      in.eat();
      if (!in.ident("rue")) return false;
      out = Value(true);
      return true;
    case 'f':
      in.eat();
      if (!in.ident("alse")) return false;
      out = Value(false);
      return true;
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
    case '9': {
      Number n;
      if (!in.number(n)) return false;
      switch (n.kind) {
        case Number::Kind::unsigned_integer: out = Value(static_cast<unsigned long long>(n.u)); break;
        case Number::Kind::signed_integer: out = Value(static_cast<long long>(n.i)); break;
        case Number::Kind::floating: out = Value(n.f); break;
      }
      return true;
    }
    case '"': {
      in.eat();
      std::string_view s;
      if (!in.string(s)) return false;
      out = Value(std::string(s));
      return true;
    }
    case '[': {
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
    case '{': {
      if (!in.enter()) return false;
      in.eat();
      Object members;
      bool first = true;
      for (;;) {
        std::string_view key_view;
        const Scanner::Step step = in.next_key(first, key_view);
        if (step == Scanner::Step::failed) return false;
        if (step == Scanner::Step::end) break;
        std::string key(key_view);
        if (!in.colon()) return false;
        Value item;
        if (!parse_value(in, item)) return false;
        members.insert_or_assign(std::move(key), std::move(item));
      }
      out = Value(std::move(members));
      return true;
    }
    default: return in.fail_peek(ErrorCode::expected_some_value);
  }
}

std::expected<Value, Error> parse(std::string_view text) {
  Scanner in(text);
  Value out;
  if (!parse_value(in, out) || !in.finish()) return std::unexpected(in.error());
  return out;
}

}  // namespace orvex::json
