// The canonical byte form of a JSON value, the bytes a manifest signature covers.
//
// Members of every object in ascending byte order of their keys, arrays in their order, compact
// writing with no white space, strings with only the short escapes and \u00xx for other control
// characters (everything else as UTF-8), integers in plain decimal and other numbers as the
// shortest double digits (100.0, 0.00001, -0.0, 1e+16).
#pragma once

#include <expected>
#include <string>

#include "base/json/value.hpp"

namespace orvex::trust {

// Puts every object, at every depth, into ascending key order.
void canonicalize_json_value(json::Value& value);

// The compact canonical writing of a value already in canonical order. Refuses a value that holds
// a number with no JSON form (NaN, infinity), which no reader produces.
std::expected<std::string, std::string> write_canonical_json(const json::Value& value);

// The signed bytes of a manifest: its top-level `signature` and `signatures` members removed
// (members of these names deeper down stay), then canonicalised and written.
std::expected<std::string, std::string> manifest_signed_bytes(json::Value manifest);

}  // namespace orvex::trust
