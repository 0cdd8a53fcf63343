#include "shell/window/gtk_window.hpp"

#include <gdk/gdkx.h>

#include "shell/gtk/main_loop.hpp"

namespace orvex::shell {

namespace {

using WindowOp = void (*)(GtkWindow*);

// GTK may only be touched from the loop's thread: anything else is queued to it, with the window
// held until then.
void on_main_loop(GtkWindow* window, WindowOp op) {
  run_on_main_loop([window = gobject_ref(window), op] { op(window.get()); });
}

// A focus request needs a real time stamp, or the window manager treats it as focus stealing.
guint32 focus_time(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
#ifdef GDK_WINDOWING_X11
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) return gdk_x11_get_server_time(gdk_window);
#endif
  (void)gdk_window;
  return GDK_CURRENT_TIME;
}

}  // namespace

void GtkWindowHandle::show() {
  on_main_loop(window_.get(), [](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}

void GtkWindowHandle::hide() {
  on_main_loop(window_.get(), [](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}

void GtkWindowHandle::unminimize() {
  on_main_loop(window_.get(), [](GtkWindow* w) { gtk_window_deiconify(w); });
}

void GtkWindowHandle::set_focus() {
  on_main_loop(window_.get(), [](GtkWindow* w) { gtk_window_present_with_time(w, focus_time(w)); });
}

void GtkWindowHandle::minimize() {
  on_main_loop(window_.get(), [](GtkWindow* w) { gtk_window_iconify(w); });
}

void GtkWindowHandle::toggle_maximize() {
  on_main_loop(window_.get(), [](GtkWindow* w) {
    if (!gtk_window_get_resizable(w)) return;
    if (gtk_window_is_maximized(w)) {
      gtk_window_unmaximize(w);
    } else {
      gtk_window_maximize(w);
    }
  });
}

void GtkWindowHandle::start_dragging() {
  on_main_loop(window_.get(), [](GtkWindow* w) {
    // The page asks right after its own button press: the pointer is where that press was.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
  });
}

}  // namespace orvex::shell
