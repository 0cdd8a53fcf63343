// The gate a modpack manifest passes before the launcher trusts it: an Ed25519 signature over the
// manifest's canonical bytes (see canonical_json.hpp), then the typed read of the raw text.
//
// A signed manifest is always verified, whatever `require` and the manifest's own
// `requireSignature` say. An unsigned one passes, with a warning, only when neither demands a
// signature. Pure apart from two log lines; safe on any thread.
#pragma once

#include <expected>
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

}  // namespace orvex::manifest
