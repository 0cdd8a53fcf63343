// The canonical byte form of a JSON value, the bytes a manifest signature covers.
//
// Members of every object in ascending byte order of their keys, arrays in their order, compact
// writing with no white space, strings with only the short escapes and \u00xx for other control
// characters (everything else as UTF-8), integers in plain decimal and other numbers as the
// shortest double digits (100.0, 0.00001, -0.0, 1e+16).
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/error.hpp"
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

// What the signature check reads from a manifest's raw text, in one pass over it and without its
// value tree: the same verdict, texts and bytes as json::parse followed by the calls above.
struct ManifestText {
  // manifest_signed_bytes of the text's value (write_canonical_json when it is no object).
  std::expected<std::string, std::string> signed_bytes;
  // The top-level `signature` member, when it is a string (the last one where the key repeats).
  std::optional<std::string> signature;
  // The top-level `requireSignature` member is the literal true (the last one likewise).
  bool require_signature = false;
};

// The reader's error, exactly as json::parse gives it, for a text that is no JSON value.
std::expected<ManifestText, json::Error> read_manifest_text(std::string_view raw);

}  // namespace orvex::trust
