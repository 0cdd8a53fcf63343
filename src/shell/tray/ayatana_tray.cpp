#include "shell/tray/ayatana_tray.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

// The indicator API is marked deprecated in favour of a GLib-only successor that Debian 12 lacks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <libayatana-appindicator/app-indicator.h>

#include <system_error>

#include "base/error/try.hpp"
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

// What an indicator is made of, kept so that it can be made again.
struct IndicatorSpec {
  std::string id, icon_name, theme_path, tooltip;
};

GObjectPtr<AppIndicator> make_indicator(const IndicatorSpec& spec, GtkWidget* menu) {
  GObjectPtr<AppIndicator> indicator(
      spec.theme_path.empty()
          ? app_indicator_new(spec.id.c_str(), spec.icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
          : app_indicator_new_with_path(spec.id.c_str(), spec.icon_name.c_str(),
                                        APP_INDICATOR_CATEGORY_APPLICATION_STATUS, spec.theme_path.c_str()));
  if (!indicator) return indicator;
  app_indicator_set_title(indicator.get(), spec.tooltip.c_str());
  app_indicator_set_menu(indicator.get(), GTK_MENU(menu));
  app_indicator_set_status(indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
  return indicator;
}

class AyatanaTray final : public Tray {
 public:
  AyatanaTray(GObjectPtr<GDBusConnection> bus, IndicatorSpec spec, GObjectPtr<AppIndicator> indicator,
              DestroyedWidget menu, std::shared_ptr<TrayHandlers> handlers)
      : bus_(std::move(bus)),
        spec_(std::move(spec)),
        indicator_(std::move(indicator)),
        menu_(std::move(menu)),
        handlers_(std::move(handlers)) {
    if (bus_) {
      watch_ = g_bus_watch_name_on_connection(bus_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                              &AyatanaTray::on_watcher_appeared, nullptr, this, nullptr);
    }
  }
  ~AyatanaTray() override {
    assert_on_main_loop();
    if (check_ != 0) g_source_remove(check_);
    if (watch_ != 0) g_bus_unwatch_name(watch_);
    if (indicator_) app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
  }

 private:
  static constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
  static constexpr guint kRegistrationSeconds = 5;
  static constexpr int kMaxRemakes = 3;

  // The indicator asks the session bus for its connection and watches the panel's name at the same
  // time; when the name's answer comes first it has no connection yet, and its item is then never
  // registered, for the life of the process (seen in libayatana-appindicator 0.5.92, rarely, under
  // load). So once a panel is there, an item still unregistered some seconds later is made again.
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    auto* self = static_cast<AyatanaTray*>(data);
    if (self->check_ != 0) g_source_remove(self->check_);
    self->check_ = g_timeout_add_seconds(kRegistrationSeconds, &AyatanaTray::on_check, self);
  }

  static gboolean on_check(gpointer data) {
    auto* self = static_cast<AyatanaTray*>(data);
    self->check_ = 0;
    if (!self->indicator_ || self->remakes_ >= kMaxRemakes) return G_SOURCE_REMOVE;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(self->indicator_.get()), "connected") == nullptr) {
      return G_SOURCE_REMOVE;
    }
    gboolean connected = FALSE;
    g_object_get(self->indicator_.get(), "connected", &connected, nullptr);
    if (connected) return G_SOURCE_REMOVE;
    ++self->remakes_;
    log::warn(log::kShellTarget, "tray item not registered with the panel; making it again ({})", self->remakes_);
    // The old item is hidden and let go, but it is never freed: the call it made without a
    // connection kept a reference to it that is never given back, so its object stays exported at
    // the path its id gives. The new item therefore gets an id, and a path, of its own.
    app_indicator_set_status(self->indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
    self->indicator_.reset();
    IndicatorSpec again = self->spec_;
    again.id += "-" + std::to_string(self->remakes_);
    self->indicator_ = make_indicator(again, self->menu_.get());
    self->check_ = g_timeout_add_seconds(kRegistrationSeconds, &AyatanaTray::on_check, self);
    return G_SOURCE_REMOVE;
  }

  GObjectPtr<GDBusConnection> bus_;  // null when the session bus could not be reached
  IndicatorSpec spec_;
  GObjectPtr<AppIndicator> indicator_;
  DestroyedWidget menu_;  // held by the indicator too; destroyed before the indicator goes
  std::shared_ptr<TrayHandlers> handlers_;
  guint watch_ = 0;
  guint check_ = 0;
  int remakes_ = 0;
};

}  // namespace

std::expected<std::unique_ptr<Tray>, std::string> AyatanaTrayBackend::build(TrayIconSpec spec, TrayMenu menu,
                                                                             TrayHandlers handlers) {
  assert_on_main_loop();
  std::string theme_path, icon_name = "application-x-executable";
  if (spec.icon) {
    const auto dir = ORVEX_TRY(icon_dir_());
    icon_name = spec.id + "-icon";
    ORVEX_TRY(save_icon_png(*spec.icon, dir / (icon_name + ".png")));
    theme_path = dir.string();
    // Without a panel the indicator falls back to a status icon, and looks for its theme folder
    // in GTK's icon search path with a loop that reads past the end of the list when the folder is
    // not there yet (Debian 12's 0.5.92). With the folder already on the path the loop stops at it.
    GtkIconTheme* icon_theme = gtk_icon_theme_get_default();
    if (icon_theme != nullptr) gtk_icon_theme_append_search_path(icon_theme, theme_path.c_str());
  }

  // The indicator asks for the session bus and for the panel's watcher name at once, and when the
  // name's answer comes first it uses the connection it does not have yet. A panel already running
  // is the usual case, so the connection is made here first, which makes that rare; the tray makes
  // the item again if it still happens. Without a bus the indicator goes on as it would have (its
  // own request fails the same way).
  GError* bus_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error));
  if (GErrorPtr error{bus_error}) log::warn(log::kShellTarget, "session bus unavailable for the tray: {}", error->message);

  auto shared_handlers = std::make_shared<TrayHandlers>(std::move(handlers));
  DestroyedWidget gtk_menu(gtk_menu_new());
  for (const auto& item : menu.items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    signal_connect_owned(entry, "activate", G_CALLBACK(on_activate), MenuTarget{item.id, shared_handlers});
    gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu.get()), entry);
  }
  gtk_widget_show_all(gtk_menu.get());

  IndicatorSpec indicator_spec{spec.id, icon_name, theme_path, spec.tooltip};
  GObjectPtr<AppIndicator> indicator = make_indicator(indicator_spec, gtk_menu.get());
  if (!indicator) return std::unexpected("the indicator could not be created");
  return std::make_unique<AyatanaTray>(std::move(bus), std::move(indicator_spec), std::move(indicator),
                                       std::move(gtk_menu), std::move(shared_handlers));
}

}  // namespace orvex::shell

#pragma GCC diagnostic pop
