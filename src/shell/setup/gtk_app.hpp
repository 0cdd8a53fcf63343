// The built application on GTK: the single-instance listener, the web host, window `main`, the
// tray, and the main loop.
#pragma once

#include <glib.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/setup/app_builder.hpp"
#include "shell/setup/app_context.hpp"
#include "shell/bridge/page_calls.hpp"
#include "shell/setup/shell_app.hpp"
#include "shell/setup/single_instance.hpp"
#include "shell/bridge/web_host.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/widget_ptr.hpp"

namespace orvex::shell {

struct LaunchInfo {
  std::vector<std::string> args;
  std::string cwd;
  bool automation = false;
};

class GtkApp {
 public:
  GtkApp(AppBuilder builder, const ApplicationContext& context, const LaunchInfo& launch,
         std::optional<SingleInstanceServer> instance);
  ~GtkApp();
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;

  ShellApp& shell() { return shell_; }

  // Runs the main loop until an exit request; answers the requested exit code.
  int run(const RunEventHandler& on_run_event);

 private:
  static gboolean on_loop_ready(gpointer self);
  static gboolean on_instance_connection(gint fd, GIOCondition condition, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static gboolean on_terminate_signal(gpointer self);

  void create_main_window();
  std::shared_ptr<PageCallContext> make_page_calls();

  AppBuilder builder_;
  ShellApp shell_;
  LaunchInfo launch_;
  WebHost web_;
  std::optional<SingleInstanceServer> instance_;
  GSourceId instance_watch_;
  GMainLoopPtr loop_;
  DestroyedWidget main_window_;
  GObjectPtr<WebKitWebView> main_view_;
  std::shared_ptr<PageBridge> main_bridge_;
  // Window `main`'s bridge for the events the commands send.
  std::shared_ptr<EventTarget> events_ = std::make_shared<EventTarget>();
  // What the page's calls reach: commands, windows, the store, event subscriptions.
  std::shared_ptr<PageCallContext> page_calls_;
};

// This process handed its launch to the running launcher and ends with code 0.
struct Forwarded {};

// Builds the application: the single-instance rule first (a second launcher ends here), then GTK.
// The error is why the application could not be built.
std::expected<std::variant<std::unique_ptr<GtkApp>, Forwarded>, std::string> build_application(
    AppBuilder builder, const ApplicationContext& context, LaunchInfo launch, int* argc, char*** argv);

}  // namespace orvex::shell
