// The field table of a record: each record is declared once, as the list of its fields in
// declaration order, and everything else (both readers, both writers) is derived from it.
// See record.hpp for the whole picture and an example.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace orvex::records {

enum class Kind { required, optional, defaulted };

template <class T>
struct is_std_optional : std::false_type {};
template <class T>
struct is_std_optional<std::optional<T>> : std::true_type {};

// One field: its key (exactly as written in JSON), where it lives, its kind, and for a defaulted
// field the value an absent key gives.
template <class R, class M>
struct Field {
  using record_type = R;
  using member_type = M;

  std::string_view key;
  M R::*member;
  Kind kind;
  bool left_out_when_none = false;  // an optional field whose key is not written when none
  M fallback{};
};

// The vocabulary of a table (brought in by ORVEX_RECORD).
namespace declare {

struct Required {};
struct Optional {
  bool left_out_when_none = false;
};
struct Defaulted {};
template <class V>
struct DefaultedTo {
  V value;
};

// Absent: "missing field `{}`"; null: refused like any other wrong type.
inline constexpr Required required{};
// Absent or null: none. Written as null when none.
inline constexpr Optional optional{};
// Like optional, but when none the key is left out of the output altogether.
inline constexpr Optional optional_left_out{true};
// Absent: the type's empty value (empty text or list, false, 0); null refused.
inline constexpr Defaulted defaulted{};
// Absent: the given value.
template <class V>
DefaultedTo<std::decay_t<V>> defaulted_to(V&& v) {
  return {std::forward<V>(v)};
}

template <class R, class M>
Field<R, M> field(std::string_view key, M R::*member, Required) {
  return {key, member, Kind::required};
}

template <class R, class M>
Field<R, M> field(std::string_view key, M R::*member, Optional kind) {
  static_assert(is_std_optional<M>::value, "an optional field is held in a std::optional");
  return {key, member, Kind::optional, kind.left_out_when_none};
}

template <class R, class M>
Field<R, M> field(std::string_view key, M R::*member, Defaulted) {
  return {key, member, Kind::defaulted};
}

template <class R, class M, class V>
Field<R, M> field(std::string_view key, M R::*member, DefaultedTo<V> d) {
  return {key, member, Kind::defaulted, false, M(std::move(d.value))};
}

}  // namespace declare

template <class R, class... Fields>
struct Table {
  static_assert(sizeof...(Fields) <= 64, "a record has at most 64 fields");
  static constexpr std::size_t size = sizeof...(Fields);

  std::string_view name;  // the type name of messages: "struct {name}"
  std::string expecting;  // "struct {name}"
  std::tuple<Fields...> fields;
};

template <class R, class... Fields>
Table<R, Fields...> make_table(std::string_view name, Fields... fields) {
  static_assert((std::is_same_v<typename Fields::record_type, R> && ...),
                "every field of a table belongs to its record");
  return {name, "struct " + std::string(name), std::tuple<Fields...>(std::move(fields)...)};
}

// A record is a type for which ORVEX_RECORD declared a table (found by argument-dependent lookup,
// so records can live in any namespace).
template <class T>
concept Record = requires { orvex_record_table(std::type_identity<T>{}); };

template <Record T>
const auto& table_of() {
  return orvex_record_table(std::type_identity<T>{});
}

// The position of `key` in the table of T (declaration order), or the number of fields when T
// has no such key. Exact, byte-for-byte comparison.
template <Record T>
std::size_t field_index(std::string_view key) {
  const auto& table = table_of<T>();
  std::size_t found = table.size;
  std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        if (((f.key == key || (++i, false)) || ...)) found = i;
      },
      table.fields);
  return found;
}

}  // namespace orvex::records

// Declares the field table of `Type`, in the namespace of `Type`, after its definition.
// `Name` is the type name used in messages ("struct {Name}").
#define ORVEX_RECORD(Type, Name, ...)                                                 \
  [[maybe_unused]] inline const auto& orvex_record_table(std::type_identity<Type>) {  \
    using namespace ::orvex::records::declare;                                        \
    static const auto table = ::orvex::records::make_table<Type>(Name, __VA_ARGS__);  \
    return table;                                                                     \
  }
