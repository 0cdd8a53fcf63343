#include "net/trust/canonical_json.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <type_traits>

#include "base/json/writer.hpp"

namespace orvex::trust {
namespace {

// The canonical order is the JSON layer's own object order: std::string compares as unsigned
// bytes, a proper prefix first. Should that container ever change, this must become a real sort.
static_assert(std::is_same_v<json::Object, std::map<std::string, json::Value, std::less<>>>,
              "canonical order relies on objects kept sorted by key bytes");

bool all_numbers_finite(const json::Value& v) {
  if (const double* d = v.if_double()) return std::isfinite(*d);
  if (const json::Array* a = v.if_array()) {
    for (const auto& item : *a) {
      if (!all_numbers_finite(item)) return false;
    }
  }
  if (const json::Object* o = v.if_object()) {
    for (const auto& [key, item] : *o) {
      if (!all_numbers_finite(item)) return false;
    }
  }
  return true;
}

}  // namespace

void canonicalize_json_value(json::Value&) {
  // Objects are held in key order from the moment they are built (see the assertion above), so
  // every value is already canonical; callers still make the call where the order matters.
}

std::expected<std::string, std::string> write_canonical_json(const json::Value& value) {
  if (!all_numbers_finite(value)) return std::unexpected(std::string("a number is NaN or infinite and has no JSON form"));
  return json::to_compact(value);
}

std::expected<std::string, std::string> manifest_signed_bytes(json::Value manifest) {
  if (json::Object* top = manifest.if_object()) {
    top->erase("signature");
    top->erase("signatures");
  }
  canonicalize_json_value(manifest);
  return write_canonical_json(manifest);
}

}  // namespace orvex::trust
