// korvid-edit: the small text editor that Korvid starts for signature files, page sources
// and readme files. It opens the one file named on its command line.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

struct Editor {
  GtkWidget* window = nullptr;
  GtkTextBuffer* buffer = nullptr;
  std::string path;          // empty for a new, unnamed text
  bool crlf = false;         // the file's lines end in a carriage return and a line feed
  bool latin1 = false;       // the file is not UTF-8 and is kept in ISO 8859-1
};

Editor editor;

void message(GtkMessageType type, const std::string& text) {
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(editor.window), GTK_DIALOG_MODAL, type,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

std::string displayName() {
  if (editor.path.empty()) return "Untitled";
  gchar* base = g_path_get_basename(editor.path.c_str());
  std::string name = base;
  g_free(base);
  return name;
}

void updateTitle() {
  bool modified = gtk_text_buffer_get_modified(editor.buffer);
  std::string title = (modified ? "*" : "") + displayName() + " - Korvid Editor";
  if (!editor.path.empty()) {
    gchar* dir = g_path_get_dirname(editor.path.c_str());
    title += std::string(" (") + dir + ")";
    g_free(dir);
  }
  gtk_window_set_title(GTK_WINDOW(editor.window), title.c_str());
}

// Every "from" in text replaced by "to", in one pass so that a file of many lines stays quick.
std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  size_t done = 0;
  for (size_t at; (at = text.find(from, done)) != std::string::npos; done = at + from.size())
    out.append(text, done, at - done).append(to);
  return out.append(text, done, std::string::npos);
}

// Reads the file into the buffer. A missing file gives an empty text that Save creates.
bool load(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  // The title names the file's folder, so a name relative to the current folder is made
  // whole; ".." stays for the file system to follow, since a link may stand before it.
  if (g_path_is_absolute(path.c_str())) {
    editor.path = path;
  } else {
    gchar* here = g_get_current_dir();
    editor.path = std::string(here) + "/" + path;
    g_free(here);
  }
  if (!g_file_get_contents(editor.path.c_str(), &contents, &length, &error)) {
    bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    if (!missing) message(GTK_MESSAGE_ERROR, std::string("Cannot open the file:\n") + error->message);
    g_error_free(error);
    return missing;
  }
  std::string text(contents, length);
  g_free(contents);
  if (text.find('\0') != std::string::npos) {
    message(GTK_MESSAGE_ERROR, "This is not a text file:\n" + path);
    return false;
  }
  if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) {
    gchar* utf8 = g_convert(text.data(), gssize(text.size()), "UTF-8", "ISO-8859-1", nullptr,
                            nullptr, nullptr);
    text = utf8 != nullptr ? utf8 : "";
    g_free(utf8);
    editor.latin1 = true;
  }
  size_t lineEnd = text.find('\n');
  editor.crlf = lineEnd != std::string::npos && lineEnd > 0 && text[lineEnd - 1] == '\r';
  if (editor.crlf) text = replaceAll(text, "\r\n", "\n");
  gtk_text_buffer_set_text(editor.buffer, text.data(), gint(text.size()));
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(editor.buffer, &start);
  gtk_text_buffer_place_cursor(editor.buffer, &start);
  return true;
}

// Writes the text through a temporary file renamed over the old one, in the file's own
// line ends and character set, keeping its permissions; a link is followed, not replaced.
bool save(const std::string& path) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(editor.buffer, &start, &end);
  gchar* chars = gtk_text_buffer_get_text(editor.buffer, &start, &end, TRUE);
  std::string text = chars;
  g_free(chars);
  if (editor.crlf) text = replaceAll(text, "\n", "\r\n");
  if (editor.latin1) {
    gchar* latin = g_convert(text.data(), gssize(text.size()), "ISO-8859-1", "UTF-8", nullptr,
                             nullptr, nullptr);
    if (latin == nullptr) {
      message(GTK_MESSAGE_ERROR,
              "The text holds characters that the file's character set (ISO 8859-1) cannot "
              "keep. Nothing was saved.");
      return false;
    }
    text = latin;
    g_free(latin);
  }
  char* real = realpath(path.c_str(), nullptr);
  std::string target = real != nullptr ? real : path;
  free(real);
  struct stat st;
  int mode = stat(target.c_str(), &st) == 0 ? int(st.st_mode & 07777) : 0666;
  GError* error = nullptr;
  if (!g_file_set_contents_full(target.c_str(), text.data(), gssize(text.size()),
                                GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT |
                                                      G_FILE_SET_CONTENTS_DURABLE),
                                mode, &error)) {
    message(GTK_MESSAGE_ERROR, std::string("Cannot save the file:\n") + error->message);
    g_error_free(error);
    return false;
  }
  editor.path = path;
  gtk_text_buffer_set_modified(editor.buffer, FALSE);
  updateTitle();
  return true;
}

bool saveAs() {
  GtkWidget* chooser = gtk_file_chooser_dialog_new(
      "Save As", GTK_WINDOW(editor.window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  if (!editor.path.empty()) gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), editor.path.c_str());
  bool saved = false;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    if (name != nullptr) saved = save(name);
    g_free(name);
  }
  gtk_widget_destroy(chooser);
  return saved;
}

bool saveCurrent() { return editor.path.empty() ? saveAs() : save(editor.path); }

// True when the text may go: it is unchanged, was saved, or the user lets it go.
bool mayDiscard() {
  if (!gtk_text_buffer_get_modified(editor.buffer)) return true;
  GtkWidget* box = gtk_message_dialog_new(
      GTK_WINDOW(editor.window), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "Save the changes to \"%s\" before closing?", displayName().c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(box), "Close _without saving", GTK_RESPONSE_NO, "_Cancel",
                         GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_YES, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
  int answer = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  if (answer == GTK_RESPONSE_YES) return saveCurrent();
  return answer == GTK_RESPONSE_NO;
}

void quit() {
  if (mayDiscard()) gtk_widget_destroy(editor.window);
}

gboolean deleteCb(GtkWidget*, GdkEvent*, gpointer) {
  quit();
  return TRUE;  // the window goes only through quit()
}

void saveCb(GtkMenuItem*, gpointer) { saveCurrent(); }
void saveAsCb(GtkMenuItem*, gpointer) { saveAs(); }
void quitCb(GtkMenuItem*, gpointer) { quit(); }
void modifiedCb(GtkTextBuffer*, gpointer) { updateTitle(); }

struct MenuEntry {
  const char* label;
  guint key;
  GdkModifierType modifiers;
  void (*handler)(GtkMenuItem*, gpointer);
};

const MenuEntry kFileMenu[] = {
    {"_Save", GDK_KEY_s, GDK_CONTROL_MASK, saveCb},
    {"Save _As...", GDK_KEY_S, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK), saveAsCb},
    {"_Quit", GDK_KEY_q, GDK_CONTROL_MASK, quitCb},
};

GtkWidget* makeMenuBar(GtkAccelGroup* accel) {
  GtkWidget* bar = gtk_menu_bar_new();
  GtkWidget* file = gtk_menu_item_new_with_mnemonic("_File");
  GtkWidget* menu = gtk_menu_new();
  for (const MenuEntry& e : kFileMenu) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(e.label);
    gtk_widget_add_accelerator(item, "activate", accel, e.key, e.modifiers, GTK_ACCEL_VISIBLE);
    g_signal_connect(item, "activate", G_CALLBACK(e.handler), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(file), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), file);
  return bar;
}

}  // namespace

int main(int argc, char** argv) {
  // The one argument is a file name, whatever it looks like: GTK reads no options from it.
  gtk_init(nullptr, nullptr);
  if (argc > 2) {
    fprintf(stderr, "usage: korvid-edit [file]\n");
    return 2;
  }
  editor.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(editor.window), 800, 600);
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(editor.window), accel);

  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
  editor.buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), makeMenuBar(accel), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), scroller, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(editor.window), box);

  if (argc == 2 && !load(argv[1])) return 1;
  gtk_text_buffer_set_modified(editor.buffer, FALSE);
  g_signal_connect(editor.buffer, "modified-changed", G_CALLBACK(modifiedCb), nullptr);
  g_signal_connect(editor.window, "delete-event", G_CALLBACK(deleteCb), nullptr);
  g_signal_connect(editor.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  updateTitle();
  gtk_widget_show_all(editor.window);
  gtk_widget_grab_focus(view);
  gtk_main();
  return 0;
}
