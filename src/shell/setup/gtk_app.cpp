#include "shell/setup/gtk_app.hpp"

#include <fmt/format.h>
#include <fmt/std.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/platform/dirs.hpp"
#include "shell/setup/automation.hpp"
#include "shell/tray/ayatana_tray.hpp"
#include "shell/window/gtk_window.hpp"
#include "base/logging/targets.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/window/main_window.hpp"
#include "shell/bridge/desktop_open.hpp"
#include "shell/window/folder_picker.hpp"
#include "shell/setup/setup_app.hpp"

namespace orvex::shell {

namespace fs = std::filesystem;

namespace {

// The tray's icon image lives in a private folder of ours under the runtime folder.
std::expected<fs::path, std::string> tray_icon_dir(const std::string& identifier) {
  const auto runtime = ORVEX_TRY(platform::runtime_dir());
  return platform::ensure_private_dir(runtime / identifier, ::getuid());
}

struct SignalExit {
  GtkApp* app;
  int signal;
};

}  // namespace

GtkApp::GtkApp(AppBuilder builder, const ApplicationContext& context, const LaunchInfo& launch,
               std::optional<SingleInstanceServer> instance)
    : builder_(std::move(builder)),
      shell_(context, builder_.states),
      launch_(launch),
      web_(context.content_security_policy, WebHostOptions{.automation = launch.automation}),
      instance_(std::move(instance)) {
  const std::string identifier = context.identifier;
  shell_.set_tray_backend(std::make_unique<AyatanaTrayBackend>([identifier] { return tray_icon_dir(identifier); }));
  if (instance_)
    instance_watch_ = GSourceId(g_unix_fd_add(instance_->fd(), G_IO_IN, &GtkApp::on_instance_connection, this));
#if ORVEX_AUTOMATION
  if (launch_.automation)
    serve_automation_sessions(web_.web_context(),
                              AutomationTarget{.name = context.product_name,
                                               .version = context.version,
                                               .main_view = [this] {
                                                 // A session may ask before the loop's first idle turn.
                                                 create_main_window();
                                                 return main_view_.get();
                                               }});
#endif
}

GtkApp::~GtkApp() {
  // In this order: no second launch, no tray, then the window and its page.
  instance_watch_ = GSourceId();
  shell_.set_tray(nullptr);
  main_window_.reset();
  main_view_.reset();
}

void GtkApp::create_main_window() {
  assert_on_main_loop();
  const WindowConfig* config = shell_.context().window(kMainWindowLabel);
  if (!config || main_window_) return;
  page_calls_ = make_page_calls();
  auto main = web_.create_main_web_view([calls = page_calls_](commands::Invocation call) {
    route_page_call(*calls, std::move(call));
  });
  main_view_ = std::move(main.view);
  main_bridge_ = std::move(main.bridge);
  events_->attach(main_bridge_);
  page_calls_->platform->listeners = &main_bridge_->listeners();
  main_window_ = create_app_window(*config, main_view_.get(), shell_.context().default_window_icon);
  GtkWindow* window = GTK_WINDOW(main_window_.get());
  auto handle = std::make_shared<GtkWindowHandle>(config->label, window);
  shell_.add_window(handle);
  g_signal_connect(window, "delete-event", G_CALLBACK(&GtkApp::on_delete), this);
  g_signal_connect(main_view_.get(), "close", G_CALLBACK(&GtkApp::on_view_close), this);
}

std::shared_ptr<PageCallContext> GtkApp::make_page_calls() {
  auto app = std::make_shared<commands::AppHandle>();
  app->app_state = shell_.states().app_state;
  app->discord_presence = shell_.states().discord_presence;
  app->event_sink = EventTarget::sink(events_, std::string(kMainWindowLabel));
  app->launch_gate = shell_.states().launch_gate;
  // The self-update leaves the way "Quitter" does: presence cleared, then the loop's exit saves the store.
  app->quit = [this](int code) {
    run_on_main_loop([this, code] {
      if (auto& clear = shell_.states().clear_presence_now) clear();
      shell_.exit(code);
    });
  };
  // Modal over window `main`; the bridge holds back other calls until it is closed.
  app->pick_directory = [this] { return run_folder_picker(main_window_ ? GTK_WINDOW(main_window_.get()) : nullptr); };
  auto calls = std::make_shared<PageCallContext>();
  calls->app = std::move(app);
  calls->platform->window = [this](std::string_view label) { return shell_.window(label); };
  calls->platform->version = shell_.context().version;
  calls->platform->open_url = [this](std::string_view url) -> std::expected<void, std::string> {
    if (!shell_.context().open_url.allows(url)) {
      return std::unexpected("URL not allowed to be opened: " + std::string(url));
    }
    return open_with_desktop_handler(url);
  };
  calls->commands = page_commands(store::page_store_commands(), calls->platform);
  return calls;
}

gboolean GtkApp::on_loop_ready(gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  self->create_main_window();
  log::debug(log::kShellTarget, "window main created");
  if (self->builder_.setup) {
    if (auto done = self->builder_.setup(self->shell_); !done) {
      const std::string message = setup_failure_message(done.error());
      log::error(log::kLauncherTarget, "{}", message);
      std::fprintf(stderr, "%s\n", message.c_str());
      self->shell_.exit(101);
    }
  }
  log::debug(log::kShellTarget, "setup done");
  return G_SOURCE_REMOVE;
}

gboolean GtkApp::on_instance_connection(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  auto launch = self->instance_->accept_one();
  if (!launch) {
    log::warn(log::kShellTarget, "second launch not understood: {}", launch.error());
    return G_SOURCE_CONTINUE;
  }
  log::info(log::kShellTarget, "second launch from {}", launch->cwd);
  if (self->builder_.single_instance.on_second_instance)
    self->builder_.single_instance.on_second_instance(self->shell_, launch->args, launch->cwd);
  return G_SOURCE_CONTINUE;
}

gboolean GtkApp::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  log::debug(log::kShellTarget, "window main close requested");
  auto window = self->shell_.window(kMainWindowLabel);
  if (!window || !self->builder_.window_event) return FALSE;
  return self->builder_.window_event(*window, WindowEvent::CloseRequested) ? TRUE : FALSE;
}

void GtkApp::on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<GtkApp*>(data);
  // A WebDriver session ends by closing its browsing context: that is the end of this run. Outside
  // automation the page cannot close window `main`.
  if (self->launch_.automation) self->shell_.exit(0);
}

gboolean GtkApp::on_terminate_signal(gpointer data) {
  auto* exit = static_cast<SignalExit*>(data);
  log::info(log::kShellTarget, "signal {} received, exiting", exit->signal);
  exit->app->shell().exit(128 + exit->signal);
  return G_SOURCE_CONTINUE;
}

int GtkApp::run(const RunEventHandler& on_run_event) {
  bind_main_loop_thread();
  loop_.reset(g_main_loop_new(nullptr, FALSE));
  shell_.set_exit_handler([this](int) { g_main_loop_quit(loop_.get()); });

  // A polite stop (session end, kill) goes through the same exit as the tray's "Quitter".
  SignalExit term{this, SIGTERM}, interrupt{this, SIGINT};
  {
    GSourceId term_source(g_unix_signal_add(SIGTERM, &GtkApp::on_terminate_signal, &term));
    GSourceId int_source(g_unix_signal_add(SIGINT, &GtkApp::on_terminate_signal, &interrupt));
    g_idle_add(&GtkApp::on_loop_ready, this);
    if (on_run_event) on_run_event(shell_, RunEvent::Ready);
    g_main_loop_run(loop_.get());
  }
  if (on_run_event) on_run_event(shell_, RunEvent::Exit);
  return shell_.requested_exit_code().value_or(0);
}

std::expected<std::variant<std::unique_ptr<GtkApp>, Forwarded>, std::string> build_application(
    AppBuilder builder, const ApplicationContext& context, LaunchInfo launch, int* argc, char*** argv) {
  std::optional<SingleInstanceServer> instance;
  if (auto runtime = platform::runtime_dir(); !runtime) {
    log::warn(log::kShellTarget, "single instance unavailable: {}", runtime.error());
  } else {
    const fs::path socket = single_instance_socket_path(*runtime, builder.single_instance.identifier);
    auto role = claim_single_instance(socket, ForwardedLaunch{launch.args, launch.cwd});
    if (!role) {
      log::warn(log::kShellTarget, "single instance unavailable: {}", role.error());
    } else if (std::holds_alternative<LaunchForwarded>(*role)) {
      log::info(log::kShellTarget, "launcher already running; launch handed over");
      return Forwarded{};
    } else {
      instance.emplace(std::move(std::get<SingleInstanceServer>(*role)));
    }
  }

  g_set_prgname("orvex-ulmar-launcher");
  g_set_application_name(context.product_name.c_str());
  if (!gtk_init_check(argc, argv)) return std::unexpected("cannot open the display");
  log::debug(log::kShellTarget, "display open");
  return std::make_unique<GtkApp>(std::move(builder), context, launch, std::move(instance));
}

}  // namespace orvex::shell
