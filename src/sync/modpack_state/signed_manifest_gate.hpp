// The gate every synchronisation and verification passes before it looks at a single file: the raw
// manifest text is mandatory, must carry a signature, and must verify under one of the trusted
// keys. The manifest handed back is the one read from that raw text, never the page's object.
//
// Pure apart from its log lines; safe on any thread.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sync/manifest/manifest.hpp"

namespace orvex::modpack_state {


struct SignedManifest {
  records::ModpackManifest manifest;  // read from `raw`
  std::string raw;                    // the request's text, untrimmed
};

// Against the build's trusted manifest keys.
std::expected<SignedManifest, std::string> require_signed_manifest(const std::optional<std::string>& raw);

// Against `trusted_keys` (64 hexadecimal digits each), tried in order; an unusable entry is skipped
// with a warning.
std::expected<SignedManifest, std::string> require_signed_manifest(const std::optional<std::string>& raw,
                                                                   std::span<const std::string_view> trusted_keys);

}  // namespace orvex::modpack_state
