// How each field type is read (from JSON text and from a parsed value) and written.
//
// Codec<T> has three members:
//   static bool read(json::Scanner& in, T& out);                        // text; error left in `in`
//   static bool read(const json::Value& v, T& out, std::string& error); // parsed argument value
//   static void write(json::Writer& w, const T& v);
// On failure `out` may hold a partial value: callers read into a fresh object and drop it.
//
// A type held in a JSON string with a conversion of its own (a date-time) plugs in with
//   template <> struct orvex::records::Codec<MyTime> : orvex::records::TextCodec<MyTime, MyTimeText> {};
// where MyTimeText has `static constexpr std::string_view expecting` (the wanted part of
// invalid-type messages), `static std::expected<MyTime, std::string> parse(std::string_view)`
// (the error is the message alone; the text path adds the position) and
// `static void format(const MyTime&, std::string& out)`.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/json/parse.hpp"
#include "base/json/scanner.hpp"
#include "base/json/unexpected.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/records/record_table.hpp"
#include "base/text/ascii.hpp"

namespace orvex::records {

template <class T>
struct Codec;

// ---- text --------------------------------------------------------------------------------------

template <>
struct Codec<std::string> {
  static constexpr std::string_view expecting = "a string";
  static bool read(json::Scanner& in, std::string& out) {
    const int c = in.peek_ws();
    if (c == json::Scanner::kEof) return in.fail_peek(json::ErrorCode::eof_while_parsing_value);
    if (c != '"') return in.invalid_type(expecting);
    in.eat();
    std::string_view s;
    if (!in.string(s)) return false;
    out.assign(s);
    return true;
  }
  static bool read(const json::Value& v, std::string& out, std::string& error) {
    const std::string* s = v.if_string();
    if (s == nullptr) {
      error = json::invalid_type_message(json::Unexpected::of(v), expecting);
      return false;
    }
    out = *s;
    return true;
  }
  static void write(json::Writer& w, const std::string& v) { w.string(v); }
};

// ---- boolean -----------------------------------------------------------------------------------

template <>
struct Codec<bool> {
  static constexpr std::string_view expecting = "a boolean";
  static bool read(json::Scanner& in, bool& out) {
    const int c = in.peek_ws();
    if (c == json::Scanner::kEof) return in.fail_peek(json::ErrorCode::eof_while_parsing_value);
    if (c == 't') {
      in.eat();
      out = true;
      return in.ident("rue");
    }
    if (c == 'f') {
      in.eat();
      out = false;
      return in.ident("alse");
    }
    return in.invalid_type(expecting);
  }
  static bool read(const json::Value& v, bool& out, std::string& error) {
    const bool* b = v.if_bool();
    if (b == nullptr) {
      error = json::invalid_type_message(json::Unexpected::of(v), expecting);
      return false;
    }
    out = *b;
    return true;
  }
  static void write(json::Writer& w, bool v) { w.boolean(v); }
};

// ---- integers and doubles ----------------------------------------------------------------------

namespace detail {

template <class I>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

// Integers only, within the width: a fraction or exponent is the wrong type even when whole
// (17.0), a value beyond the width or a negative one for an unsigned field is an invalid value.
template <class I>
bool accept_integer(const json::Number& n, I& out, std::string& error) {
  constexpr std::string_view name = integer_name<I>();
  using Kind = json::Number::Kind;
  switch (n.kind) {
    case Kind::unsigned_integer:
      if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        out = static_cast<I>(n.u);
        return true;
      }
      error = json::invalid_value_message(json::Unexpected::of_u64(n.u), name);
      return false;
    case Kind::signed_integer:
      if constexpr (std::is_signed_v<I>) {
        if (n.i >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
          out = static_cast<I>(n.i);
          return true;
        }
      }
      error = json::invalid_value_message(json::Unexpected::of_i64(n.i), name);
      return false;
    case Kind::floating: break;
  }
  error = json::invalid_type_message(json::Unexpected::of_f64(n.f), name);
  return false;
}

inline bool number_of(const json::Value& v, json::Number& n) {
  if (const auto* u = v.if_u64()) {
    n = {.kind = json::Number::Kind::unsigned_integer, .u = *u};
  } else if (const auto* i = v.if_i64()) {
    n = {.kind = json::Number::Kind::signed_integer, .i = *i};
  } else if (const auto* f = v.if_double()) {
    n = {.kind = json::Number::Kind::floating, .f = *f};
  } else {
    return false;
  }
  return true;
}

// At a value that should be a number: reads it, or fails naming what is there instead.
inline bool read_number(json::Scanner& in, json::Number& n, std::string_view expecting) {
  const int c = in.peek_ws();
  if (c == json::Scanner::kEof) return in.fail_peek(json::ErrorCode::eof_while_parsing_value);
  if (c == '-' || text::is_ascii_digit(static_cast<char>(c))) return in.number(n);  // kEof (-1) is byte 0xFF here: no digit
  return in.invalid_type(expecting);
}

}  // namespace detail

template <class I>
  requires(std::integral<I> && !std::same_as<I, bool> && !std::same_as<I, char>)
struct Codec<I> {
  static constexpr std::string_view expecting = detail::integer_name<I>();
  static bool read(json::Scanner& in, I& out) {
    json::Number n;
    if (!detail::read_number(in, n, expecting)) return false;
    std::string error;
    if (!detail::accept_integer(n, out, error)) return in.fail_message(std::move(error));
    return true;
  }
  static bool read(const json::Value& v, I& out, std::string& error) {
    json::Number n;
    if (!detail::number_of(v, n)) {
      error = json::invalid_type_message(json::Unexpected::of(v), expecting);
      return false;
    }
    return detail::accept_integer(n, out, error);
  }
  static void write(json::Writer& w, I v) {
    if constexpr (std::is_signed_v<I>) {
      w.i64(v);
    } else {
      w.u64(v);
    }
  }
};

template <>
struct Codec<double> {
  static constexpr std::string_view expecting = "f64";
  static double as_double(const json::Number& n) {
    switch (n.kind) {
      case json::Number::Kind::unsigned_integer: return static_cast<double>(n.u);
      case json::Number::Kind::signed_integer: return static_cast<double>(n.i);
      case json::Number::Kind::floating: break;
    }
    return n.f;
  }
  static bool read(json::Scanner& in, double& out) {
    json::Number n;
    if (!detail::read_number(in, n, expecting)) return false;
    out = as_double(n);
    return true;
  }
  static bool read(const json::Value& v, double& out, std::string& error) {
    json::Number n;
    if (!detail::number_of(v, n)) {
      error = json::invalid_type_message(json::Unexpected::of(v), expecting);
      return false;
    }
    out = as_double(n);
    return true;
  }
  static void write(json::Writer& w, double v) { w.f64(v); }
};

// ---- a raw JSON value --------------------------------------------------------------------------

template <>
struct Codec<json::Value> {
  static bool read(json::Scanner& in, json::Value& out) { return json::parse_value(in, out); }
  static bool read(const json::Value& v, json::Value& out, std::string&) {
    out = v;
    return true;
  }
  static void write(json::Writer& w, const json::Value& v) { w.value(v); }
};

// ---- optional, list, map -----------------------------------------------------------------------

// null and (in a record) an absent key are none; anything else must read as T.
template <class T>
struct Codec<std::optional<T>> {
  static bool read(json::Scanner& in, std::optional<T>& out) {
    if (in.peek_ws() == 'n') {
      in.eat();
      out.reset();
      return in.ident("ull");
    }
    return Codec<T>::read(in, out.emplace());
  }
  static bool read(const json::Value& v, std::optional<T>& out, std::string& error) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    return Codec<T>::read(v, out.emplace(), error);
  }
  static void write(json::Writer& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(w, *v);
    } else {
      w.null();
    }
  }
};

// Order kept; the first bad element refuses the whole list.
template <class T, class A>
struct Codec<std::vector<T, A>> {
  static constexpr std::string_view expecting = "a sequence";
  static bool read(json::Scanner& in, std::vector<T, A>& out) {
    if (!in.begin('[', expecting)) return false;
    out.clear();
    bool first = true;
    for (;;) {
      const auto step = in.next_element(first);
      if (step == json::Scanner::Step::end) return true;
      if (step == json::Scanner::Step::failed) return false;
      if (!Codec<T>::read(in, out.emplace_back())) return false;
    }
  }
  static bool read(const json::Value& v, std::vector<T, A>& out, std::string& error) {
    const json::Array* items = v.if_array();
    if (items == nullptr) {
      error = json::invalid_type_message(json::Unexpected::of(v), expecting);
      return false;
    }
    out.clear();
    out.reserve(items->size());
    for (const json::Value& item : *items) {
      if (!Codec<T>::read(item, out.emplace_back(), error)) return false;
    }
    return true;
  }
  static void write(json::Writer& w, const std::vector<T, A>& v) {
    w.begin_array();
    for (const T& item : v) Codec<T>::write(w, item);
    w.end_array();
  }
};

// Free keys; a key repeated in a text replaces the earlier entry (no error, unlike record keys).
template <class T, class C, class A>
struct Codec<std::map<std::string, T, C, A>> {
  using Map = std::map<std::string, T, C, A>;
  static constexpr std::string_view expecting = "a map";
  static bool read(json::Scanner& in, Map& out) {
    if (!in.begin('{', expecting)) return false;
    out.clear();
    bool first = true;
    for (;;) {
      std::string_view key_view;
      const auto step = in.next_key(first, key_view);
      if (step == json::Scanner::Step::end) return true;
      if (step == json::Scanner::Step::failed) return false;
      std::string key(key_view);
      if (!in.colon()) return false;
      T item{};
      if (!Codec<T>::read(in, item)) return false;
      out.insert_or_assign(std::move(key), std::move(item));
    }
  }
  static bool read(const json::Value& v, Map& out, std::string& error) {
    const json::Object* members = v.if_object();
    if (members == nullptr) {
      error = json::invalid_type_message(json::Unexpected::of(v), expecting);
      return false;
    }
    out.clear();
    for (const auto& [key, item] : *members) {
      T value{};
      if (!Codec<T>::read(item, value, error)) return false;
      out.insert_or_assign(key, std::move(value));
    }
    return true;
  }
  static void write(json::Writer& w, const Map& v) {
    w.begin_object();
    for (const auto& [key, item] : v) {
      w.key(key);
      Codec<T>::write(w, item);
    }
    w.end_object();
  }
};

// ---- a type held in a JSON string (date-time hook) ---------------------------------------------

template <class T, class Conv>
struct TextCodec {
  static bool read(json::Scanner& in, T& out) {
    const int c = in.peek_ws();
    if (c == json::Scanner::kEof) return in.fail_peek(json::ErrorCode::eof_while_parsing_value);
    if (c != '"') return in.invalid_type(Conv::expecting);
    in.eat();
    std::string_view s;
    if (!in.string(s)) return false;
    auto parsed = Conv::parse(s);
    if (!parsed) return in.fail_message(std::move(parsed.error()));
    out = std::move(*parsed);
    return true;
  }
  static bool read(const json::Value& v, T& out, std::string& error) {
    const std::string* s = v.if_string();
    if (s == nullptr) {
      error = json::invalid_type_message(json::Unexpected::of(v), Conv::expecting);
      return false;
    }
    auto parsed = Conv::parse(*s);
    if (!parsed) {
      error = std::move(parsed.error());
      return false;
    }
    out = std::move(*parsed);
    return true;
  }
  static void write(json::Writer& w, const T& v) {
    std::string s;
    Conv::format(v, s);
    w.string(s);
  }
};

// ---- records -----------------------------------------------------------------------------------

namespace detail {

template <class R, class F>
void apply_absent(R& rec, const F& f) {
  if (f.kind == Kind::defaulted) {
    rec.*(f.member) = f.fallback;
  } else {
    rec.*(f.member) = typename F::member_type{};
  }
}

// The first missing required field in declaration order, or nullptr; fills in the others.
template <class R, class T>
const std::string_view* finish_absent(const T& table, R& rec, std::uint64_t seen) {
  const std::string_view* missing = nullptr;
  std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        (
            [&] {
              const bool present = (seen >> i++) & 1U;
              if (present || missing != nullptr) return;
              if (f.kind == Kind::required) {
                missing = &f.key;
              } else {
                apply_absent(rec, f);
              }
            }(),
            ...);
      },
      table.fields);
  return missing;
}

inline std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
inline std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

template <class R>
bool read_record(json::Scanner& in, R& rec) {
  const auto& table = table_of<R>();
  using TableT = std::remove_cvref_t<decltype(table)>;
  if (!in.begin('{', table.expecting)) return false;
  std::uint64_t seen = 0;
  bool first = true;
  for (;;) {
    std::string_view key;
    const auto step = in.next_key(first, key);
    if (step == json::Scanner::Step::failed) return false;
    if (step == json::Scanner::Step::end) break;
    bool ok = true;
    const bool known = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return ([&] {
        const auto& f = std::get<I>(table.fields);
        if (f.key != key) return false;
        if (seen & (std::uint64_t{1} << I)) {
          // Reported where the reader stopped: after the key and the white space behind it.
          in.peek_ws();
          ok = in.fail_message(duplicate_field(key));
        } else {
          seen |= std::uint64_t{1} << I;
          using M = typename std::remove_cvref_t<decltype(f)>::member_type;
          ok = in.colon() && Codec<M>::read(in, rec.*(f.member));
        }
        return true;
      }() || ...);
    }(std::make_index_sequence<TableT::size>{});
    if (!known) ok = in.colon() && in.skip_value();
    if (!ok) return false;
  }
  // After the closing brace, as the reader has taken it.
  if (const std::string_view* missing = finish_absent(table, rec, seen)) {
    return in.fail_message(missing_field(*missing));
  }
  return true;
}

// Keys in the order the value holds them: ascending bytes, so the first offending key in that
// order is the one reported. Messages carry no position and no path.
template <class R>
bool read_record(const json::Value& v, R& rec, std::string& error) {
  const auto& table = table_of<R>();
  using TableT = std::remove_cvref_t<decltype(table)>;
  const json::Object* members = v.if_object();
  if (members == nullptr) {
    error = json::invalid_type_message(json::Unexpected::of(v), table.expecting);
    return false;
  }
  std::uint64_t seen = 0;
  for (const auto& [key, item] : *members) {
    bool ok = true;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      return ([&] {
        const auto& f = std::get<I>(table.fields);
        if (f.key != key) return false;
        seen |= std::uint64_t{1} << I;
        using M = typename std::remove_cvref_t<decltype(f)>::member_type;
        ok = Codec<M>::read(item, rec.*(f.member), error);
        return true;
      }() || ...);
    }(std::make_index_sequence<TableT::size>{});
    if (!ok) return false;
  }
  if (const std::string_view* missing = finish_absent(table, rec, seen)) {
    error = missing_field(*missing);
    return false;
  }
  return true;
}

template <class R>
void write_record(json::Writer& w, const R& rec) {
  const auto& table = table_of<R>();
  w.begin_object();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              const auto& value = rec.*(f.member);
              using M = typename std::remove_cvref_t<decltype(f)>::member_type;
              if constexpr (is_std_optional<M>::value) {
                if (f.left_out_when_none && !value) return;
              }
              w.key(f.key);
              Codec<M>::write(w, value);
            }(),
            ...);
      },
      table.fields);
  w.end_object();
}

}  // namespace detail

template <Record R>
struct Codec<R> {
  static bool read(json::Scanner& in, R& out) { return detail::read_record(in, out); }
  static bool read(const json::Value& v, R& out, std::string& error) { return detail::read_record(v, out, error); }
  static void write(json::Writer& w, const R& v) { detail::write_record(w, v); }
};

// A type with a Codec: a record or a plain field type (a command argument may be either).
template <class T>
concept Readable = requires(json::Scanner& in, T& out) { Codec<T>::read(in, out); };

}  // namespace orvex::records
