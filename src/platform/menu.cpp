// Menu windows on GtkMenuBar and GtkMenu: items by id, submenus as menu windows of their
// own, building from menu resources, popups, and the accelerator tables of frames.
#include "platform/menu.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/internal.h"
#include "platform/queue.h"

namespace pm::detail {
namespace {

struct Item {
  uint16_t id = 0;
  uint16_t style = MIS_TEXT;
  uint16_t attr = 0;
  std::string text;          // as the program gave it: "~" mnemonic, "\t" before the keys
  HWND submenu = 0;
  uintptr_t handle = 0;
  GtkWidget* widget = nullptr;
};

struct MenuExt : Extension {
  GtkWidget* shell = nullptr;  // GtkMenuBar or GtkMenu; we hold one reference
  bool bar = false;
  bool syncing = false;        // the layer itself is setting a check mark
  bool poppedUp = false;       // open as a popup menu, whose end its owner hears of
  bool built = false;          // the items have their widgets (a drop-down menu: once shown)
  std::vector<Item> items;     // in the order of the shell's children
  ~MenuExt() override {
    gtk_widget_destroy(shell);
    g_object_unref(shell);
  }
};

MenuExt* menuOf(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? dynamic_cast<MenuExt*>(w->ext) : nullptr;
}

// Where an item lives: its menu, its index there, and whether every submenu on the way
// down to it can be opened.
struct Found {
  HWND menu = 0;
  MenuExt* ext = nullptr;
  size_t index = 0;
  bool reachable = true;
  Item& item() const { return ext->items[index]; }
};

bool findItem(HWND menu, uint16_t id, bool deep, Found* out, bool reachable = true) {
  MenuExt* m = menuOf(menu);
  if (!m) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (it.id == id) {
      *out = Found{menu, m, i, reachable};
      return true;
    }
    if (deep && it.submenu &&
        findItem(it.submenu, id, true, out, reachable && !(it.attr & MIA_DISABLED)))
      return true;
  }
  return false;
}

// Menu bars report to the client of the frame they sit in; other menus to the owner of
// the outermost menu.
HWND commandTarget(HWND menu) {
  Window* w = find(menu);
  while (w && menuOf(w->parent)) w = find(w->parent);
  if (!w) return 0;
  if (w->id == FID_MENU && (w->style & MS_ACTIONBAR)) {
    if (HWND client = windowFromId(w->parent, FID_CLIENT)) return client;
  }
  if (w->owner) return w->owner;
  return w->parent == HWND_OBJECT || w->parent == HWND_DESKTOP ? 0 : w->parent;
}

bool activatedByPointer() {
  GdkEvent* ev = gtk_get_current_event();
  if (!ev) return false;
  GdkEventType type = ev->type;
  gdk_event_free(ev);
  return type == GDK_BUTTON_RELEASE || type == GDK_BUTTON_PRESS;
}

void syncCheck(MenuExt& m, const Item& it) {
  if (!it.widget || !GTK_IS_CHECK_MENU_ITEM(it.widget)) return;
  auto* check = GTK_CHECK_MENU_ITEM(it.widget);
  bool want = (it.attr & MIA_CHECKED) != 0;
  if (gtk_check_menu_item_get_active(check) == want) return;
  // Setting the state emits "activate", which must not reach the owner as a command.
  m.syncing = true;
  gtk_check_menu_item_set_active(check, want);
  m.syncing = false;
}

void applyAttr(MenuExt& m, const Item& it) {
  if (!it.widget) return;
  gtk_widget_set_sensitive(it.widget, !(it.attr & MIA_DISABLED));
  syncCheck(m, it);
}

void itemActivateCb(GtkMenuItem* widget, gpointer data) {
  HWND menu = GPOINTER_TO_UINT(data);
  MenuExt* m = menuOf(menu);
  if (!m || m->syncing) return;
  auto it = std::find_if(m->items.begin(), m->items.end(),
                         [&](const Item& i) { return i.widget == GTK_WIDGET(widget); });
  if (it == m->items.end()) return;
  // GTK has flipped the check mark; the program alone sets it.
  syncCheck(*m, *it);
  if (it->submenu) return;
  if (HWND target = commandTarget(menu))
    postMsg(target, WM_COMMAND, it->id, mpFrom2Short(CMDSRC_MENU, activatedByPointer()));
}

void buildWidgets(HWND menu, MenuExt& m);

// WM_INITMENU goes out before GTK sizes and places the menu, so that what the owner
// changes there is what the user sees; the items get their widgets then too.
void menuShowCb(GtkWidget*, gpointer data) {
  HWND menu = GPOINTER_TO_UINT(data);
  Window* w = find(menu);
  if (!w) return;
  if (MenuExt* m = menuOf(menu)) buildWidgets(menu, *m);
  uint16_t id = w->id;
  if (MenuExt* parent = menuOf(w->parent)) {
    for (const Item& it : parent->items)
      if (it.submenu == menu) id = it.id;
  }
  if (HWND target = commandTarget(menu)) sendMsg(target, WM_INITMENU, id, menu);
}

// However a popup ends (an item chosen, Esc, a click elsewhere, the program), GTK hides it.
// The owner hears of it by a posted WM_MENUEND, so that it may destroy the menu there: GTK
// still uses the menu after hiding it, to activate the chosen item, whose WM_COMMAND
// comes after the WM_MENUEND.
void menuHideCb(GtkWidget*, gpointer data) {
  HWND menu = GPOINTER_TO_UINT(data);
  Window* w = find(menu);
  MenuExt* m = menuOf(menu);
  if (!m || !m->poppedUp || w->destroying) return;
  m->poppedUp = false;
  if (w->owner) postMsg(w->owner, WM_MENUEND, w->id, menu);
}

// Esc closes only the submenu it is typed in, as on OS/2, and its item stays selected in
// the menu or menu bar it hangs from, so that a second Esc closes that one (GTK's own Esc
// closes them all, and a second one went on to the frame's accelerators). A popup's own
// Esc ends it as GTK does.
gboolean menuKeyCb(GtkWidget* shell, GdkEventKey* ev, gpointer) {
  constexpr guint kModifiers = GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK;
  if (ev->keyval != GDK_KEY_Escape || (ev->state & kModifiers)) return FALSE;
  GtkWidget* item = gtk_menu_get_attach_widget(GTK_MENU(shell));
  if (!item || !GTK_IS_MENU_SHELL(gtk_widget_get_parent(item))) return FALSE;
  gtk_menu_popdown(GTK_MENU(shell));
  return TRUE;
}

// "~x" marks the mnemonic; GTK takes "_x" and needs a literal "_" doubled.
std::string gtkMnemonic(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '~') out += '_';
    else if (c == '_') out += "__";
    else out += c;
  }
  return out;
}

// The text before "\t" on the left with its mnemonic, the key names after it on the right.
void setItemLabel(GtkWidget* item, const std::string& text) {
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(item))) gtk_widget_destroy(old);
  size_t tab = text.find('\t');
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  GtkWidget* label = gtk_label_new_with_mnemonic(gtkMnemonic(text.substr(0, tab)).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  if (tab != std::string::npos) {
    GtkWidget* keys = gtk_label_new(text.c_str() + tab + 1);
    gtk_style_context_add_class(gtk_widget_get_style_context(keys), "dim-label");
    gtk_widget_set_margin_start(keys, 24);  // keeps the key names apart from long texts
    gtk_box_pack_end(GTK_BOX(box), keys, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(item), box);
  gtk_widget_show_all(box);
}

GtkWidget* makeItemWidget(HWND menu, const MenuExt& m, const Item& it) {
  if (it.style & MIS_SEPARATOR) return gtk_separator_menu_item_new();
  GtkWidget* w = m.bar ? gtk_menu_item_new() : gtk_check_menu_item_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(w), "pm-menu-item");
  setItemLabel(w, it.text);
  g_signal_connect(w, "activate", G_CALLBACK(itemActivateCb), GUINT_TO_POINTER(menu));
  return w;
}

// Whether an item of a menu holds the menu as its submenu, whether or not its widget is made.
bool hangsFromItem(HWND sub) {
  MenuExt* parent = menuOf(queryWindow(sub, QW_PARENT));
  return parent && std::any_of(parent->items.begin(), parent->items.end(),
                               [&](const Item& i) { return i.submenu == sub; });
}

// A submenu must be a drop-down menu window that hangs nowhere else and does not hold
// the menu it is to join.
bool submenuUsable(HWND menu, HWND sub) {
  MenuExt* s = menuOf(sub);
  return s && !s->bar && !gtk_menu_get_attach_widget(GTK_MENU(s->shell)) && !hangsFromItem(sub) &&
         !isChild(menu, sub);
}

// The item's widget at its place in the shell, with its submenu and its state.
void addWidget(HWND menu, MenuExt& m, size_t pos) {
  Item& it = m.items[pos];
  it.widget = makeItemWidget(menu, m, it);
  if (it.submenu) gtk_menu_item_set_submenu(GTK_MENU_ITEM(it.widget), menuOf(it.submenu)->shell);
  gtk_widget_show(it.widget);
  gtk_menu_shell_insert(GTK_MENU_SHELL(m.shell), it.widget, static_cast<gint>(pos));
  applyAttr(m, it);
}

// A frame's menu bar has well over a hundred items below it; their widgets are made when
// their menus are first shown, not before the frame's first appearance.
void buildWidgets(HWND menu, MenuExt& m) {
  if (m.built) return;
  m.built = true;
  for (size_t pos = 0; pos < m.items.size(); ++pos) addWidget(menu, m, pos);
}

int insertItem(HWND menu, MenuExt& m, const MENUITEM& mi, const char* text) {
  HWND sub = (mi.afStyle & MIS_SUBMENU) ? mi.hwndSubMenu : 0;
  if ((mi.afStyle & MIS_SUBMENU) && !submenuUsable(menu, sub)) return MIT_ERROR;
  size_t pos = m.items.size();
  if (mi.iPosition >= 0 && static_cast<size_t>(mi.iPosition) < pos) pos = mi.iPosition;
  if (sub) {
    // Submenus are children of their menu, so that they go with it.
    if (queryWindow(sub, QW_PARENT) != menu) setParent(sub, menu);
    setOwner(sub, menu);
  }
  m.items.insert(m.items.begin() + static_cast<ptrdiff_t>(pos),
                 Item{mi.id, mi.afStyle, mi.afAttribute, text ? text : "", sub, mi.hItem, nullptr});
  if (m.built) addWidget(menu, m, pos);
  return static_cast<int>(pos);
}

// Takes an item out of its menu; its submenu is destroyed, or kept as a window of its own.
void removeAt(MenuExt& m, size_t index, bool destroySubmenu) {
  Item it = m.items[index];
  m.items.erase(m.items.begin() + static_cast<ptrdiff_t>(index));
  if (it.submenu && destroySubmenu) destroyWindow(it.submenu);
  else if (it.submenu && it.widget) gtk_menu_item_set_submenu(GTK_MENU_ITEM(it.widget), nullptr);
  if (it.widget) gtk_widget_destroy(it.widget);
}

using Handler = MRESULT (*)(HWND, MenuExt&, MPARAM, MPARAM);

MRESULT onInsertItem(HWND hwnd, MenuExt& m, MPARAM mp1, MPARAM mp2) {
  const auto* mi = reinterpret_cast<const MENUITEM*>(mp1);
  return mi ? insertItem(hwnd, m, *mi, reinterpret_cast<const char*>(mp2)) : MIT_ERROR;
}

MRESULT removeItem(HWND hwnd, MPARAM mp1, bool destroySubmenu) {
  Found f;
  if (!findItem(hwnd, short1FromMp(mp1), short2FromMp(mp1) != 0, &f)) return MIT_ERROR;
  removeAt(*f.ext, f.index, destroySubmenu);
  return static_cast<MRESULT>(f.ext->items.size());
}

MRESULT onDeleteItem(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM) {
  return removeItem(hwnd, mp1, true);
}

MRESULT onRemoveItem(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM) {
  return removeItem(hwnd, mp1, false);
}

MRESULT onQueryItem(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM mp2) {
  auto* mi = reinterpret_cast<MENUITEM*>(mp2);
  Found f;
  if (!mi || !findItem(hwnd, short1FromMp(mp1), short2FromMp(mp1) != 0, &f)) return FALSE;
  const Item& it = f.item();
  *mi = MENUITEM{static_cast<int16_t>(f.index), it.style, it.attr, it.id, it.submenu, it.handle};
  return TRUE;
}

// Style and submenu shape the widget, so the item is made again in its place.
MRESULT onSetItem(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM mp2) {
  const auto* mi = reinterpret_cast<const MENUITEM*>(mp2);
  Found f;
  if (!mi || !findItem(hwnd, mi->id, short2FromMp(mp1) != 0, &f)) return FALSE;
  Item old = f.item();
  bool newSubmenu = (mi->afStyle & MIS_SUBMENU) && mi->hwndSubMenu != old.submenu;
  if (newSubmenu && !submenuUsable(f.menu, mi->hwndSubMenu)) return FALSE;
  removeAt(*f.ext, f.index, false);
  MENUITEM again = *mi;
  again.iPosition = static_cast<int16_t>(f.index);
  return insertItem(f.menu, *f.ext, again, old.text.c_str()) != MIT_ERROR;
}

MRESULT onQueryItemCount(HWND, MenuExt& m, MPARAM, MPARAM) {
  return static_cast<MRESULT>(m.items.size());
}

MRESULT onQueryItemText(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM mp2) {
  auto* buffer = reinterpret_cast<char*>(mp2);
  size_t size = short2FromMp(mp1);
  Found f;
  if (!buffer || size == 0 || !findItem(hwnd, short1FromMp(mp1), true, &f)) return 0;
  const std::string& text = f.item().text;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<MRESULT>(n);
}

MRESULT onQueryItemTextLength(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM) {
  Found f;
  return findItem(hwnd, short1FromMp(mp1), true, &f) ? static_cast<MRESULT>(f.item().text.size())
                                                     : 0;
}

MRESULT onSetItemText(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM mp2) {
  Found f;
  if (!findItem(hwnd, short1FromMp(mp1), true, &f)) return FALSE;
  Item& it = f.item();
  it.text = mp2 ? reinterpret_cast<const char*>(mp2) : "";
  if (it.widget && !(it.style & MIS_SEPARATOR)) setItemLabel(it.widget, it.text);
  return TRUE;
}

MRESULT onItemPositionFromId(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM) {
  Found f;
  if (!findItem(hwnd, short1FromMp(mp1), short2FromMp(mp1) != 0, &f)) return MIT_NONE;
  return static_cast<MRESULT>(f.index);
}

MRESULT onItemIdFromPosition(HWND, MenuExt& m, MPARAM mp1, MPARAM) {
  int16_t pos = sshort1FromMp(mp1);
  if (pos < 0 || static_cast<size_t>(pos) >= m.items.size()) return MIT_ERROR;
  return m.items[pos].id;
}

MRESULT onQueryItemAttr(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM mp2) {
  Found f;
  if (!findItem(hwnd, short1FromMp(mp1), short2FromMp(mp1) != 0, &f)) return 0;
  return f.item().attr & short1FromMp(mp2);
}

MRESULT onSetItemAttr(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM mp2) {
  Found f;
  if (!findItem(hwnd, short1FromMp(mp1), short2FromMp(mp1) != 0, &f)) return FALSE;
  uint16_t mask = short1FromMp(mp2), value = short2FromMp(mp2);
  Item& it = f.item();
  it.attr = static_cast<uint16_t>((it.attr & ~mask) | (value & mask));
  applyAttr(*f.ext, it);
  return TRUE;
}

MRESULT onIsItemValid(HWND hwnd, MenuExt&, MPARAM mp1, MPARAM) {
  Found f;
  if (!findItem(hwnd, short1FromMp(mp1), short2FromMp(mp1) != 0, &f)) return FALSE;
  return f.reachable && !(f.item().attr & MIA_DISABLED);
}

constexpr std::pair<uint32_t, Handler> kHandlers[] = {
    {MM_INSERTITEM, onInsertItem},
    {MM_DELETEITEM, onDeleteItem},
    {MM_QUERYITEM, onQueryItem},
    {MM_SETITEM, onSetItem},
    {MM_QUERYITEMCOUNT, onQueryItemCount},
    {MM_REMOVEITEM, onRemoveItem},
    {MM_QUERYITEMTEXT, onQueryItemText},
    {MM_QUERYITEMTEXTLENGTH, onQueryItemTextLength},
    {MM_SETITEMTEXT, onSetItemText},
    {MM_ITEMPOSITIONFROMID, onItemPositionFromId},
    {MM_ITEMIDFROMPOSITION, onItemIdFromPosition},
    {MM_QUERYITEMATTR, onQueryItemAttr},
    {MM_SETITEMATTR, onSetItemAttr},
    {MM_ISITEMVALID, onIsItemValid},
};

MRESULT menuCreate(HWND hwnd, const CREATESTRUCT* cs) {
  Window* w = find(hwnd);
  if (!w || !cs) return 1;
  auto* m = new MenuExt;
  m->bar = (cs->flStyle & MS_ACTIONBAR) != 0;
  m->built = m->bar;
  m->shell = m->bar ? gtk_menu_bar_new() : gtk_menu_new();
  g_object_ref_sink(m->shell);
  if (m->bar) {
    gtk_widget_show(m->shell);
  } else {
    g_signal_connect(m->shell, "show", G_CALLBACK(menuShowCb), GUINT_TO_POINTER(hwnd));
    g_signal_connect(m->shell, "hide", G_CALLBACK(menuHideCb), GUINT_TO_POINTER(hwnd));
    g_signal_connect(m->shell, "key-press-event", G_CALLBACK(menuKeyCb), nullptr);
  }
  w->ext = m;
  return 0;
}

MRESULT menuProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return menuCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(mp2));
  MenuExt* m = menuOf(hwnd);
  if (m) {
    for (const auto& [id, handler] : kHandlers)
      if (id == msg) return handler(hwnd, *m, mp1, mp2);
  }
  return defWindowProc(hwnd, msg, mp1, mp2);
}

// Fills a menu from a resource table, from entry i up to the end of its level; a
// submenu's entries follow its own entry and end with MENU_END.
void buildItems(HWND menu, const std::vector<MenuDef>& defs, size_t& i) {
  while (i < defs.size()) {
    const MenuDef& d = defs[i++];
    if (d.kind == MENU_END) return;
    MENUITEM mi{MIT_END, MIS_TEXT, d.attr, d.id, 0, 0};
    if (d.kind == MENU_SEPARATOR) mi.afStyle = MIS_SEPARATOR;
    if (d.kind == MENU_SUBMENU) {
      mi.afStyle |= MIS_SUBMENU;
      mi.hwndSubMenu = createWindow(menu, WC_MENU, nullptr, 0, 0, 0, 0, 0, menu, HWND_BOTTOM, d.id);
      buildItems(mi.hwndSubMenu, defs, i);
    }
    sendMsg(menu, MM_INSERTITEM, reinterpret_cast<MPARAM>(&mi), reinterpret_cast<MPARAM>(d.text));
  }
}

HWND buildMenu(HWND parent, HWND owner, uint32_t style, uint16_t id, uint32_t module,
               uint32_t resId) {
  const std::vector<MenuDef>* defs = findMenu(module, resId);
  if (!defs) return 0;
  HWND menu = createWindow(parent, WC_MENU, nullptr, style, 0, 0, 0, 0, owner, HWND_BOTTOM, id);
  size_t i = 0;
  if (menu) buildItems(menu, *defs, i);
  return menu;
}

// Frames' accelerator tables. Handles are never reused, so a table left by a destroyed
// frame only waits to be pruned.
std::map<HWND, std::vector<ACCEL>>& accelTables() {
  static std::map<HWND, std::vector<ACCEL>> tables;
  return tables;
}

constexpr std::pair<uint16_t, uint16_t> kModifiers[] = {
    {AF_CONTROL, KC_CTRL}, {AF_ALT, KC_ALT}, {AF_SHIFT, KC_SHIFT}};

// A character entry stands for both cases of its letter, so Shift matters to it only
// when the entry asks for Shift or when exactShift is set.
bool accelMatches(const ACCEL& a, uint16_t kc, uint16_t ch, uint16_t vk, bool exactShift) {
  bool virtualKey = (a.fs & AF_VIRTUALKEY) != 0;
  if (virtualKey ? (vk == 0 || a.key != vk)
                 : (ch == 0 || g_unichar_tolower(a.key) != g_unichar_tolower(ch)))
    return false;
  for (const auto& [af, kcBit] : kModifiers) {
    bool wanted = (a.fs & af) != 0, down = (kc & kcBit) != 0;
    bool lenient = af == AF_SHIFT && !wanted && !virtualKey && !exactShift;
    if (wanted != down && !lenient) return false;
  }
  return true;
}

}  // namespace

// Every item of a drop-down menu can take a check mark, but only a checked one shows
// its box, as menus have always looked.
void installMenuStyle() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css,
                                  "menuitem.pm-menu-item check:not(:checked) {"
                                  " border-color: transparent; background: none;"
                                  " box-shadow: none; -gtk-icon-source: none; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

void registerMenuClasses() {
  static bool styled = false;
  if (!styled) installMenuStyle();
  styled = true;
  registerClass(WC_MENU, menuProc, 0, 0);
}

GtkWidget* menuWidget(HWND menu) {
  MenuExt* m = menuOf(menu);
  if (m) buildWidgets(menu, *m);
  return m ? m->shell : nullptr;
}

HWND createFrameMenu(HWND frame, uint32_t module, uint16_t id, GtkWidget** menuBar) {
  HWND menu = buildMenu(frame, frame, MS_ACTIONBAR, FID_MENU, module, id);
  *menuBar = menuWidget(menu);
  return menu;
}

void setFrameAccelTable(HWND frame, uint32_t module, uint16_t id) {
  if (const std::vector<ACCEL>* table = findAccelTable(module, id)) setAccelTable(frame, *table);
}

// As on OS/2, a command whose item in the frame's menu is disabled cannot be given by its
// key either; commands without an item there always can.
static bool commandDisabled(HWND frame, uint16_t cmd) {
  Found f;
  HWND menu = windowFromId(frame, FID_MENU);
  return menu && findItem(menu, cmd, true, &f) && (f.item().attr & MIA_DISABLED);
}

bool translateAccel(HWND frame, uint16_t kcFlags, uint16_t ch, uint16_t vk) {
  if (kcFlags & KC_KEYUP) return false;
  auto table = accelTables().find(frame);
  if (table == accelTables().end()) return false;
  for (bool exactShift : {true, false}) {
    for (const ACCEL& a : table->second) {
      if (!accelMatches(a, kcFlags, ch, vk, exactShift)) continue;
      // Copied out: the command may well replace the table.
      uint32_t msg = (a.fs & AF_HELP) ? WM_HELP : WM_COMMAND;
      uint16_t cmd = a.cmd;
      // The key is then an ordinary key, for the focused window.
      if (msg == WM_COMMAND && commandDisabled(frame, cmd)) return false;
      HWND client = windowFromId(frame, FID_CLIENT);
      sendMsg(client ? client : frame, msg, cmd, mpFrom2Short(CMDSRC_ACCELERATOR, 0));
      return true;
    }
  }
  return false;
}

}  // namespace pm::detail

namespace pm {

using namespace detail;

HWND loadMenu(HWND owner, uint32_t module, uint32_t id) {
  return buildMenu(HWND_OBJECT, owner, 0, static_cast<uint16_t>(id), module, id);
}

// A button press of the moment, on area, standing for the one that asked for a popup when no
// event is being handled (the request came posted, or after the engine's own round trip):
// GTK then takes the menu as opened now, and the release of that button, which may well
// come after the menu shows, as the end of a click rather than a choice outside the menu.
static GdkEvent* pressOfNow(GdkWindow* area) {
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  press->button.window = GDK_WINDOW(g_object_ref(area));
  press->button.send_event = TRUE;
  press->button.button = GDK_BUTTON_SECONDARY;
  // The press's own time, the display's last input: a menu takes a release that follows
  // its start closely for the end of the click that opened it, and the server's time now
  // lies after a quick click's release, which would close the menu at once.
  guint32 time = GDK_CURRENT_TIME;
  if (GDK_IS_X11_WINDOW(area)) {
    time = gdk_x11_display_get_user_time(gdk_window_get_display(area));
    if (!time) time = gdk_x11_get_server_time(area);
  }
  press->button.time = time;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(area));
  if (seat) gdk_event_set_device(press, gdk_seat_get_pointer(seat));
  return press;
}

bool popupMenu(HWND owner, HWND menu, int32_t x, int32_t y) {
  MenuExt* m = menuOf(menu);
  Window* o = find(owner);
  GdkWindow* area = o && o->widget ? gtk_widget_get_window(o->widget) : nullptr;
  if (!m || m->bar || !area || gtk_menu_get_attach_widget(GTK_MENU(m->shell)) || hangsFromItem(menu))
    return false;
  setOwner(menu, owner);
  buildWidgets(menu, *m);
  GtkMenu* gm = GTK_MENU(m->shell);
  GdkEvent* ev = gtk_get_current_event();
  if (ev && gdk_event_get_window(ev)) {
    gtk_menu_popup_at_pointer(gm, ev);
  } else {
    GdkEvent* press = pressOfNow(area);
    GdkRectangle at{x, flipY(o, y), 1, 1};
    gtk_menu_popup_at_rect(gm, area, &at, GDK_GRAVITY_SOUTH_EAST, GDK_GRAVITY_NORTH_WEST, press);
    gdk_event_free(press);
  }
  if (ev) gdk_event_free(ev);
  m->poppedUp = gtk_widget_get_visible(m->shell);
  return m->poppedUp;
}

bool menuCheckItem(HWND menu, uint16_t id, bool on) {
  return sendMsg(menu, MM_SETITEMATTR, mpFrom2Short(id, 1),
                 mpFrom2Short(MIA_CHECKED, on ? MIA_CHECKED : 0)) != 0;
}

bool menuEnableItem(HWND menu, uint16_t id, bool on) {
  return sendMsg(menu, MM_SETITEMATTR, mpFrom2Short(id, 1),
                 mpFrom2Short(MIA_DISABLED, on ? 0 : MIA_DISABLED)) != 0;
}

uint16_t menuQueryItemAttr(HWND menu, uint16_t id, uint16_t mask) {
  return static_cast<uint16_t>(sendMsg(menu, MM_QUERYITEMATTR, mpFrom2Short(id, 1), mask));
}

bool menuSetItemText(HWND menu, uint16_t id, const char* text) {
  return sendMsg(menu, MM_SETITEMTEXT, id, reinterpret_cast<MPARAM>(text)) != 0;
}

std::string menuQueryItemText(HWND menu, uint16_t id) {
  size_t length = static_cast<size_t>(sendMsg(menu, MM_QUERYITEMTEXTLENGTH, id));
  std::string text(length + 1, '\0');
  size_t n = static_cast<size_t>(sendMsg(menu, MM_QUERYITEMTEXT, mpFrom2Short(id, length + 1),
                                         reinterpret_cast<MPARAM>(text.data())));
  text.resize(n);
  return text;
}

int menuInsertItem(HWND menu, int position, uint16_t id, const char* text, uint16_t style) {
  if (!menuOf(menu)) return MIT_ERROR;
  MENUITEM mi{static_cast<int16_t>(position), style, 0, id, 0, 0};
  return static_cast<int>(sendMsg(menu, MM_INSERTITEM, reinterpret_cast<MPARAM>(&mi),
                                  reinterpret_cast<MPARAM>(text)));
}

bool menuDeleteItem(HWND menu, uint16_t id) {
  return menuOf(menu) && sendMsg(menu, MM_DELETEITEM, mpFrom2Short(id, 1)) != MIT_ERROR;
}

HWND menuItemSubmenu(HWND menu, uint16_t id) {
  MENUITEM mi{};
  if (!sendMsg(menu, MM_QUERYITEM, mpFrom2Short(id, 1), reinterpret_cast<MPARAM>(&mi))) return 0;
  return mi.hwndSubMenu;
}

bool setAccelTable(HWND frame, const std::vector<ACCEL>& entries) {
  if (!find(frame)) return false;
  auto& tables = accelTables();
  std::erase_if(tables, [](const auto& t) { return !find(t.first); });
  tables[frame] = entries;
  return true;
}

std::vector<ACCEL> queryAccelTable(HWND frame) {
  auto t = accelTables().find(frame);
  return t == accelTables().end() ? std::vector<ACCEL>{} : t->second;
}

}  // namespace pm
