// A real WebKit web view in this process, on an X display of the test program's own, with the page
// bridge attached: loads pages and runs scripts in them, spinning the GTK loop while it waits.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "shell/bridge/content_policy.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/bridge/page_scheme.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/desktop_session.hpp"

namespace orvex::shell::testing {

// Iterates the default main context until `done` holds or `limit` passes.
// Blocks in the loop's own poll, as the application does, so that a reply wakes it at once; a 10 ms
// tick bounds each wait.
inline bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  const guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool reached = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      reached = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return reached;
}

// GTK on a display, home, caches and runtime folder of this test program's own, with no session bus:
// programs running at once share no X server, no WebKit data and no bus. Set up before GTK and
// WebKit first read their environment.
// The thread that opens the display is the test's loop thread, as in the application.
inline bool gtk_ready() {
  // Removed with everything in it when the program ends (benchmarks include this too, without the
  // tests' support library).
  struct ProgramHome {
    std::filesystem::path path;
    ProgramHome() {
      std::string name = (std::filesystem::temp_directory_path() / "orvex-gtk-XXXXXX").string();
      if (::mkdtemp(name.data())) path = name;
    }
    ~ProgramHome() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string dir(const char* name) const {
      std::filesystem::create_directories(path / name);
      return (path / name).string();
    }
  };
  static const bool ready = [] {
    bind_main_loop_thread();
    static Display display(/*window_manager=*/false);
    static ProgramHome home;
    if (!display.ok() || home.path.empty()) return false;
    const std::string run = home.dir("run");
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);
    const std::pair<const char*, std::string> settings[] = {
        {"DISPLAY", display.name()},
        {"HOME", home.path.string()},
        {"XDG_CACHE_HOME", home.dir("cache")},
        {"XDG_CONFIG_HOME", home.dir("config")},
        {"XDG_DATA_HOME", home.dir("data")},
        {"XDG_RUNTIME_DIR", run},
        // A bus address where nothing listens: no bus is found, none is started.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path / "no-bus").string()},
        {"NO_AT_BRIDGE", "1"},
        // The folder chooser keeps its settings in memory.
        {"GSETTINGS_BACKEND", "memory"},
    };
    for (const auto& [name, value] : settings) g_setenv(name, value.c_str(), TRUE);
    return bool(gtk_init_check(nullptr, nullptr));
  }();
  return ready;
}

// One web context for the process: a scheme can be registered on a context only once.
inline WebKitWebContext* test_web_context() {
  static WebKitWebContext* context = [] {
    WebKitWebContext* c = webkit_web_context_new();
    webkit_web_context_set_cache_model(c, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(c, configured_content_security_policy());
    return c;
  }();
  return context;
}

class TestWebView {
 public:
  // `navigation_rule`: whether the view refuses to leave our origin, as window `main` does.
  TestWebView(PageCallHandler handler, bool navigation_rule) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", test_web_context(),
                                         "user-content-manager", manager, nullptr));
    g_object_unref(manager);
    g_object_ref_sink(view_);
    bridge_ = PageBridge::attach(view_, "main", std::move(handler));
    if (navigation_rule) refuse_outside_navigation(view_);
    window_ = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                       if (e == WEBKIT_LOAD_FINISHED) static_cast<TestWebView*>(self)->loads_++;
                     }),
                     this);
  }
  ~TestWebView() {
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
    g_object_unref(view_);
    spin_until([] { return false; }, std::chrono::milliseconds(20));
  }
  TestWebView(const TestWebView&) = delete;
  TestWebView& operator=(const TestWebView&) = delete;

  WebKitWebView* view() const { return view_; }
  PageBridge& bridge() const { return *bridge_; }
  std::string uri() const {
    const char* u = webkit_web_view_get_uri(view_);
    return u ? u : "";
  }

  bool load(const std::string& uri) {
    const int before = loads_;
    webkit_web_view_load_uri(view_, uri.c_str());
    return spin_until([&] { return loads_ > before; }, std::chrono::seconds(30));
  }

  // Runs `body` as the body of an async function of one argument `input` (a text), awaiting its
  // promise; answers the result as JSON text, or "error:" + the message.
  std::string call(const std::string& body, const std::string& input = "") {
    struct Outcome {
      bool done = false;
      std::string text;
    } outcome;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "input", "s", input.c_str());
    webkit_web_view_call_async_javascript_function(
        view_, body.c_str(), -1, g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (!value) {
            out->text = std::string("error:") + (error ? error->message : "?");
            if (error) g_error_free(error);
          } else {
            char* json = jsc_value_to_json(value, 0);
            out->text = json ? json : "undefined";
            g_free(json);
            g_object_unref(value);
          }
          out->done = true;
        },
        &outcome);
    if (!spin_until([&] { return outcome.done; }, std::chrono::seconds(30))) return "error:timed out";
    return outcome.text;
  }

 private:
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::shared_ptr<PageBridge> bridge_;
  int loads_ = 0;
};

}  // namespace orvex::shell::testing
