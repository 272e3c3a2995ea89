// The file dialog on GtkFileChooserDialog, run through the layer's modal loop.
#include "platform/filedlg.h"
#include <cctype>
#include <cstring>
#include <string>
#include "platform/dialog.h"
#include "platform/internal.h"

namespace pm {

namespace {

// The initial name split into folder and the rest, which is a name or a pattern.
struct InitialName {
  std::string folder;
  std::string name;
  bool isPattern = false;
};

InitialName parseInitialName(const char* full) {
  InitialName parsed;
  std::string text = full;
  size_t slash = text.rfind('/');
  if (slash != std::string::npos) {
    // A slash at index 0 is the root itself; substr(0, 0) would give an empty folder, which means
    // none.
    parsed.folder = slash == 0 ? "/" : text.substr(0, slash);
    parsed.name = text.substr(slash + 1);
  } else {
    parsed.name = text;
  }
  // Only the last part is tested, so a "*" in a folder's name makes no pattern.
  parsed.isPattern = parsed.name.find_first_of("*?") != std::string::npos;
  return parsed;
}

// File names were matched without regard to case where these patterns come from.
std::string anyCasePattern(const std::string& pattern) {
  // Each letter becomes a set of both cases: "*.htm" turns into "*.[hH][tT][mM]".
  std::string out;
  for (unsigned char c : pattern) {
    if (std::isalpha(c)) {
      out += '[';
      out += static_cast<char>(std::tolower(c));
      out += static_cast<char>(std::toupper(c));
      out += ']';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The new filter's reference is floating and the chooser takes it over, so nothing is released
// here.
void addFilter(GtkFileChooser* chooser, const char* name, const std::string& pattern) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  gtk_file_filter_add_pattern(filter, pattern.c_str());
  gtk_file_chooser_add_filter(chooser, filter);
}

void applyInitialName(GtkFileChooser* chooser, const InitialName& initial, bool save) {
  if (initial.isPattern) {
    addFilter(chooser, initial.name.c_str(), anyCasePattern(initial.name));
    addFilter(chooser, "All files", "*");
  }
  if (!save && !initial.isPattern && !initial.name.empty()) {
    // Goes to the file's folder and selects it there; a second folder change would race
    // with the selection.
    std::string folder = initial.folder.empty() ? std::string(".") : initial.folder;
    gtk_file_chooser_set_filename(chooser, (folder + "/" + initial.name).c_str());
    return;
  }
  if (!initial.folder.empty()) gtk_file_chooser_set_current_folder(chooser, initial.folder.c_str());
  // A name to save under need not exist yet, so it is put in as text rather than selected as a
  // file.
  if (save && !initial.isPattern && !initial.name.empty())
    gtk_file_chooser_set_current_name(chooser, initial.name.c_str());
}

}  // namespace

HWND fileDlg(HWND /*parent*/, HWND owner, FILEDLG* fd) {
  // The terminator must lie within the buffer, because parseInitialName reads it as a C string.
  if (!fd || fd->cbSize != sizeof(FILEDLG) || !memchr(fd->szFullFile, 0, sizeof fd->szFullFile))
    return 0;
  bool save = (fd->fl & FDS_SAVEAS_DIALOG) != 0;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      fd->pszTitle ? fd->pszTitle : "", nullptr,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  if (fd->fl & FDS_CENTER) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  applyInitialName(chooser, parseInitialName(fd->szFullFile), save);
  // Set before the run, so that a dismissed dialog, a missing name and a path too long all end as
  // cancelled, with szFullFile unchanged.
  fd->lReturn = DID_CANCEL;
  if (detail::runGtkDialog(dialog, owner == HWND_DESKTOP ? 0 : owner) == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    // Strictly less leaves room for the terminator: 259 bytes fit, 260 do not.
    if (chosen && std::strlen(chosen) < sizeof fd->szFullFile) {
      std::strcpy(fd->szFullFile, chosen);
      fd->lReturn = DID_OK;
    }
    g_free(chosen);
  }
  gtk_widget_destroy(dialog);
  // Also returned after a cancel; lReturn tells the two apart.
  return 1;
}

}  // namespace pm
