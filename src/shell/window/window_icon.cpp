#include "shell/window/window_icon.hpp"

namespace orvex::shell {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kGold{0xD4, 0xA0, 0x17};
constexpr Rgb kDarkGold{0x8A, 0x62, 0x0A};
constexpr Rgb kLightGold{0xF7, 0xD8, 0x6A};

// Which colour a point of the emblem has, on a 32 x 32 grid centred at (16, 16); squared radii
// keep the whole thing integer and so computable at compile time. Coordinates are in quarter pixels.
constexpr bool inside_disc(int x4, int y4, int radius4) {
  const int dx = x4 - 64, dy = y4 - 64;
  return dx * dx + dy * dy <= radius4 * radius4;
}

constexpr bool inside_diamond(int x4, int y4, int half4) {
  const int dx = x4 > 64 ? x4 - 64 : 64 - x4;
  const int dy = y4 > 64 ? y4 - 64 : 64 - y4;
  return dx + dy <= half4;
}

constexpr RgbaIcon build_icon() {
  RgbaIcon icon;
  for (int y = 0; y < RgbaIcon::kHeight; ++y) {
    for (int x = 0; x < RgbaIcon::kWidth; ++x) {
      // 4 x 4 samples per pixel for smooth edges.
      int covered = 0, r = 0, g = 0, b = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const int x4 = x * 4 + sx, y4 = y * 4 + sy;
          if (!inside_disc(x4, y4, 60)) continue;
          Rgb c = kGold;
          if (!inside_disc(x4, y4, 50)) c = kDarkGold;        // outer rim
          else if (inside_diamond(x4, y4, 34)) c = kLightGold;  // the central mark
          if (inside_diamond(x4, y4, 34) && !inside_diamond(x4, y4, 26)) c = kDarkGold;
          ++covered;
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      const std::size_t at = (std::size_t(y) * RgbaIcon::kWidth + x) * 4;
      if (covered == 0) continue;  // transparent black
      icon.pixels[at + 0] = std::uint8_t(r / covered);
      icon.pixels[at + 1] = std::uint8_t(g / covered);
      icon.pixels[at + 2] = std::uint8_t(b / covered);
      icon.pixels[at + 3] = std::uint8_t(covered * 255 / 16);
    }
  }
  return icon;
}

constexpr RgbaIcon kIcon = build_icon();

}  // namespace

const RgbaIcon& default_window_icon() { return kIcon; }

}  // namespace orvex::shell
