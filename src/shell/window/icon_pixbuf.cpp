/*
 * Wraps raw RGBA pixels in a GdkPixbuf, and saves one as a PNG under a temporary name that is then
 * renamed, so that a failed save leaves a file already at the target as it was.
 */
#include "shell/window/icon_pixbuf.hpp"

#include <cstdio>
#include <string>

namespace orvex::shell {

GObjectPtr<GdkPixbuf> icon_pixbuf(const RgbaIcon& icon) {
  // g_bytes_new copies the pixels and the pixbuf keeps its own reference to the copy, so `icon`
  // need not outlive the result.
  GBytesPtr bytes(g_bytes_new(icon.pixels.data(), icon.pixels.size()));
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, RgbaIcon::kWidth,
                                                         RgbaIcon::kHeight, RgbaIcon::kWidth * 4));
}

std::expected<void, std::string> save_icon_png(const RgbaIcon& icon, const std::filesystem::path& path) {
  auto pixbuf = icon_pixbuf(icon);
  const std::string temporary = path.string() + ".tmp";
  GError* raw_error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf.get(), temporary.c_str(), "png", &raw_error, nullptr);
  GErrorPtr error(raw_error);
  if (!saved) {
    std::string text = error ? error->message : "cannot write the icon";
    std::remove(temporary.c_str());
    return std::unexpected(text);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return std::unexpected("cannot write the icon " + path.string());
  }
  return {};
}

}  // namespace orvex::shell
