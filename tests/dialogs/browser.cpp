// The dialogs' tests: the browser in this process, the user's hands and the widgets of the
// popup menus and file dialogs.
#include "dialogs/browser.h"

#include <gtk/gtk.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "controls/xumenu.h"
#include "engine/wxview.h"
#include "platform/menu.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/displaypoint.h"
#include "webview/navigation.h"

namespace dlgtest {
namespace {

// A title as xdotool's pattern for exactly that title.
std::string titlePattern(const std::string& title) {
  // xdotool takes the name as a regular expression that may match anywhere in a title, so the
  // pattern is anchored and its special characters are escaped: "Save (1)" becomes "^Save \(1\)$".
  std::string out = "^";
  for (char c : title) {
    if (std::strchr(".[]()*+?^$|\\{}", c)) out += '\\';
    out += c;
  }
  return out + "$";
}

// A text as one single-quoted word of the shell.
std::string shellWord(const std::string& text) {
  // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped quote
  // and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

GtkWidget* firstLabel(GtkWidget* widget) {
  // Searches depth first, since an item's label may sit inside a box; null when there is no label
  // below the widget.
  if (GTK_IS_LABEL(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = firstLabel(GTK_WIDGET(l->data));
  // The list is the caller's to free, the widgets in it are not.
  g_list_free(children);
  return found;
}

// The popup menus, not their submenus nor those of the menu bars: shown ones only, or all.
std::vector<GtkWidget*> popupMenus(bool shownOnly) {
  // GTK puts a menu in a toplevel window of its own, as that window's child. A submenu or a menu
  // bar's menu is attached to its item, so a menu without an attach widget is a popup.
  GList* tops = gtk_window_list_toplevels();
  std::vector<GtkWidget*> found;
  for (GList* l = tops; l; l = l->next) {
    GtkWidget* top = GTK_WIDGET(l->data);
    if ((shownOnly && !gtk_widget_get_visible(top)) || !GTK_IS_BIN(top)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(top));
    if (child && GTK_IS_MENU(child) && !gtk_menu_get_attach_widget(GTK_MENU(child))) found.push_back(child);
  }
  g_list_free(tops);
  return found;
}

GtkWidget* shownPopupMenu() {
  auto shown = popupMenus(true);
  return shown.empty() ? nullptr : shown.front();
}

}  // namespace

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts even when its target is gone.
  return lstat(path.c_str(), &st) == 0;
}

std::string Page(const std::string& title, const std::string& body, const std::string& href) {
  std::string page = "<html><head><title>" + title + "</title></head><body style='margin:0'>";
  // The link is positioned absolutely and takes no room in the flow; the empty div of 100 pixels
  // keeps the body below its 80.
  if (!href.empty())
    page += "<a href='" + href +
            "' style='display:block;position:absolute;left:0;top:0;width:200px;height:80px'>link</a>"
            "<div style='height:100px'></div>";
  return page + body + "</body></html>";
}

// --- The user ----------------------------------------------------------------------------

User& User::at(const std::string& title) {
  // The pipe's status is that of head, which succeeds without input, so a search that timed out
  // shows as an empty id and ends the script with 2. Focusing is tried twice before it counts as
  // failed.
  script_ += "id=$(timeout 20 xdotool search --sync --onlyvisible --name " + shellWord(titlePattern(title)) +
             " | head -n 1); [ -n \"$id\" ] || exit 2; timeout 5 xdotool windowfocus --sync $id || timeout 5 xdotool windowfocus --sync $id; sleep 0.3\n";
  return *this;
}

User& User::keys(const std::string& keys) {
  // The keys stay unquoted so that the shell splits them: "ctrl+d Tab Return" is three arguments.
  script_ += "xdotool key --clearmodifiers --delay 80 " + keys + "; sleep 0.2\n";
  return *this;
}

User& User::type(const std::string& text) {
  // The "--" lets the text begin with a dash without being read as an option.
  script_ += "xdotool type --clearmodifiers --delay 15 -- " + shellWord(text) + "; sleep 0.2\n";
  return *this;
}

User& User::click(int button) {
  script_ += "xdotool click " + std::to_string(button) + "; sleep 0.2\n";
  return *this;
}

User& User::press(int button) {
  script_ += "xdotool mousedown " + std::to_string(button) + "; sleep 0.2\n";
  return *this;
}

User& User::release(int button) {
  script_ += "xdotool mouseup " + std::to_string(button) + "; sleep 0.2\n";
  return *this;
}

User& User::pointerTo(pm::HWND hwnd, int32_t x, int32_t y) {
  // The point is worked out when the step is added, not when the script runs, so the window must
  // already exist and stay where it is until then.
  pm::POINTL pt{x, y};
  pm::mapWindowPoints(hwnd, pm::HWND_DESKTOP, &pt, 1);
  // The first movement after a button was released can go unreported: two steps.
  script_ += "xdotool mousemove --sync " + testsupport::displayPoint(pt.x - 1, pt.y) + "; xdotool mousemove --sync " +
             testsupport::displayPoint(pt.x, pt.y) + "; sleep 0.1\n";
  return *this;
}

User& User::pointerToScreen(int x, int y) {
  // GDK's coordinates are multiplied by the desktop's scale for xdotool: at scale 2 the point (10,
  // 20) is reached through 18 40 and then 20 40.
  const int scale = pm::desktopScale();
  script_ += "xdotool mousemove --sync " + std::to_string((x - 1) * scale) + " " + std::to_string(y * scale) +
             "; xdotool mousemove --sync " + std::to_string(x * scale) + " " + std::to_string(y * scale) + "; sleep 0.1\n";
  return *this;
}

User& User::pause(int ms) {
  script_ += "sleep " + std::to_string(ms / 1000.0) + "\n";
  return *this;
}

User& User::stillShown(const std::string& title) {
  // Without --sync the search looks once, and its failure ends the script under set -e.
  script_ += "xdotool search --onlyvisible --name " + shellWord(titlePattern(title)) + " >/dev/null\n";
  return *this;
}

User& User::gone(const std::string& title) {
  // The loop looks up to 50 times, 0.1 s apart, and is left at the first look that finds no such
  // window.
  script_ += "for i in $(seq 50); do xdotool search --onlyvisible --name " + shellWord(titlePattern(title)) +
             " >/dev/null || break; sleep 0.1; done; ! xdotool search --onlyvisible --name " +
             shellWord(titlePattern(title)) + " >/dev/null\n";
  return *this;
}

bool User::run(int limitMs) {
  // The name holds the process id, so test processes sharing a data folder do not overwrite each
  // other's script; a later run in this process reuses the file.
  const std::string file = dataHome() + "/user-" + std::to_string(getpid()) + ".sh";
  writeFile(file, "set -e\n" + script_);
  // Emptied so that the same User can collect the steps of a next run.
  script_.clear();
  struct Watch {
    // Set on the thread and read by the loop, hence atomic; overdue is touched on the loop's side
    // only.
    std::atomic<bool> done{false};
    bool overdue = false;
  } watch;
  int status = -1;
  std::thread hands([&] {
    // The limits are staggered: with 30000 ms the script is stopped after 31 s, the quit message
    // follows at 32 s, and the pumping gives up at 34 s. A stopped script gives a non-zero status.
    status = std::system(("timeout " + std::to_string(limitMs / 1000 + 1) + " sh " + file + " >/dev/null 2>&1").c_str());
    watch.done = true;
  });
  // A modal loop runs inside this one: past the limit, the quit message ends it.
  const guint dog = g_timeout_add(limitMs + 2000, [](gpointer data) -> gboolean {
    static_cast<Watch*>(data)->overdue = true;
    pm::postQueueMsg(pm::WM_QUIT);
    return G_SOURCE_REMOVE;
  }, &watch);
  pumpUntil([&] { return watch.done.load(); }, limitMs + 4000);
  // Once it has fired the timer has removed itself; otherwise it must go here, as it points at
  // watch on this stack.
  if (!watch.overdue) g_source_remove(dog);
  // The thread writes status and watch, so it is joined before either is read for the result or
  // goes out of scope.
  hands.join();
  EXPECT_FALSE(watch.overdue) << "a dialog stayed open";
  return status == 0 && !watch.overdue;
}

// --- The popup menu and the file dialogs -------------------------------------------------

std::vector<PopupItem> ShownPopup() {
  std::vector<PopupItem> items;
  GtkWidget* menu = shownPopupMenu();
  if (!menu) return items;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* item = GTK_WIDGET(l->data);
    // Separators and hidden items are left out, so an index in the result is not the item's
    // position in the menu.
    if (GTK_IS_SEPARATOR_MENU_ITEM(item) || !gtk_widget_get_visible(item)) continue;
    GtkWidget* label = firstLabel(item);
    // gtk_label_get_text gives the text without mnemonic underscores. An item with no label is
    // kept, with an empty text.
    items.push_back({label ? gtk_label_get_text(GTK_LABEL(label)) : "", gtk_widget_get_sensitive(item) != 0});
  }
  g_list_free(children);
  return items;
}

int PopupMenusAlive() { return int(popupMenus(false).size()); }

bool ShownPopupRect(int* x, int* y, int* cx, int* cy) {
  GtkWidget* menu = shownPopupMenu();
  if (!menu) return false;
  GtkWidget* top = gtk_widget_get_toplevel(menu);
  GdkWindow* window = gtk_widget_get_window(top);
  // A window not yet realized counts as not shown, and the outputs are left alone.
  if (!window) return false;
  gdk_window_get_origin(window, x, y);
  *cx = gdk_window_get_width(window);
  *cy = gdk_window_get_height(window);
  return true;
}

bool ItemEnabled(const std::vector<PopupItem>& items, const std::string& text) {
  for (const PopupItem& item : items)
    if (item.text == text) return item.enabled;
  // A missing item is reported as a failure, or a test that expects a disabled item would pass
  // without it.
  ADD_FAILURE() << "no item " << text;
  return false;
}

bool PopupItemPoint(const std::string& text, int* x, int* y) {
  GtkWidget* menu = shownPopupMenu();
  if (!menu) return false;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  bool found = false;
  for (GList* l = children; l && !found; l = l->next) {
    GtkWidget* item = GTK_WIDGET(l->data);
    GtkWidget* label = firstLabel(item);
    if (!label || text != gtk_label_get_text(GTK_LABEL(label))) continue;
    GtkAllocation a;
    gtk_widget_get_allocation(item, &a);
    int ox = 0, oy = 0;
    // The item draws in its parent's window and its allocation is relative to that. With an origin
    // of (300, 200) and an allocation of 160 x 24 at (0, 24), the middle is (380, 236).
    gdk_window_get_origin(gtk_widget_get_window(item), &ox, &oy);
    *x = ox + a.x + a.width / 2;
    *y = oy + a.y + a.height / 2;
    found = true;
  }
  g_list_free(children);
  return found;
}

pm::HWND ShownWindow(const std::string& title) {
  // The first match is kept, but the loop runs to the end of the enumeration.
  pm::HWND found = 0;
  pm::HWND all = pm::beginEnumWindows(pm::HWND_DESKTOP);
  while (pm::HWND w = pm::getNextWindow(all))
    if (!found && pm::isWindowVisible(w) && pm::queryWindowText(w) == title) found = w;
  pm::endEnumWindows(all);
  return found;
}

std::string ShownHelpPanel() {
  const pm::HWND help = browserState.help.instance;
  if (!help || !pm::isWindowVisible(help)) return "";
  pm::HWND view = 0;
  pm::HWND all = pm::beginEnumWindows(pm::frameClient(help));
  while (pm::HWND child = pm::getNextWindow(all))
    if (pm::queryClassName(child) == WXVIEW_CLASS) view = child;
  pm::endEnumWindows(all);
  char url[260] = "";
  if (view) wxViewQueryURL(view, url, sizeof url);
  const std::string shown = url;
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole text is returned; an empty
  // address stays empty.
  return shown.substr(shown.rfind('/') + 1);
}

DialogWatch::DialogWatch(std::string title, std::function<void(pm::HWND)> look)
    : title_(std::move(title)), look_(std::move(look)),
      source_(g_timeout_add(50, reinterpret_cast<GSourceFunc>(tick), this)) {}

// tick keeps its source even after the dialog was seen, so the source still exists here. Removing
// it matters because it holds this object's address.
DialogWatch::~DialogWatch() { g_source_remove(source_); }

int DialogWatch::tick(void* data) {
  auto* self = static_cast<DialogWatch*>(data);
  if (self->seen_) return G_SOURCE_CONTINUE;
  if (pm::HWND dlg = ShownWindow(self->title_)) {
    // Set before the call, so that seen() is already true while look_ runs.
    self->seen_ = true;
    self->look_(dlg);
  }
  return G_SOURCE_CONTINUE;
}

FileChoice::FileChoice(std::string file)
    : file_(std::move(file)), source_(g_timeout_add(50, reinterpret_cast<GSourceFunc>(tick), this)) {}

FileChoice::~FileChoice() { g_source_remove(source_); }

// Works in steps over several ticks: note what the dialog proposes, make the choice, respond once
// a later tick finds the choice taken, and count as answered once that dialog no longer shows.
int FileChoice::tick(void* data) {
  auto* self = static_cast<FileChoice*>(data);
  if (self->answered_) return G_SOURCE_CONTINUE;
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* l = tops; l && !dialog; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) dialog = GTK_WIDGET(l->data);
  g_list_free(tops);
  // responded_ is only compared, not dereferenced, since the dialog it points to may have been
  // freed by now.
  if (self->responded_ && dialog != self->responded_) self->answered_ = true;
  if (!dialog || self->answered_) return G_SOURCE_CONTINUE;
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  const bool save = gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE;
  // What the dialog proposes, once it has read its folder.
  if (self->folder.empty() && self->tries_++ < 40) {
    self->title = gtk_window_get_title(GTK_WINDOW(dialog)) ? gtk_window_get_title(GTK_WINDOW(dialog)) : "";
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    self->folder = folder ? folder : "";
    g_free(folder);
    if (save) {
      gchar* name = gtk_file_chooser_get_current_name(chooser);
      self->name = name ? name : "";
      g_free(name);
    }
    // Waits for a folder during at most 40 ticks, about 2 s at 50 ms each; after that the answer
    // goes ahead with folder left empty.
    if (self->folder.empty()) return G_SOURCE_CONTINUE;
  }
  if (self->file_.empty()) {
    // Sent again at each tick until the dialog is gone.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    self->responded_ = dialog;
    return G_SOURCE_CONTINUE;
  }
  // GTK drops a choice and ignores an answer while it still reads the folder, so both are
  // repeated until it takes them.
  gchar* chosen = gtk_file_chooser_get_filename(chooser);
  // The whole path is compared, so file_ must be absolute and spelled as GTK returns it.
  const bool taken = chosen && self->file_ == chosen;
  g_free(chosen);
  if (taken) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    self->responded_ = dialog;
  } else if (save) {
    // A save dialog takes folder and name apart: "/tmp/a/b.html" is set as "/tmp/a" and "b.html".
    const std::string name = self->file_.substr(self->file_.rfind('/') + 1);
    gtk_file_chooser_set_current_folder(chooser, self->file_.substr(0, self->file_.rfind('/')).c_str());
    gtk_file_chooser_set_current_name(chooser, name.c_str());
  } else {
    gtk_file_chooser_select_filename(chooser, self->file_.c_str());
  }
  return G_SOURCE_CONTINUE;
}

// --- The browser -------------------------------------------------------------------------

void BrowserTest::SetUpTestSuite() {
  // The help panels of the sources, and the file dialog's settings in memory rather than in
  // the desktop's store.
  if (const char* source = getenv("KORVID_SOURCE")) setenv("KORVID_HELP", (std::string(source) + "/help").c_str(), 1);
  // GSettings picks its backend at first use, so this has to come before the suite's set-up below.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  mwtest::BrowserTest::SetUpTestSuite();
}

void BrowserTest::SetUp() {
  mwtest::BrowserTest::SetUp();
  writeFile(file("home.html"), Page("Home", "<p>home</p>"));
}

void BrowserTest::configure(const std::function<void()>& change) {
  // change runs after the two settings here, so a test can override them as well.
  writeProfile([&] {
    Set(settings.HomePage, fileUrl("home.html"));
    settings.LookNonConfirm = 0;
    change();
  });
}

bool BrowserTest::start(std::vector<std::string> args) {
  // A profile that is already there, from configure or an earlier start, is kept as it is.
  if (!exists(profile)) configure();
  return mwtest::BrowserTest::start(std::move(args));
}

bool BrowserTest::show(const std::string& url) {
  // These two belong to the shared browser state; they are cleared so that values from an earlier
  // load do not carry over into this one.
  browserState.requestSize = 0;
  browserState.historyNavigation = 0;
  LoadAddress(url.c_str(), 0, 0);
  return waitForPage(url);
}

void BrowserTest::postCommand(uint16_t id) const {
  pm::postMsg(browserState.clientWindow, pm::WM_COMMAND, id, pm::mpFrom2Short(pm::CMDSRC_MENU, 1));
}

std::string BrowserTest::statusText() const { return browserState.statusText; }

int32_t BrowserTest::pageY(int32_t fromTop) const {
  // yTop lies one past the top row, hence the - 1: in a page window 600 high, 0 from the top is
  // 599 and 40 from the top is 559.
  pm::RECTL rect{};
  pm::queryWindowRect(browserState.pageWindow, &rect);
  return rect.yTop - 1 - fromTop;
}

}  // namespace dlgtest
