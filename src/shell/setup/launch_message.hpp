// What a second launcher hands to the running one: its arguments and working directory.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace orvex::shell {

struct ForwardedLaunch {
  std::vector<std::string> args;
  std::string cwd;

  bool operator==(const ForwardedLaunch&) const = default;
};

// A message larger than this is refused whole: it cannot come from a real command line.
inline constexpr std::size_t kMaxLaunchMessageBytes = 1 << 20;

// Magic, count, then the folder and each argument as a length and its bytes (lengths are 32-bit
// little-endian).
std::string encode_launch(const ForwardedLaunch& launch);
std::expected<ForwardedLaunch, std::string> decode_launch(std::span<const char> bytes);

}  // namespace orvex::shell
