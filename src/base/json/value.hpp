// A generic JSON value: what a text holds when no record is imposed on it.
//
// Numbers keep the three forms a reader can tell apart: a non-negative integer (u64), a negative
// integer (i64) and anything else as a double. Objects are maps sorted by the bytes of their keys,
// which is the order the command-argument path reads them in and the order of the canonical form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvex::json {

class Value;
using Array = std::vector<Value>;
// std::less<> so that lookups take a string_view; std::string compares as unsigned bytes.
using Object = std::map<std::string, Value, std::less<>>;

enum class Type { null, boolean, unsigned_integer, signed_integer, floating, string, array, object };

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : data_(b) {}
  Value(int v) : Value(static_cast<long long>(v)) {}
  Value(long v) : Value(static_cast<long long>(v)) {}
  Value(long long v);
  Value(unsigned v) : data_(static_cast<std::uint64_t>(v)) {}
  Value(unsigned long v) : data_(static_cast<std::uint64_t>(v)) {}
  Value(unsigned long long v) : data_(static_cast<std::uint64_t>(v)) {}
  Value(double v) : data_(v) {}
  Value(const char* s) : data_(std::string(s)) {}
  Value(std::string_view s) : data_(std::string(s)) {}
  Value(std::string s) : data_(std::move(s)) {}
  Value(Array a) : data_(std::move(a)) {}
  Value(Object o) : data_(std::move(o)) {}

  Type type() const { return static_cast<Type>(data_.index()); }
  bool is_null() const { return type() == Type::null; }
  bool is_bool() const { return type() == Type::boolean; }
  bool is_number() const;
  bool is_string() const { return type() == Type::string; }
  bool is_array() const { return type() == Type::array; }
  bool is_object() const { return type() == Type::object; }

  // nullptr when the value is of another type.
  const bool* if_bool() const { return std::get_if<bool>(&data_); }
  const std::uint64_t* if_u64() const { return std::get_if<std::uint64_t>(&data_); }
  const std::int64_t* if_i64() const { return std::get_if<std::int64_t>(&data_); }
  const double* if_double() const { return std::get_if<double>(&data_); }
  const std::string* if_string() const { return std::get_if<std::string>(&data_); }
  const Array* if_array() const { return std::get_if<Array>(&data_); }
  Array* if_array() { return std::get_if<Array>(&data_); }
  const Object* if_object() const { return std::get_if<Object>(&data_); }
  Object* if_object() { return std::get_if<Object>(&data_); }

  // The member `key` of an object; nullptr when absent or when this is no object.
  const Value* find(std::string_view key) const;

  // The member `key` when it is a string (viewing this value's text); none when it is absent, of
  // another type, or when this is no object.
  std::optional<std::string_view> string_member(std::string_view key) const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  // Order matches Type.
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

}  // namespace orvex::json
