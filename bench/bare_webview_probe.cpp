// The floor under the launcher's start-up on this machine: a bare GTK window with a WebKitGTK view,
// the same drawing settings, and a one-line page whose script posts a message. Prints "script" on
// standard output when the message arrives and ends. Started by startup_bench.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(manager, "probe");
  g_signal_connect(manager, "script-message-received::probe", G_CALLBACK(+[](WebKitUserContentManager*, gpointer,
                                                                              gpointer) {
                     std::puts("script");
                     std::fflush(stdout);
                     std::_Exit(0);
                   }),
                   nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, "settings", settings, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><script>window.webkit.messageHandlers.probe.postMessage(1)</script>",
                            "about:blank");
  gtk_main();
  return 1;
}
