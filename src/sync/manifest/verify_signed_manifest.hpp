// The gate a modpack manifest passes before the launcher trusts it: an Ed25519 signature over the
// manifest's canonical bytes (see canonical_json.hpp), then the typed read of the raw text.
//
// A signed manifest is always verified, whatever `require` and the manifest's own
// `requireSignature` say. An unsigned one passes, with a warning, only when neither demands a
// signature. Pure apart from two log lines; safe on any thread.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "base/error/context_error.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::manifest {

// `public_key_hex`: 64 hexadecimal digits (a 32-byte Ed25519 key), either case. It is looked at
// only for a signed manifest. A refusal's outermost text is what callers display; the fault under
// it, when there is one, is kept for diagnostics.
std::expected<records::ModpackManifest, error::ContextError> verify_signed_manifest(std::string_view raw,
                                                                                    std::string_view public_key_hex,
                                                                                    bool require);

// Each trusted key in turn; the first that verifies wins, and when none does the first key's refusal
// is the one reported. With no key at all, the check of an empty key says why.
std::expected<records::ModpackManifest, std::string> verify_with_trusted_keys(std::string_view raw,
                                                                              std::span<const std::string_view> keys,
                                                                              bool require);

}  // namespace orvex::manifest
