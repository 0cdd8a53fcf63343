// The desktop's folder chooser of pick_directory, in this process on the test's display: its title,
// its create-folder button, the chosen folder exactly as named, and cancel.
#include "shell/window/folder_picker.hpp"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/temp_dir.hpp"
#include "shell/web_view_fixture.hpp"

namespace orvex::shell {
namespace {

struct Script {
  std::string folder;  // shown and accepted; empty: cancel
  std::string title;
  bool create_folders = false;
  bool folder_asked = false;
  int ticks = 0;  // an upper bound only, so that a chooser that never comes fails instead of hanging
  bool done = false;
};

// Whether the chooser has taken `folder` in: what it would answer now is that folder.
bool shows(GtkFileChooser* chooser, const std::string& folder) {
  gchar* current = gtk_file_chooser_get_filename(chooser);
  const bool same = current && folder == current;
  g_free(current);
  return same;
}

// Finds the chooser among the toplevels, notes what it shows, then answers it like the player would.
gboolean drive_chooser(gpointer data) {
  auto* script = static_cast<Script*>(data);
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) dialog = GTK_WIDGET(w->data);
  g_list_free(windows);
  const bool too_long = ++script->ticks > 1000;
  if (!dialog) {
    if (!too_long) return G_SOURCE_CONTINUE;
    script->done = true;
    return G_SOURCE_REMOVE;
  }

  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (!script->folder_asked) {
    script->title = gtk_window_get_title(GTK_WINDOW(dialog));
    script->create_folders = gtk_file_chooser_get_create_folders(chooser);
    if (!script->folder.empty()) gtk_file_chooser_set_current_folder(chooser, script->folder.c_str());
    script->folder_asked = true;
  }
  const bool ready = script->folder.empty() || shows(chooser, script->folder);
  if (!ready && !too_long) return G_SOURCE_CONTINUE;
  gtk_dialog_response(GTK_DIALOG(dialog), ready && !script->folder.empty() ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
  script->done = true;
  return G_SOURCE_REMOVE;
}

TEST(FolderPicker, AnswersTheChosenFolderUnchangedOrNothing) {
  ASSERT_TRUE(testing::gtk_ready()) << "no display";
  test::TempDir tmp;
  const std::string spaced = tmp.make_dir("Jeux Orvex ").string();
  const std::string accented = tmp.make_dir("modpack été").string();
  struct Case {
    std::string folder;
    std::optional<std::string> expected;
  };
  const Case cases[] = {{spaced, spaced}, {accented, accented}, {"", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Script script{c.folder};
    const guint source = g_timeout_add(10, drive_chooser, &script);
    const auto chosen = run_folder_picker(nullptr);
    if (!script.done) g_source_remove(source);
    EXPECT_EQ(chosen, c.expected);
    EXPECT_EQ(script.title, "Choisir le dossier du modpack Orvex Ulmar");
    EXPECT_TRUE(script.create_folders);
  }
}

}  // namespace
}  // namespace orvex::shell
