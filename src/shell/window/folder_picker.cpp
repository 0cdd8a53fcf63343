#include "shell/window/folder_picker.hpp"

#include <memory>

namespace orvex::shell {

namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};

// gtk_widget_destroy, not an unref: the dialog is a toplevel that GTK itself holds.
struct WidgetDestroyer {
  void operator()(GtkWidget* widget) const {
    if (widget) gtk_widget_destroy(widget);
  }
};

}  // namespace

std::optional<std::string> run_folder_picker(GtkWindow* parent) {
  std::unique_ptr<GtkWidget, WidgetDestroyer> dialog(gtk_file_chooser_dialog_new(
      "Choisir le dossier du modpack Orvex Ulmar", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Annuler",
      GTK_RESPONSE_CANCEL, "_Choisir", GTK_RESPONSE_ACCEPT, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog.get()), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_ACCEPT);

  if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) return std::nullopt;
  // The file name in the file system's own bytes: a name ending in a space stays that name.
  std::unique_ptr<gchar, GFreeDeleter> chosen(gtk_file_chooser_get_filename(chooser));
  if (!chosen) return std::nullopt;
  return std::string(chosen.get());
}

}  // namespace orvex::shell
