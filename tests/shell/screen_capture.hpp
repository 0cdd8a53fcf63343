// What a player sees on a test's X display, pixel by pixel: an area of the whole screen as the X
// server shows it (popups and tooltips included, which a web view's own screenshot leaves out), read
// through GDK from this test's process.
#pragma once

#include <gdk/gdk.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex::shell::testing {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
  int brightest() const { return std::max({int(r), int(g), int(b)}); }
  std::string text() const {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", r, g, b);
    return out;
  }
};

// Apart by more than `by` in some channel.
inline bool differs(const Rgb& a, const Rgb& b, int by) {
  return std::abs(a.r - b.r) > by || std::abs(a.g - b.g) > by || std::abs(a.b - b.b) > by;
}

class ScreenCapture {
 public:
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }

  // The colour most pixels have.
  Rgb most_common() const {
    std::map<std::uint32_t, int> counts;
    for (const Rgb& p : pixels_) ++counts[std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b];
    std::uint32_t best = 0;
    int most = -1;
    for (const auto& [key, n] : counts)
      if (n > most) most = n, best = key;
    return Rgb{std::uint8_t(best >> 16), std::uint8_t(best >> 8), std::uint8_t(best)};
  }
  int count_differing(const Rgb& from, int by) const {
    int n = 0;
    for (const Rgb& p : pixels_) n += differs(p, from, by) ? 1 : 0;
    return n;
  }

  // Kept for a person to look at (a failure's message names it).
  bool save_png(const std::filesystem::path& file) const {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width_, height_);
    if (!image) return false;
    const int stride = gdk_pixbuf_get_rowstride(image);
    guchar* row = gdk_pixbuf_get_pixels(image);
    for (int y = 0; y < height_; ++y, row += stride)
      for (int x = 0; x < width_; ++x) {
        const Rgb p = at(x, y);
        row[x * 3] = p.r, row[x * 3 + 1] = p.g, row[x * 3 + 2] = p.b;
      }
    const bool saved = gdk_pixbuf_save(image, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(image);
    return saved;
  }

  // The area of the screen of `display` (":N"); none when the display or the area cannot be read.
  static std::optional<ScreenCapture> take(const std::string& display, int x, int y, int width, int height) {
    static std::map<std::string, GdkDisplay*> opened;  // one connection per display, kept
    GdkDisplay*& connection = opened[display];
    if (!connection) connection = gdk_display_open(display.c_str());
    if (!connection || width <= 0 || height <= 0) return std::nullopt;
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(connection));
    GdkPixbuf* image = gdk_pixbuf_get_from_window(root, x, y, width, height);
    if (!image) return std::nullopt;
    ScreenCapture shot;
    shot.width_ = gdk_pixbuf_get_width(image);
    shot.height_ = gdk_pixbuf_get_height(image);
    const int stride = gdk_pixbuf_get_rowstride(image), channels = gdk_pixbuf_get_n_channels(image);
    const guchar* row = gdk_pixbuf_get_pixels(image);
    for (int py = 0; py < shot.height_; ++py, row += stride)
      for (int px = 0; px < shot.width_; ++px) {
        const guchar* p = row + px * channels;
        shot.pixels_.push_back(Rgb{p[0], p[1], p[2]});
      }
    g_object_unref(image);
    return shot;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<Rgb> pixels_;
};

}  // namespace orvex::shell::testing
