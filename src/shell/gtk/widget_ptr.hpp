// A toplevel or menu that we destroy ourselves: GTK holds such widgets in its own lists, so
// dropping a reference would not make them go; gtk_widget_destroy does.
#pragma once

#include <gtk/gtk.h>

#include "shell/gtk/gobject_ptr.hpp"

namespace orvex::shell {

using DestroyedWidget = GHandle<GtkWidget, gtk_widget_destroy>;

}  // namespace orvex::shell
