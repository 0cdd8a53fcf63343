// The compiled-in icon as a GdkPixbuf, and as a PNG file for hosts that want a file name.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <expected>
#include <filesystem>
#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/window/window_icon.hpp"

namespace orvex::shell {

GObjectPtr<GdkPixbuf> icon_pixbuf(const RgbaIcon& icon);

// Writes the icon as `path` (PNG), through a temporary file in the same folder.
std::expected<void, std::string> save_icon_png(const RgbaIcon& icon, const std::filesystem::path& path);

}  // namespace orvex::shell
