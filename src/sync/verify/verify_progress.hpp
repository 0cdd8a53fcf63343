// The progress callback of a verification: (bytes hashed, bytes to hash), always called on the
// verifying thread, never on a hashing thread.
#pragma once

#include <cstdint>
#include <functional>

namespace orvex::verify {

using VerifyProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

}  // namespace orvex::verify
