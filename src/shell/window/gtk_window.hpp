// WindowHandle over a GtkWindow: every operation is carried out on the GTK main loop.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/window/window_handle.hpp"

namespace orvex::shell {

class GtkWindowHandle final : public WindowHandle {
 public:
  GtkWindowHandle(std::string label, GtkWindow* window) : label_(std::move(label)), window_(gobject_ref(window)) {}

  const std::string& label() const override { return label_; }
  void show() override;
  void hide() override;
  void unminimize() override;
  void set_focus() override;
  void minimize() override;
  void toggle_maximize() override;
  void start_dragging() override;

  GtkWindow* gtk_window() const { return window_.get(); }

 private:
  std::string label_;
  GObjectPtr<GtkWindow> window_;
};

}  // namespace orvex::shell
