#include "base/json/value.hpp"

namespace orvex::json {

// Negative integers only are kept signed, so that 5 built from an int equals 5 read from a text.
Value::Value(long long v) {
  if (v < 0) {
    data_ = static_cast<std::int64_t>(v);
  } else {
    data_ = static_cast<std::uint64_t>(v);
  }
}

bool Value::is_number() const {
  const Type t = type();
  return t == Type::unsigned_integer || t == Type::signed_integer || t == Type::floating;
}

const Value* Value::find(std::string_view key) const {
  const Object* object = if_object();
  if (object == nullptr) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}

std::optional<std::string_view> Value::string_member(std::string_view key) const {
  const Value* member = find(key);
  const std::string* text = member != nullptr ? member->if_string() : nullptr;
  if (text == nullptr) return std::nullopt;
  return *text;
}

}  // namespace orvex::json
