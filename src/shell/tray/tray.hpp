// The tray icon behind a small interface, so that the setup step and its handlers can be tested
// without a notification-area host.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/window/window_icon.hpp"

namespace orvex::shell {

enum class MouseButton { Left, Right, Middle };
enum class MouseButtonState { Up, Down };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  MouseButtonState state = MouseButtonState::Up;
};

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TrayMenu {
  std::vector<TrayMenuItem> items;
};

struct TrayIconSpec {
  std::string id;
  std::string tooltip;
  bool menu_on_left_click = true;
  std::optional<RgbaIcon> icon;
};

struct TrayHandlers {
  std::function<void(std::string_view menu_id)> on_menu_event;
  std::function<void(const TrayIconEvent&)> on_icon_event;
};

// A live tray icon; it goes away with this object.
class Tray {
 public:
  virtual ~Tray() = default;
};

// Builds menus and tray icons; each failure is the backend's own text.
class TrayBackend {
 public:
  virtual ~TrayBackend() = default;
  virtual std::expected<TrayMenuItem, std::string> create_menu_item(std::string id, std::string text) {
    return TrayMenuItem{std::move(id), std::move(text)};
  }
  virtual std::expected<TrayMenu, std::string> create_menu(std::vector<TrayMenuItem> items) {
    return TrayMenu{std::move(items)};
  }
  virtual std::expected<std::unique_ptr<Tray>, std::string> build(TrayIconSpec spec, TrayMenu menu,
                                                                   TrayHandlers handlers) = 0;
};

}  // namespace orvex::shell
