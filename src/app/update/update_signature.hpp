// How far the maker's update key covers an update record. Three signed message forms are tried in
// a fixed order; only the first (v2) covers the control plane (`critical`, `minVersion`), the two
// older ones cover the download alone (version, URL, digest).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/records/server_update.hpp"
#include "net/trust/ed25519.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::update {

// The exact bytes each form signs (compact JSON by json::Writer, keys in the order shown).
std::string update_message_v2(const records::ServerUpdate& update);
std::string update_message_canonical(const records::ServerUpdate& update);
std::string update_message_text_form(const records::ServerUpdate& update);

// Success: whether the control plane is signed (the v2 form verified). Failure: the French refusal.
std::expected<bool, std::string> verify_update_signature(const records::ServerUpdate& update,
                                                         std::string_view public_key_hex = build::update_public_key);

// Whether `signature` verifies over `message` under the key given as 64 hex digits; a key that does
// not decode to 32 bytes is logged and verifies nothing.
bool verify_with_update_key(std::string_view message,
                            std::span<const std::uint8_t, trust::kEd25519SignatureSize> signature,
                            std::string_view public_key_hex = build::update_public_key);

// The trimmed `minVersion`, believed only from a v2-verified record.
std::optional<std::string> signed_min_version(const records::ServerUpdate& update, bool control_plane_signed);

// Refuses an update whose signed minimum is above the own version; an unsigned minimum is only logged.
std::expected<void, std::string> enforce_min_version(const records::ServerUpdate& update, std::string_view own_version,
                                                     bool control_plane_signed);

}  // namespace orvex::update
