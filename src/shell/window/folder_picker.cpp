/*
 * Runs GTK's folder chooser as a blocking modal dialog and turns the response into an optional
 * path.
 */
#include "shell/window/folder_picker.hpp"

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/main_loop.hpp"
#include "shell/gtk/widget_ptr.hpp"

namespace orvex::shell {

std::optional<std::string> run_folder_picker(GtkWindow* parent) {
  assert_on_main_loop();
  DestroyedWidget dialog(gtk_file_chooser_dialog_new(
      "Choisir le dossier du modpack Orvex Ulmar", parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Annuler",
      GTK_RESPONSE_CANCEL, "_Choisir", GTK_RESPONSE_ACCEPT, nullptr));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
  gtk_file_chooser_set_create_folders(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_window_set_modal(GTK_WINDOW(dialog.get()), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), GTK_RESPONSE_ACCEPT);

  // Cancel, Escape and closing the dialog each give a response other than ACCEPT, so all of them
  // end here.
  if (gtk_dialog_run(GTK_DIALOG(dialog.get())) != GTK_RESPONSE_ACCEPT) return std::nullopt;
  // The file name in the file system's own bytes: a name ending in a space stays that name.
  GCharPtr chosen(gtk_file_chooser_get_filename(chooser));
  // GTK gives null when the choice has no local path.
  if (!chosen) return std::nullopt;
  // Copied, so the result does not depend on GTK's own string.
  return std::string(chosen.get());
}

}  // namespace orvex::shell
