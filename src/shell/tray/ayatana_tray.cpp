#include "shell/tray/ayatana_tray.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

// The indicator API is marked deprecated in favour of a GLib-only successor that Debian 12 lacks.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <libayatana-appindicator/app-indicator.h>

#include <system_error>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/window/icon_pixbuf.hpp"

namespace orvex::shell {

namespace fs = std::filesystem;

namespace {

struct MenuTarget {
  std::string id;
  std::shared_ptr<TrayHandlers> handlers;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* target = static_cast<MenuTarget*>(data);
  if (target->handlers->on_menu_event) target->handlers->on_menu_event(target->id);
}

void drop_target(gpointer data, GClosure*) { std::unique_ptr<MenuTarget>(static_cast<MenuTarget*>(data)); }

class AyatanaTray final : public Tray {
 public:
  AyatanaTray(AppIndicator* indicator, GtkWidget* menu, std::shared_ptr<TrayHandlers> handlers)
      : indicator_(indicator), menu_(menu), handlers_(std::move(handlers)) {}
  ~AyatanaTray() override {
    app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
    if (menu_) gtk_widget_destroy(menu_);
  }

 private:
  GObjectPtr<AppIndicator> indicator_;
  GtkWidget* menu_;  // held by the indicator; destroyed with us
  std::shared_ptr<TrayHandlers> handlers_;
};

}  // namespace

std::expected<std::unique_ptr<Tray>, std::string> AyatanaTrayBackend::build(TrayIconSpec spec, TrayMenu menu,
                                                                             TrayHandlers handlers) {
  std::string theme_path, icon_name = "application-x-executable";
  if (spec.icon) {
    auto dir = icon_dir_();
    if (!dir) return std::unexpected(dir.error());
    icon_name = spec.id + "-icon";
    if (auto saved = save_icon_png(*spec.icon, *dir / (icon_name + ".png")); !saved)
      return std::unexpected(saved.error());
    theme_path = dir->string();
  }

  AppIndicator* indicator =
      theme_path.empty()
          ? app_indicator_new(spec.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
          : app_indicator_new_with_path(spec.id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                        theme_path.c_str());
  if (!indicator) return std::unexpected("the indicator could not be created");

  auto shared_handlers = std::make_shared<TrayHandlers>(std::move(handlers));
  GtkWidget* gtk_menu = gtk_menu_new();
  for (const auto& item : menu.items) {
    GtkWidget* entry = gtk_menu_item_new_with_label(item.text.c_str());
    auto target = std::make_unique<MenuTarget>(MenuTarget{item.id, shared_handlers});
    g_signal_connect_data(entry, "activate", G_CALLBACK(on_activate), target.release(), drop_target,
                          GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), entry);
  }
  gtk_widget_show_all(gtk_menu);

  app_indicator_set_title(indicator, spec.tooltip.c_str());
  app_indicator_set_menu(indicator, GTK_MENU(gtk_menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return std::make_unique<AyatanaTray>(indicator, gtk_menu, std::move(shared_handlers));
}

}  // namespace orvex::shell

#pragma GCC diagnostic pop
