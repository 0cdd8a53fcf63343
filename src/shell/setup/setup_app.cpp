#include "shell/setup/setup_app.hpp"

#include <fmt/format.h>
#include <fmt/std.h>

#include <system_error>
#include <thread>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/platform/os_error.hpp"
#include "base/logging/targets.hpp"
#include "shell/setup/tray_handlers.hpp"

namespace orvex::shell {

namespace fs = std::filesystem;

namespace {

std::expected<void, std::string> install_tray(ShellApp& app) {
  TrayBackend* backend = app.tray_backend();
  if (!backend) {
    log::warn(log::kLauncherTarget, "tray icon unavailable: {}", "no tray backend");
    return {};
  }
  auto show = ORVEX_TRY(backend->create_menu_item(std::string(kTrayShowId), std::string(kTrayShowText)));
  auto quit = ORVEX_TRY(backend->create_menu_item(std::string(kTrayQuitId), std::string(kTrayQuitText)));
  auto menu = ORVEX_TRY(backend->create_menu({std::move(show), std::move(quit)}));

  TrayIconSpec spec{.id = std::string(kTrayIconId),
                    .tooltip = std::string(kTrayTooltip),
                    .menu_on_left_click = false,
                    .icon = app.context().default_window_icon};
  TrayHandlers handlers{
      .on_menu_event = [&app](std::string_view id) { on_tray_menu_event(app, id); },
      .on_icon_event = [&app](const TrayIconEvent& event) { on_tray_icon_event(app, event); },
  };
  auto tray = backend->build(std::move(spec), std::move(menu), std::move(handlers));
  if (!tray) {
    log::warn(log::kLauncherTarget, "tray icon unavailable: {}", tray.error());
    return {};
  }
  app.set_tray(std::move(*tray));
  return {};
}

}  // namespace

std::expected<void, std::string> setup_app(ShellApp& app, const SetupDeps& deps) {
  auto data_dir = deps.app_data_dir();
  if (!data_dir) return std::unexpected("app_data_dir unavailable");

  std::error_code error;
  fs::create_directories(*data_dir, error);
  if (error) return std::unexpected(fmt::format("mkdir {}", data_dir->string()));

  if (deps.acquire_instance_lock) ORVEX_TRY(deps.acquire_instance_lock(*data_dir, *app.states().app_state));

  const auto base = ORVEX_TRY(deps.app_data_dir());
  for (std::string_view name : kSetupSubfolders) {
    fs::create_directories(base / name, error);
    if (error) return std::unexpected(platform::os_error_text(error));
  }

  // The install record only moves and refreshes when we know where the executable lives.
  if (auto exe = deps.executable_path(); exe && exe->has_parent_path() && deps.install_record_handoff) {
    const std::string& configured = app.context().version;
    deps.install_record_handoff(exe->parent_path(), configured.empty() ? "0.0.0" : std::string_view(configured));
  }

  if (auto window = app.window(kMainWindowLabel)) {
    try {
      std::thread(show_main_window_fallback, std::move(window), deps.fallback_delay).detach();
    } catch (const std::system_error&) {
      return std::unexpected("failed to spawn thread");
    }
  }

  return install_tray(app);
}

std::string setup_failure_message(std::string_view step_error) {
  return fmt::format("Failed to setup app: error encountered during setup hook: {}", step_error);
}

}  // namespace orvex::shell
