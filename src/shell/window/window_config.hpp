// A window's definition as the application context gives it: label, page, title, size, and what
// the window manager may do with it.
#pragma once

#include <optional>
#include <string>

namespace orvex::shell {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool center = false;
  bool visible = true;
  bool decorations = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
};

}  // namespace orvex::shell
