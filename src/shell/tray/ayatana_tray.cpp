#include "shell/tray/ayatana_tray.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

// The indicator API is marked deprecated in favour of a GLib-only successor that Debian 12 lacks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <libayatana-appindicator/app-indicator.h>

#include <system_error>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "shell/gtk/callback_data.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/widget_ptr.hpp"
#include "shell/window/icon_pixbuf.hpp"

namespace orvex::shell {

namespace fs = std::filesystem;

namespace {

struct MenuTarget {
  std::string id;
  std::shared_ptr<TrayHandlers> handlers;
};

void on_activate(GtkMenuItem*, gpointer data) {
  assert_on_main_loop();
  const MenuTarget& target = CallbackData<MenuTarget>::of(data);
  if (target.handlers->on_menu_event) target.handlers->on_menu_event(target.id);
}

class AyatanaTray final : public Tray {
 public:
  AyatanaTray(GObjectPtr<GDBusConnection> bus, GObjectPtr<AppIndicator> indicator, DestroyedWidget menu,
              std::shared_ptr<TrayHandlers> handlers)
      : bus_(std::move(bus)),
        indicator_(std::move(indicator)),
        menu_(std::move(menu)),
        handlers_(std::move(handlers)) {}
  ~AyatanaTray() override {
    assert_on_main_loop();
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
  }

 private:
  GObjectPtr<GDBusConnection> bus_;  // null when the session bus could not be reached
  GObjectPtr<AppIndicator> indicator_;
  DestroyedWidget menu_;  // held by the indicator too; destroyed before the indicator goes
  std::shared_ptr<TrayHandlers> handlers_;
};

}  // namespace

std::expected<std::unique_ptr<Tray>, std::string> AyatanaTrayBackend::build(TrayIconSpec spec, TrayMenu menu,
                                                                             TrayHandlers handlers) {
  assert_on_main_loop();
  std::string theme_path, icon_name = "application-x-executable";
  if (spec.icon) {
    auto dir = icon_dir_();
    if (!dir) return std::unexpected(dir.error());
    icon_name = spec.id + "-icon";
    if (auto saved = save_icon_png(*spec.icon, *dir / (icon_name + ".png")); !saved)
      return std::unexpected(saved.error());
    theme_path = dir->string();
    // Without a panel the indicator falls back to a status icon, and looks for its theme folder
    // in GTK's icon search path with a loop that reads past the end of the list when the folder is
    // not there yet (Debian 12's 0.5.92). With the folder already on the path the loop stops at it.
    GtkIconTheme* icon_theme = gtk_icon_theme_get_default();
    if (icon_theme != nullptr) gtk_icon_theme_append_search_path(icon_theme, theme_path.c_str());
  }

  // The indicator asks for the session bus and for the panel's watcher name at once, and when the
  // name's answer comes first it uses the connection it does not have yet: the item is then never
  // registered, for the life of the process. A panel already running is the usual case, so the
  // connection is made here first; the indicator's own request then finds it at once.
  // Without a bus the indicator goes on as it would have (its own request fails the same way).
  GError* bus_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error));
  if (GErrorPtr error{bus_error}) log::warn(log::kShellTarget, "session bus unavailable for the tray: {}", error->message);

  GObjectPtr<AppIndicator> indicator(
      theme_path.empty()
          ? app_indicator_new(spec.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
          : app_indicator_new_with_path(spec.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                        theme_path.c_str()));
  if (!indicator) return std::unexpected("the indicator could not be created");

  auto shared_handlers = std::make_shared<TrayHandlers>(std::move(handlers));
  DestroyedWidget gtk_menu(gtk_menu_new());
  for (const auto& item : menu.items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    signal_connect_owned(entry, "activate", G_CALLBACK(on_activate), MenuTarget{item.id, shared_handlers});
    gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu.get()), entry);
  }
  gtk_widget_show_all(gtk_menu.get());

  app_indicator_set_title(indicator.get(), spec.tooltip.c_str());
  app_indicator_set_menu(indicator.get(), GTK_MENU(gtk_menu.get()));
  app_indicator_set_status(indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
  return std::make_unique<AyatanaTray>(std::move(bus), std::move(indicator), std::move(gtk_menu),
                                       std::move(shared_handlers));
}

}  // namespace orvex::shell

#pragma GCC diagnostic pop
