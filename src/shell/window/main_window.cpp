/*
 * Builds the application's top-level window around a web view and, where the window has no
 * decorations, turns the outer band of that view into resize handles. Construction sets every
 * property and connects the signals first, then realizes the window and shows it last. Afterwards
 * the pointer handlers work from events alone: each asks edge_under which border the pointer is
 * on, then either takes the event or lets it go on to the page. Their one piece of state is a
 * marker on the widget telling that a resize cursor is set.
 */
#include "shell/window/main_window.hpp"

#include "shell/gtk/callback_data.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/main_loop.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "shell/window/icon_pixbuf.hpp"
#include "shell/window/resize_edges.hpp"
#include "shell/window/tooltip_style.hpp"

namespace orvex::shell {

namespace {

GdkWindowEdge gdk_edge(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::West: return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  // Reached only by a value outside the enumerators, since the switch returns for all eight.
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* cursor_name(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::NorthWest: return "nw-resize";
    case ResizeEdge::North: return "n-resize";
    case ResizeEdge::NorthEast: return "ne-resize";
    case ResizeEdge::West: return "w-resize";
    case ResizeEdge::East: return "e-resize";
    case ResizeEdge::SouthWest: return "sw-resize";
    case ResizeEdge::South: return "s-resize";
    case ResizeEdge::SouthEast: return "se-resize";
  }
  return "default";
}

// No edges while maximized or full screen: the window then fills its area.
std::optional<ResizeEdge> edge_under(GtkWindow* window, GtkWidget* widget, double x, double y) {
  // A window with a fixed size has no edges either, so its pointer events all go to the page.
  if (!gtk_window_get_resizable(window) || gtk_window_is_maximized(window)) return std::nullopt;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // The GdkWindow is null until the window is realized, so it is tested before its state is read.
  if (gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN)) return std::nullopt;
  return resize_edge_at(x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
}

gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* window = GTK_WINDOW(data);
  // GDK reports double and triple clicks as further event types; only a plain primary press starts
  // a drag. FALSE passes the event on to the widget's own handling.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto edge = edge_under(window, widget, event->x, event->y);
  if (!edge) return FALSE;
  // From here the drag is followed outside this handler, which is why it needs root coordinates
  // and the time of the press, not the position in the widget.
  gtk_window_begin_resize_drag(window, gdk_edge(*edge), int(event->button), int(event->x_root), int(event->y_root),
                               event->time);
  // TRUE ends the handling, so the page does not also see a click at its border.
  return TRUE;
}

gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
  auto* window = GTK_WINDOW(data);
  GdkWindow* target = gtk_widget_get_window(widget);
  auto edge = edge_under(window, widget, event->x, event->y);
  if (!edge) {
    // Hand the cursor back to the page only once, on the way out of the band.
    if (g_object_get_data(G_OBJECT(widget), "orvex-edge-cursor")) {
      g_object_set_data(G_OBJECT(widget), "orvex-edge-cursor", nullptr);
      gdk_window_set_cursor(target, nullptr);
    }
    return FALSE;
  }
  GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gtk_widget_get_display(widget), cursor_name(*edge)));
  // The GdkWindow holds its own reference, so the local one may go at the end of the scope.
  gdk_window_set_cursor(target, cursor.get());
  // The pointer value means nothing beyond being non-null. Without this mark, each motion in the
  // inner area would reset a cursor the page had chosen.
  g_object_set_data(G_OBJECT(widget), "orvex-edge-cursor", GINT_TO_POINTER(1));
  return TRUE;
}

}  // namespace

void add_resize_edges(GtkWindow* window, GtkWidget* widget) {
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  // Both handlers get `window` as a bare pointer, so it must live for as long as `widget` can emit
  // events. In create_app_window the widget is the window's child.
  g_signal_connect(widget, "button-press-event", G_CALLBACK(on_press), window);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(on_motion), window);
}

DestroyedWidget create_app_window(const WindowConfig& config, WebKitWebView* view,
                                  const std::optional<RgbaIcon>& icon) {
  assert_on_main_loop();
  DestroyedWidget toplevel(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  auto* window = GTK_WINDOW(toplevel.get());
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  // Tests whether a limit is given, not its value. With only min_width = 400, the hint is 400 x 0.
  if (config.min_width || config.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = config.min_width.value_or(0);
    geometry.min_height = config.min_height.value_or(0);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_focus_on_map(window, config.focus);
  // The window takes its own reference, so the temporary pixbuf may be released at the end of the
  // statement.
  if (icon) gtk_window_set_icon(window, icon_pixbuf(*icon).get());
  follow_compositing_for_tooltips(gtk_widget_get_screen(toplevel.get()));

  GtkWidget* view_widget = GTK_WIDGET(view);
  gtk_container_add(GTK_CONTAINER(window), view_widget);
  // Showing the window later does not show its children, so the view is made visible here even if
  // the window stays hidden.
  gtk_widget_show(view_widget);
  if (!config.decorations && config.resizable) add_resize_edges(window, view_widget);

  // "map" is emitted synchronously by the show that maps the window: its log line tells, in the
  // log's own order, when the window first became visible.
  signal_connect_owned(window, "map", G_CALLBACK(+[](GtkWidget*, gpointer label) {
                         log::debug(log::kShellTarget, "window {} mapped", *static_cast<std::string*>(label));
                       }),
                       config.label);

  // Realizing creates the GdkWindow without mapping it, so a window with `visible` false has one
  // too.
  gtk_widget_realize(GTK_WIDGET(window));
  if (config.visible) gtk_widget_show(GTK_WIDGET(window));
  return toplevel;
}

}  // namespace orvex::shell
