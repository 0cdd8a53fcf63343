// Ed25519 signature check (RFC 8032, pure: no pre-hash, no context) through OpenSSL.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvex::trust {

inline constexpr std::size_t kEd25519PublicKeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

// True only when `signature` is a valid signature of `message` under `public_key`. A key that
// OpenSSL cannot load, a malformed signature and a wrong one all answer false.
bool verify_ed25519(std::span<const std::uint8_t, kEd25519PublicKeySize> public_key,
                    std::span<const std::uint8_t, kEd25519SignatureSize> signature, std::string_view message);

}  // namespace orvex::trust
