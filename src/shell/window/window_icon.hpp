// The default window icon, compiled in: a gold emblem on a transparent ground, 32 x 32 RGBA.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvex::shell {

struct RgbaIcon {
  static constexpr int kWidth = 32;
  static constexpr int kHeight = 32;
  std::array<std::uint8_t, std::size_t{kWidth} * kHeight * 4> pixels{};  // rows top to bottom, R G B A
};

// The same icon every call (built once at compile time).
const RgbaIcon& default_window_icon();

}  // namespace orvex::shell
