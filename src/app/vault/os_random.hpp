// The operating system's cryptographic random source, for keys and nonces.
#pragma once

#include <cstdint>
#include <span>

namespace orvex::vault {

// OpenSSL's private generator (seeded from getrandom), else getrandom(2) itself. When neither can
// give bytes the process has no safe randomness left: throws std::runtime_error, which the command
// layer turns into the call's error.
void fill_os_random(std::span<std::uint8_t> out);

}  // namespace orvex::vault
