#include "shell/setup/run.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "app/startup/instance_lock.hpp"
#include "app/startup/run.hpp"
#include "base/logging/log.hpp"
#include "orvex/build_settings.hpp"
#include "shell/setup/app_builder.hpp"
#include "shell/setup/automation.hpp"
#include "shell/setup/gtk_app.hpp"
#include "base/logging/targets.hpp"
#include "shell/setup/run_event.hpp"
#include "shell/setup/setup_app.hpp"
#include "shell/gtk/stack_thread.hpp"
#include "shell/setup/window_handlers.hpp"
#include "shell/bridge/web_tls.hpp"

namespace orvex::shell {

namespace {

constexpr int kFatalExitCode = 101;

int fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", int(message.size()), message.data());
  return kFatalExitCode;
}

LaunchInfo launch_info(int argc, char** argv) {
  LaunchInfo launch;
  for (int i = 0; i < argc; ++i) launch.args.emplace_back(argv[i]);
  std::error_code error;
  launch.cwd = std::filesystem::current_path(error).string();
#if ORVEX_AUTOMATION
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == kAutomationFlag) launch.automation = true;
#endif
  return launch;
}

}  // namespace

int run(int argc, char** argv) {
  // While no thread but this one runs, and before the web context starts its network process.
  set_web_tls_priority();

  // 1-6: log folder, rotation, retention, logger, first lines.
  (void)startup::run(argc, argv);
  LaunchInfo launch = launch_info(argc, argv);

  // 7: registrations, in order.
  AppBuilder builder;
  builder.single_instance = {std::string(build::app_identifier), on_second_instance};
  builder.states.app_state = std::make_shared<startup::AppState>();
  const std::shared_ptr<startup::AppState> app_state = builder.states.app_state;
  builder.states.discord_presence = std::make_shared<discord_presence::DiscordPresence>();
  builder.states.clear_presence_now = [presence = builder.states.discord_presence] { presence->clear_presence_now(); };
  builder.states.launch_gate = std::make_shared<launch::LaunchGateState>();
  const SetupDeps deps = default_setup_deps();
  builder.setup = [deps](ShellApp& app) { return setup_app(app, deps); };
  builder.window_event = hide_on_close;

  // 8: the compiled-in context, built on its own thread with a large stack.
  std::optional<std::expected<ApplicationContext, std::string>> context;
  auto started = run_on_stack_thread("generated-ctx", kContextStackSize, [&context] {
    try {
      context = generated_context();
    } catch (const std::exception& error) {
      context = std::unexpected(error.what());
    }
  });
  if (!started) return fatal(kContextThreadError);
  if (!context || !*context)
    return fatal(fmt::format("the generated application context failed during its creation: {}",
                             context ? context->error() : "no result"));

  // 9: the application; a second launcher ends here.
  log::debug(log::kShellTarget, "application context ready");
  auto built = build_application(std::move(builder), **context, std::move(launch), &argc, &argv);
  if (!built) return fatal(fmt::format("error while building the application: {}", built.error()));
  if (std::holds_alternative<Forwarded>(*built)) return 0;

  // 10: the event loop.
  auto& app = std::get<std::unique_ptr<GtkApp>>(*built);
  const int code = app->run(on_run_event);
  // A launcher that has said it is exiting makes way for the next start: the window, its page and
  // web processes, the tray and the single-instance socket go first, then the instance lock, and
  // only then the line.
  app.reset();
  startup::release_instance_lock(*app_state);
  log::info(log::kShellTarget, "exiting with code {}", code);
  return code;
}

}  // namespace orvex::shell
