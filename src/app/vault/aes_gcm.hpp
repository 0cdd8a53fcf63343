// AES-256-GCM with a 96-bit nonce, the 128-bit tag appended to the ciphertext, no associated data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "app/vault/secret_buffer.hpp"

namespace orvex::vault {

inline constexpr std::size_t kAesGcmKeySize = 32;
inline constexpr std::size_t kAesGcmNonceSize = 12;
inline constexpr std::size_t kAesGcmTagSize = 16;

// Ciphertext then tag (plain size + 16 bytes).
std::expected<std::vector<std::uint8_t>, std::string> seal_aes256_gcm(
    std::span<const std::uint8_t, kAesGcmKeySize> key, std::span<const std::uint8_t, kAesGcmNonceSize> nonce,
    std::span<const std::uint8_t> plain);

// The clear bytes once the tag has been checked. The error text is the same for every cause (wrong
// key, altered or truncated input): it must not help anyone tell them apart.
std::expected<SecretBuffer, std::string> open_aes256_gcm(std::span<const std::uint8_t, kAesGcmKeySize> key,
                                                         std::span<const std::uint8_t, kAesGcmNonceSize> nonce,
                                                         std::span<const std::uint8_t> sealed);

}  // namespace orvex::vault
