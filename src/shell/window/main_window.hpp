// Window `main`: a GtkWindow built from its definition in the application context, holding the
// page's web view, with resize edges because it has no system border.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "shell/gtk/widget_ptr.hpp"
#include "shell/window/window_config.hpp"
#include "shell/window/window_icon.hpp"

namespace orvex::shell {

// Builds and realizes the window (so that it exists, hidden unless `config.visible`); `view` is
// taken into the window. The window goes when the answer does.
DestroyedWidget create_app_window(const WindowConfig& config, WebKitWebView* view,
                                  const std::optional<RgbaIcon>& icon);

// Lets a press in the outer band of `widget` resize `window` (used where the window has no border
// of its own).
void add_resize_edges(GtkWindow* window, GtkWidget* widget);

}  // namespace orvex::shell
