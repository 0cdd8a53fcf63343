// Ed25519 signature check (RFC 8032, pure: no pre-hash, no context) through OpenSSL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvex::trust {

inline constexpr std::size_t ed25519_public_key_size = 32;
inline constexpr std::size_t ed25519_signature_size = 64;

// True only when `signature` is a valid signature of `message` under `public_key`. A key that
// OpenSSL cannot load, a malformed signature and a wrong one all answer false.
bool verify_ed25519(std::span<const std::uint8_t, ed25519_public_key_size> public_key,
                    std::span<const std::uint8_t, ed25519_signature_size> signature, std::string_view message);

}  // namespace orvex::trust
