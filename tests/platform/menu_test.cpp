// Menus on real GTK widgets: building from resources, the item messages, WM_INITMENU,
// commands from menu bars and popups with their pointer flag, and accelerator tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/ctl_combo.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_mle.h"
#include "platform/internal.h"
#include "platform/menu.h"
#include "platform/queue.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "support/desktop.h"
#include "support/displaypoint.h"
#include "support/pump.h"

namespace pm::detail {
// SetUpTestSuite calls this before the tests load a menu.
void registerMenuClasses();
}

using namespace pm;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace {

// Both resources are registered under this pair of numbers, the menu and the accelerator table.
// kMenuId also comes back in messages: it is mp1 of WM_INITMENU and WM_MENUEND when the loaded
// menu itself is popped up, while a submenu reports the id of its item, such as 100.
constexpr uint32_t kModule = 77;
constexpr uint32_t kMenuId = 1;

// A flat list that describes a tree: MENU_SUBMENU starts a level and MENU_END closes it, while the
// end of the array closes the top level. The top holds 300, 100 and 200, so 3 items; File holds
// 101, 102, the separator and 110, so 4; Recent holds 111 alone. The counts and positions in the
// tests follow from this, so an added row changes them.
const MenuDef kMenu[] = {
    {MENU_ITEM, 300, "~Top item", 0},
    {MENU_SUBMENU, 100, "~File", 0},
    {MENU_ITEM, 101, "~Open...\tCtrl-O", 0},
    {MENU_ITEM, 102, "Save_as", MIA_DISABLED},
    {MENU_SEPARATOR, MENU_SEPARATOR_ID, nullptr, 0},
    {MENU_SUBMENU, 110, "~Recent", 0},
    {MENU_ITEM, 111, "First", MIA_CHECKED},
    {MENU_END, 0, nullptr, 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_SUBMENU, 200, "~View", 0},
    {MENU_ITEM, 201, "~Bar", MIA_CHECKED},
    {MENU_END, 0, nullptr, 0},
};

// Commands 102 and 111 are also menu items, which lets a test disable them; the others have no
// item in the menu. An entry without AF_SHIFT is expected to match with Shift down too
// (Ctrl+Shift+D gives 1010), so both entries for x fit Ctrl+Shift+X. The one with AF_SHIFT stands
// first and is the one expected to win, with 2000. Ctrl+A and Ctrl+X are here because text
// controls use the same keys.
const ACCEL kAccels[] = {
    {AF_CHAR | AF_CONTROL, 'd', 1010},
    {AF_VIRTUALKEY, vkF(2), 1014},
    {AF_VIRTUALKEY, VK_ESC, 1050},
    {AF_CHAR | AF_CONTROL | AF_SHIFT, 'x', 2000},
    {AF_CHAR | AF_CONTROL, 'x', 2001},
    {AF_VIRTUALKEY | AF_HELP, vkF(9), 9100},
    {AF_VIRTUALKEY, vkF(4), 102},           // the disabled Save as
    {AF_CHAR | AF_CONTROL, 'b', 111},
    {AF_CHAR | AF_CONTROL, 'a', 5010},
};

// One recorded message. The window is kept because the owner and a frame's client share the
// recording code, and the tests must tell which of them was addressed.
struct Seen {
  HWND hwnd;
  uint32_t msg;
  MPARAM mp1, mp2;
  bool submenuMapped;   // for WM_INITMENU: was the menu already on the screen
};
// Filled by the window procedures while the loop runs. SetUp empties it, and a test that counts
// messages per case has to empty it again before each case.
std::vector<Seen> seen;
// Zero means that nothing is disabled.
uint16_t disableOnInit = 0;   // an item the owner disables when its menu opens

// Records what a menu or an accelerator sends and leaves the rest to the default procedure. The
// client procedures below pass their messages on to it, so commands end up in the same list
// whichever window gets them.
MRESULT ownerProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITMENU: {
      // For WM_INITMENU mp2 is the handle of the menu that is about to open. Whether it is mapped
      // has to be read here, inside the handler, because by the time a test looks at the record
      // the menu is on the screen.
      GtkWidget* m = detail::menuWidget(static_cast<HWND>(mp2));
      seen.push_back({hwnd, msg, mp1, mp2, m && gtk_widget_get_mapped(m)});
      // This changes the menu from within its own opening message, as a program does to bring its
      // items up to date. The item must then be grey when the menu shows.
      if (disableOnInit) menuEnableItem(static_cast<HWND>(mp2), disableOnInit, false);
      return 0;
    }
    case WM_COMMAND:
    case WM_HELP:
      seen.push_back({hwnd, msg, mp1, mp2, false});
      return 0;
    default:
      return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Returns a copy in order of arrival, so a result taken earlier does not grow; tests call it again
// after running the loop.
std::vector<Seen> messages(uint32_t msg) {
  std::vector<Seen> out;
  for (const Seen& s : seen)
    if (s.msg == msg) out.push_back(s);
  return out;
}

// The GTK item of id in the menu that holds it directly.
GtkWidget* itemWidget(HWND menu, uint16_t id) {
  // The zero in the second short keeps the search to this menu; with 1 it would go into submenus,
  // and the position found would belong to another container. For item 111 the top menu therefore
  // gives null here, and recent has to be passed instead.
  MRESULT pos = sendMsg(menu, MM_ITEMPOSITIONFROMID, mpFrom2Short(id, 0));
  if (pos < 0) return nullptr;
  // The position counts items and is used as an index into the container's children, so this works
  // as long as the menu keeps one widget per item in the same order. The list belongs to the
  // caller and is freed, but the widgets in it stay the menu's own.
  GList* kids = gtk_container_get_children(GTK_CONTAINER(detail::menuWidget(menu)));
  auto* w = static_cast<GtkWidget*>(g_list_nth_data(kids, static_cast<guint>(pos)));
  g_list_free(kids);
  return w;
}

// The labels of an item: its text with the mnemonic, and the key names.
std::vector<std::string> labelsOf(GtkWidget* item) {
  std::vector<std::string> out;
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(item));
  GList* kids = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* l = kids; l; l = l->next) out.push_back(gtk_label_get_label(GTK_LABEL(l->data)));
  g_list_free(kids);
  return out;
}

GdkDevice* pointerDevice() {
  return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
}

// The input window GTK gives a realized menu item.
GdkWindow* eventWindowOf(GtkWidget* item) {
  // A menu item has no window of its own for drawing, so gtk_widget_get_window gives the menu's
  // window, and the item's input window is one of its children, marked with the item as user data.
  // The peeked list belongs to GDK and must not be freed.
  for (GList* l = gdk_window_peek_children(gtk_widget_get_window(item)); l; l = l->next) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
    if (owner == item) return GDK_WINDOW(l->data);
  }
  return nullptr;
}

// Runs an event through GTK's own dispatch, which makes it the current event.
void deliver(GdkEvent* ev, GdkWindow* window, GdkDevice* device) {
  // Freeing the event drops a reference to its window, so the event needs one of its own; without
  // it the window would lose a reference that GTK still counts on.
  ev->any.window = GDK_WINDOW(g_object_ref(window));
  ev->any.send_event = TRUE;
  gdk_event_set_device(ev, device);
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

void releaseButtonOn(GtkWidget* item) {
  GdkEvent* ev = gdk_event_new(GDK_BUTTON_RELEASE);
  ev->button.button = 1;
  // The coordinates are relative to the item's input window, so 2, 2 lies just inside its top left
  // corner.
  ev->button.x = ev->button.y = 2;
  ev->button.time = 100000;  // well after the menu opened, or GTK takes it for the opening click
  deliver(ev, eventWindowOf(item), pointerDevice());
}

void pressKey(GdkWindow* window, guint keyval, GdkModifierType state) {
  GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
  ev->key.keyval = keyval;
  ev->key.state = state;
  ev->key.time = 100000;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  // GTK's key bindings translate the hardware code together with the modifiers, so an event with a
  // keyval alone might not be recognised. The first key that yields the keyval is taken; when the
  // keymap has none the code stays 0.
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        keyval, &keys, &n) && n > 0)
    ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  // A key event must come from a keyboard, and the device associated with the seat's pointer is
  // that keyboard.
  deliver(ev, window, gdk_device_get_associated_device(pointerDevice()));
}

MRESULT clientProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  return ownerProc(hwnd, msg, mp1, mp2);
}

// Gives each test a visible owner and a freshly loaded menu, not yet open, with handles to its
// three submenus. Since the menu is new for each test, a test may disable, delete or move items
// without restoring them.
class Menu : public ::testing::Test {
 protected:
  // FrameMenu inherits this, so it runs once for each of the two suites in the same process. The
  // registrations must therefore bear being repeated with the same data.
  static void SetUpTestSuite() {
    detail::registerMenuClasses();
    registerClass("MenuTestOwner", ownerProc, 0, 0);
    registerClass("MenuTestClient", clientProc, 0, 0);
    registerMenu(kModule, kMenuId, kMenu, std::size(kMenu));
    registerAccelTable(kModule, kMenuId, kAccels, std::size(kAccels));
  }
  void SetUp() override {
    seen.clear();
    disableOnInit = 0;
    // The origin is at the bottom left, so this window's lower edge is 100 above the bottom of the
    // desktop and its top edge 300 above it. The popup tests calculate with these numbers.
    owner = createWindow(HWND_DESKTOP, "MenuTestOwner", "", WS_VISIBLE, 100, 100, 300, 200, 0,
                         HWND_TOP, 1);
    ASSERT_NE(owner, 0u);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::find(owner)->widget); }));
    menu = loadMenu(owner, kModule, kMenuId);
    ASSERT_NE(menu, 0u);
    file = menuItemSubmenu(menu, 100);
    // Item 110 sits inside File, yet it is asked for at the top menu: the lookup goes down through
    // the submenus.
    recent = menuItemSubmenu(menu, 110);
    view = menuItemSubmenu(menu, 200);
    ASSERT_TRUE(file && recent && view);
  }
  void TearDown() override {
    destroyWindow(menu);
    destroyWindow(owner);
    // Lets GTK finish what the destruction left pending, so that it does not run into the next
    // test.
    pumpFor(10);
  }
  void closePopup() {
    gtk_menu_popdown(GTK_MENU(detail::menuWidget(menu)));
    pumpFor(10);
  }
  HWND owner = 0, menu = 0, file = 0, recent = 0, view = 0;
};

TEST_F(Menu, BuildsItemsSubmenusAndSeparatorsFromTheResource) {
  EXPECT_EQ(sendMsg(menu, MM_QUERYITEMCOUNT), 3);
  EXPECT_EQ(sendMsg(file, MM_QUERYITEMCOUNT), 4);
  EXPECT_EQ(sendMsg(file, MM_ITEMIDFROMPOSITION, 2), MENU_SEPARATOR_ID);
  EXPECT_EQ(sendMsg(file, MM_ITEMIDFROMPOSITION, 4), MIT_ERROR);
  EXPECT_EQ(sendMsg(menu, MM_ITEMPOSITIONFROMID, mpFrom2Short(200, 0)), 2);
  // The same item asked for twice: 111 is not directly in the top menu, so without the submenu
  // flag it is not found. With the flag the answer is its position in Recent, which is 0.
  EXPECT_EQ(sendMsg(menu, MM_ITEMPOSITIONFROMID, mpFrom2Short(111, 0)), MIT_NONE);
  EXPECT_EQ(sendMsg(menu, MM_ITEMPOSITIONFROMID, mpFrom2Short(111, 1)), 0);
  EXPECT_EQ(queryWindow(recent, QW_PARENT), file);
  EXPECT_EQ(menuQueryItemText(menu, 101), "~Open...\tCtrl-O");
  EXPECT_EQ(loadMenu(owner, kModule, 999), 0u);

  EXPECT_EQ(labelsOf(itemWidget(file, 101)), (std::vector<std::string>{"_Open...", "Ctrl-O"}));
  EXPECT_EQ(labelsOf(itemWidget(file, 102)), (std::vector<std::string>{"Save__as"}));
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(itemWidget(file, MENU_SEPARATOR_ID)));
  EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(itemWidget(file, 110))),
            detail::menuWidget(recent));
  EXPECT_FALSE(gtk_widget_get_sensitive(itemWidget(file, 102)));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(itemWidget(recent, 111))));
  // Item 101 has no check mark in the resource, but its widget is a check menu item all the same.
  // That is why a later menuCheckItem can set a mark without replacing the widget.
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(itemWidget(file, 101))));
}

TEST_F(Menu, CheckEnableAndTextReachTheWidgetsWithoutCommands) {
  EXPECT_TRUE(menuCheckItem(menu, 201, false));
  EXPECT_TRUE(menuCheckItem(menu, 101, true));
  EXPECT_TRUE(menuEnableItem(menu, 102, true));
  EXPECT_TRUE(menuEnableItem(menu, 111, false));
  EXPECT_TRUE(menuSetItemText(menu, 101, "Open ~file\tF3"));
  EXPECT_FALSE(menuCheckItem(menu, 999, true));

  EXPECT_EQ(menuQueryItemAttr(menu, 201, MIA_CHECKED), 0);
  EXPECT_EQ(menuQueryItemAttr(menu, 101, MIA_CHECKED | MIA_DISABLED), MIA_CHECKED);
  EXPECT_EQ(menuQueryItemAttr(menu, 111, MIA_DISABLED), MIA_DISABLED);
  EXPECT_EQ(sendMsg(file, MM_QUERYITEMATTR, mpFrom2Short(102, 0), MIA_DISABLED), 0);
  EXPECT_EQ(menuQueryItemText(menu, 101), "Open ~file\tF3");
  // The length counts the tilde and the tab but no terminator: "Open " is 5, "~file" 5, the tab 1
  // and "F3" 2, together 13.
  EXPECT_EQ(sendMsg(menu, MM_QUERYITEMTEXTLENGTH, 101), 13);
  // Room for four characters and the terminator. The second short of mp1 gives the buffer's size,
  // the text is cut to fit, and the result 4 counts the characters without the terminator.
  char small[5];
  EXPECT_EQ(sendMsg(menu, MM_QUERYITEMTEXT, mpFrom2Short(101, sizeof small),
                    reinterpret_cast<MPARAM>(small)), 4);
  EXPECT_STREQ(small, "Open");

  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(itemWidget(view, 201))));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(itemWidget(file, 101))));
  EXPECT_TRUE(gtk_widget_get_sensitive(itemWidget(file, 102)));
  EXPECT_FALSE(gtk_widget_get_sensitive(itemWidget(recent, 111)));
  EXPECT_EQ(labelsOf(itemWidget(file, 101)), (std::vector<std::string>{"Open _file", "F3"}));
  // GTK's check menu items report a programmatic change as an activation.
  pumpFor(20);
  EXPECT_TRUE(messages(WM_COMMAND).empty());
}

TEST_F(Menu, ItemIsValidOnlyWhenItAndTheSubmenusAboveItAreEnabled) {
  EXPECT_TRUE(sendMsg(menu, MM_ISITEMVALID, mpFrom2Short(111, 1)));
  EXPECT_FALSE(sendMsg(menu, MM_ISITEMVALID, mpFrom2Short(111, 0)));
  EXPECT_FALSE(sendMsg(menu, MM_ISITEMVALID, mpFrom2Short(102, 1)));
  // Only Recent is disabled here. Item 111 keeps its own attribute, yet it stops being valid
  // because it can no longer be reached.
  menuEnableItem(menu, 110, false);
  EXPECT_FALSE(sendMsg(menu, MM_ISITEMVALID, mpFrom2Short(111, 1)));
  EXPECT_FALSE(sendMsg(menu, MM_ISITEMVALID, mpFrom2Short(999, 1)));
}

TEST_F(Menu, InsertsIntoASubmenuAndDeletesWhereverTheItemIs) {
  // The result is the new item's position. File starts with 4 items, so ~New goes in at 1 and
  // makes 5, and the separator appended with MIT_END lands at 5 and makes 6.
  EXPECT_EQ(menuInsertItem(file, 1, 150, "~New"), 1);
  EXPECT_EQ(menuInsertItem(file, MIT_END, 160, nullptr, MIS_SEPARATOR), 5);
  EXPECT_EQ(sendMsg(file, MM_ITEMIDFROMPOSITION, 1), 150);
  EXPECT_EQ(labelsOf(itemWidget(file, 150)), (std::vector<std::string>{"_New"}));
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(itemWidget(file, 160)));
  // The widgets are checked besides the item list, because itemWidget relies on both having the
  // same order.
  GList* kids = gtk_container_get_children(GTK_CONTAINER(detail::menuWidget(file)));
  EXPECT_EQ(g_list_nth_data(kids, 1), itemWidget(file, 150));
  EXPECT_EQ(g_list_length(kids), 6u);
  g_list_free(kids);

  // The items are in File but are deleted through the top menu, which looks for them in its
  // submenus.
  EXPECT_TRUE(menuDeleteItem(menu, 150));
  EXPECT_TRUE(menuDeleteItem(menu, 160));
  EXPECT_FALSE(menuDeleteItem(menu, 150));
  EXPECT_EQ(sendMsg(file, MM_QUERYITEMCOUNT), 4);
  EXPECT_EQ(sendMsg(file, MM_ITEMIDFROMPOSITION, 1), 102);

  // Deleting an item takes its submenu with it.
  EXPECT_TRUE(menuDeleteItem(menu, 110));
  EXPECT_FALSE(isWindow(recent));
  EXPECT_EQ(menuItemSubmenu(menu, 110), 0u);
  EXPECT_EQ(sendMsg(file, MM_QUERYITEMCOUNT), 3);
}

TEST_F(Menu, RemovedSubmenuLivesOnAndCanBeInsertedElsewhere) {
  // The result is the number of items left in the menu that held the item: File had 4 and keeps 3.
  // Unlike a deletion, a removal leaves the submenu's window alive, so its handle can be used
  // again below.
  EXPECT_EQ(sendMsg(menu, MM_REMOVEITEM, mpFrom2Short(110, 1)), 3);
  ASSERT_TRUE(isWindow(recent));
  EXPECT_EQ(menuItemSubmenu(menu, 110), 0u);

  MENUITEM mi{MIT_END, MIS_TEXT | MIS_SUBMENU, 0, 110, recent, 0};
  EXPECT_EQ(sendMsg(view, MM_INSERTITEM, reinterpret_cast<MPARAM>(&mi),
                    reinterpret_cast<MPARAM>("~Recent")), 1);
  EXPECT_EQ(menuItemSubmenu(menu, 110), recent);
  EXPECT_EQ(gtk_menu_item_get_submenu(GTK_MENU_ITEM(itemWidget(view, 110))),
            detail::menuWidget(recent));
  // A submenu hangs in one place only, and never inside itself.
  mi.id = 120;
  EXPECT_EQ(sendMsg(file, MM_INSERTITEM, reinterpret_cast<MPARAM>(&mi),
                    reinterpret_cast<MPARAM>("Again")), MIT_ERROR);
  mi.hwndSubMenu = view;
  EXPECT_EQ(sendMsg(recent, MM_INSERTITEM, reinterpret_cast<MPARAM>(&mi),
                    reinterpret_cast<MPARAM>("Loop")), MIT_ERROR);
}

TEST_F(Menu, SetItemChangesAttributesAndKeepsTheText) {
  MENUITEM mi{};
  ASSERT_TRUE(sendMsg(menu, MM_QUERYITEM, mpFrom2Short(102, 1), reinterpret_cast<MPARAM>(&mi)));
  EXPECT_EQ(mi.iPosition, 1);
  EXPECT_EQ(mi.afAttribute, MIA_DISABLED);
  EXPECT_EQ(mi.hwndSubMenu, 0u);
  mi.afAttribute = MIA_CHECKED;
  // The item is named by mi.id, which the query filled in, and the first short is 0; the 1 asks
  // for submenus to be searched. The attributes are replaced as a whole, so setting MIA_CHECKED
  // also clears MIA_DISABLED.
  EXPECT_TRUE(sendMsg(menu, MM_SETITEM, mpFrom2Short(0, 1), reinterpret_cast<MPARAM>(&mi)));
  GtkWidget* w = itemWidget(file, 102);
  EXPECT_TRUE(gtk_widget_get_sensitive(w));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)));
  EXPECT_EQ(menuQueryItemText(file, 102), "Save_as");
  EXPECT_EQ(sendMsg(file, MM_ITEMPOSITIONFROMID, mpFrom2Short(102, 0)), 1);
}

TEST_F(Menu, ChoosingAnItemPostsItsCommandAndLeavesTheCheckToTheProgram) {
  // GTK flips a check menu item when it is activated. Item 201 starts out checked, so the mark
  // would be gone afterwards if the menu did not put it back; both the widget and the item's
  // attribute are checked for that.
  gtk_menu_item_activate(GTK_MENU_ITEM(itemWidget(view, 201)));
  ASSERT_TRUE(pumpUntil([] { return !messages(WM_COMMAND).empty(); }));
  auto cmds = messages(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].hwnd, owner);
  EXPECT_EQ(cmds[0].mp1, 201);
  // The activation came from a call and not from a mouse event, so the pointer flag is 0.
  EXPECT_EQ(cmds[0].mp2, mpFrom2Short(CMDSRC_MENU, 0));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(itemWidget(view, 201))));
  EXPECT_EQ(menuQueryItemAttr(menu, 201, MIA_CHECKED), MIA_CHECKED);
}

TEST_F(Menu, InitMenuReachesTheOwnerBeforeEachOpening) {
  disableOnInit = 101;
  // No loop runs between this call and the check below, so the owner must have been told by the
  // time popupMenu returns.
  ASSERT_TRUE(popupMenu(owner, menu, 10, 10));
  auto inits = messages(WM_INITMENU);
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].mp1, static_cast<MPARAM>(kMenuId));
  EXPECT_EQ(inits[0].mp2, static_cast<MPARAM>(menu));

  GtkWidget* fileItem = itemWidget(menu, 100);
  for (int opening = 1; opening <= 2; ++opening) {
    gtk_menu_shell_select_item(GTK_MENU_SHELL(detail::menuWidget(menu)), fileItem);
    g_signal_emit_by_name(fileItem, "activate-item");
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::menuWidget(file)); }));
    inits = messages(WM_INITMENU);
    // One message came from the popup itself and one from each opening of File so far, so 2 and
    // then 3. A menu that told the owner just the first time would fail in the second round.
    ASSERT_EQ(inits.size(), 1u + opening);
    EXPECT_EQ(inits.back().hwnd, owner);
    EXPECT_EQ(inits.back().mp1, 100);
    EXPECT_EQ(inits.back().mp2, static_cast<MPARAM>(file));
    EXPECT_FALSE(inits.back().submenuMapped);
    EXPECT_FALSE(gtk_widget_get_sensitive(itemWidget(file, 101)));
    // Closes File again but leaves the popup open, so the next round is a real second opening.
    gtk_menu_shell_deselect(GTK_MENU_SHELL(detail::menuWidget(menu)));
    gtk_menu_popdown(GTK_MENU(detail::menuWidget(file)));
    pumpFor(10);
  }
  closePopup();
}

TEST_F(Menu, PopupCommandsCarryThePointerFlagOfTheirActivation) {
  struct Case {
    const char* how;
    bool pointer;
  };
  for (Case c : {Case{"mouse", true}, Case{"keyboard", false}}) {
    SCOPED_TRACE(c.how);
    seen.clear();
    ASSERT_TRUE(popupMenu(owner, menu, 10, 10));
    GtkWidget* shell = detail::menuWidget(menu);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(shell); }));
    GtkWidget* item = itemWidget(menu, 300);
    // A release or Return acts on the menu's selected item, so the item has to be selected before
    // the event is delivered.
    gtk_menu_shell_select_item(GTK_MENU_SHELL(shell), item);
    if (c.pointer) releaseButtonOn(item);
    else pressKey(gtk_widget_get_window(gtk_widget_get_toplevel(shell)), GDK_KEY_Return,
                  GdkModifierType(0));
    ASSERT_TRUE(pumpUntil([] { return !messages(WM_COMMAND).empty(); }));
    auto cmds = messages(WM_COMMAND);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].hwnd, owner);
    EXPECT_EQ(cmds[0].mp1, 300);
    EXPECT_EQ(cmds[0].mp2, mpFrom2Short(CMDSRC_MENU, c.pointer ? 1 : 0));
    closePopup();
  }
}

// The top left of an open popup on the screen.
GdkPoint popupOrigin(HWND menu) {
  GdkPoint at{-1, -1};
  GtkWidget* top = gtk_widget_get_toplevel(detail::menuWidget(menu));
  gdk_window_get_origin(gtk_widget_get_window(top), &at.x, &at.y);
  return at;
}

TEST_F(Menu, PopupWithoutAnEventOpensAtTheGivenPoint) {
  EXPECT_FALSE(popupMenu(owner, file, 10, 150));   // hangs in its menu
  EXPECT_FALSE(popupMenu(owner, owner, 10, 150));
  ASSERT_TRUE(popupMenu(owner, menu, 10, 150));
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::menuWidget(menu)); }));
  // The owner's top left lies at (100, height - 100 - 200) on the screen.
  GdkPoint at = popupOrigin(menu);
  EXPECT_NEAR(at.x, 100 + 10, 2);
  // The given point counts from the owner's lower left corner and upwards, while GTK counts down
  // from the top. The owner's bottom is 100 above the desktop's bottom, so the point is 250 above
  // it; on a desktop 600 high that is row 350.
  EXPECT_NEAR(at.y, desktopHeight() - 300 + 200 - 150, 2);
  closePopup();
}

HWND contextMenu = 0;   // what the owner pops up for a context-menu request

MRESULT contextOwnerProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  // The point 0, 0 is the owner's lower left corner, far from where the test puts the pointer, so
  // the place of the popup shows which of the two was used.
  if (msg == WM_CONTEXTMENU) return popupMenu(hwnd, contextMenu, 0, 0);
  return ownerProc(hwnd, msg, mp1, mp2);
}

TEST_F(Menu, PopupDuringAnEventOpensAtThePointer) {
  subclassWindow(owner, contextOwnerProc);
  contextMenu = menu;
  GdkWindow* area = gtk_widget_get_window(detail::find(owner)->widget);
  // 76 rows below the owner's top, whose top lies 300 below the screen's top.
  const int rootY = desktopHeight() - 300 + 76;
  gdk_device_warp(pointerDevice(), gdk_window_get_screen(area), 300, rootY);
  // The warp goes through the display server and takes effect later, so the test waits until the
  // pointer has really arrived before it sends the click.
  ASSERT_TRUE(pumpUntil([&] {
    int x = 0, y = 0;
    gdk_device_get_position(pointerDevice(), nullptr, &x, &y);
    return x == 300 && y == rootY;
  }));
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* ev = gdk_event_new(type);
    ev->button.button = 3;
    // The owner's left edge is at 100, so 200 inside it is 300 on the screen, and row 76 below its
    // top is rootY. Both pairs of coordinates must describe the same point.
    ev->button.x = 200;   // the pointer's place in the owner
    ev->button.y = 76;
    ev->button.x_root = 300;
    ev->button.y_root = rootY;
    deliver(ev, area, pointerDevice());
  }
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::menuWidget(menu)); }));
  GdkPoint at = popupOrigin(menu);
  EXPECT_NEAR(at.x, 300, 2);
  EXPECT_NEAR(at.y, rootY, 2);
  closePopup();
}

// A frame from the resources: its menu bar reports to the client, its table to the keys.
class FrameMenu : public Menu {
 protected:
  void SetUp() override {
    // The base part runs first because it empties the list of messages. The frame loads a menu of
    // its own from the same resource, so the tests here work on bar, and changes to menu would not
    // reach it.
    Menu::SetUp();
    // A place of its own, which a window manager keeps.
    uint32_t fl = FCF_TITLEBAR | FCF_MENU | FCF_ACCELTABLE | FCF_SHELLPOSITION;
    frame = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &fl, "MenuTestClient", "Menus", 0, kModule,
                            kMenuId, &client);
    ASSERT_NE(frame, 0u);
    ASSERT_NE(client, 0u);
    bar = windowFromId(frame, FID_MENU);
    ASSERT_NE(bar, 0u);
    queryWindowPos(frame, &asked);
    GtkWidget* top = detail::find(frame)->toplevel;
    // The clicks below are aimed at screen positions and the typed keys go to the active window,
    // so a test may start once the window manager has placed the frame and made it active.
    ASSERT_TRUE(pumpUntil([&] { return testsupport::shownWhereAsked(frame, asked); }));
    ASSERT_TRUE(setActiveWindow(frame));
    ASSERT_TRUE(pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(top)); }));
  }
  void TearDown() override {
    destroyWindow(frame);
    Menu::TearDown();
  }
  HWND frame = 0, client = 0, bar = 0;
  SWP asked{};   // the frame's place, as created
};

// Clicks the middle of a widget on the screen with the real pointer.
void clickOn(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int x = 0, y = 0, ox = 0, oy = 0;
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  // A failed assertion in this helper leaves the helper alone; the calling test goes on unless it
  // checks HasFatalFailure.
  ASSERT_TRUE(gtk_widget_translate_coordinates(widget, top, a.width / 2, a.height / 2, &x, &y));
  gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
  // xdotool counts the display's pixels, GTK the layer's.
  int scale = desktopScale();
  // The widget's middle is added to the origin of its toplevel and then scaled: with an origin of
  // 100, an offset of 40 and a scale of 2, the pointer goes to 280.
  gchar* cmd = g_strdup_printf("xdotool mousemove %d %d click 1", (ox + x) * scale, (oy + y) * scale);
  ASSERT_TRUE(g_spawn_command_line_sync(cmd, nullptr, nullptr, nullptr, nullptr));
  g_free(cmd);
}

TEST_F(FrameMenu, MenuBarCommandsAndInitMenuGoToTheClient) {
  GtkWidget* barWidget = detail::menuWidget(bar);
  ASSERT_TRUE(GTK_IS_MENU_BAR(barWidget));
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(barWidget); }));
  HWND barFile = menuItemSubmenu(bar, 100);
  clickOn(itemWidget(bar, 100));
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::menuWidget(barFile)); }));
  auto inits = messages(WM_INITMENU);
  // The click opens File and gives one message; the menu bar itself, being on the screen all
  // along, gives none.
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].hwnd, client);
  EXPECT_EQ(inits[0].mp1, 100);
  EXPECT_EQ(inits[0].mp2, static_cast<MPARAM>(barFile));

  clickOn(itemWidget(barFile, 101));
  ASSERT_TRUE(pumpUntil([] { return !messages(WM_COMMAND).empty(); }));
  EXPECT_EQ(messages(WM_COMMAND)[0].hwnd, client);
  EXPECT_EQ(messages(WM_COMMAND)[0].mp1, 101);
  EXPECT_EQ(messages(WM_COMMAND)[0].mp2, mpFrom2Short(CMDSRC_MENU, 1));
}

TEST_F(FrameMenu, AcceleratorsMatchTheirKeysAndModifiers) {
  // The modifiers and kinds of key are in kc, with a character in ch or a virtual key in vk. Caps
  // Lock changes the character and not the flags, so 'D' without KC_SHIFT must still match the
  // entry for 'd'.
  struct Case {
    const char* key;
    uint16_t kc, ch, vk;
    int cmd;   // 0: not an accelerator
    uint32_t msg = WM_COMMAND;
  };
  const Case cases[] = {
      {"Ctrl+d", KC_CHAR | KC_CTRL, 'd', 0, 1010},
      {"Ctrl+D with Caps Lock", KC_CHAR | KC_CTRL, 'D', 0, 1010},
      {"Ctrl+Shift+D", KC_CHAR | KC_CTRL | KC_SHIFT, 'D', 0, 1010},
      {"d", KC_CHAR, 'd', 0, 0},
      {"Ctrl+Alt+d", KC_CHAR | KC_CTRL | KC_ALT, 'd', 0, 0},
      {"Ctrl+d released", KC_CHAR | KC_CTRL | KC_KEYUP, 'd', 0, 0},
      {"F2", KC_VIRTUALKEY, 0, vkF(2), 1014},
      {"Shift+F2", KC_VIRTUALKEY | KC_SHIFT, 0, vkF(2), 0},
      {"F3", KC_VIRTUALKEY, 0, vkF(3), 0},
      {"Esc", KC_VIRTUALKEY, 0, VK_ESC, 1050},
      {"Ctrl+Shift+X", KC_CHAR | KC_CTRL | KC_SHIFT, 'X', 0, 2000},
      {"Ctrl+x", KC_CHAR | KC_CTRL, 'x', 0, 2001},
      {"F9 for help", KC_VIRTUALKEY, 0, vkF(9), 9100, WM_HELP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    seen.clear();
    EXPECT_EQ(detail::translateAccel(frame, c.kc, c.ch, c.vk), c.cmd != 0);
    auto cmds = messages(c.msg);
    // Counts everything that was recorded and not just the expected message, so a WM_COMMAND sent
    // where WM_HELP belongs fails too.
    ASSERT_EQ(seen.size(), c.cmd ? 1u : 0u);
    if (!c.cmd) continue;
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].hwnd, client);
    EXPECT_EQ(cmds[0].mp1, c.cmd);
    EXPECT_EQ(cmds[0].mp2, mpFrom2Short(CMDSRC_ACCELERATOR, 0));
  }
}

TEST_F(FrameMenu, KeyPressOnTheFrameRunsTheAccelerator) {
  GdkWindow* top = gtk_widget_get_window(detail::find(frame)->toplevel);
  // The same keys as in the table test, but through GTK's event dispatch, which shows that the
  // frame's key handler leads to the table. The commands are there when pressKey returns, so no
  // loop is run.
  pressKey(top, GDK_KEY_D, GDK_CONTROL_MASK);
  pressKey(top, GDK_KEY_Escape, GdkModifierType(0));
  auto cmds = messages(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].mp1, 1010);
  EXPECT_EQ(cmds[1].mp1, 1050);
}

// Types keys on the X display as a user does; they go to the active window.
void typeKeys(const char* keys) {
  gchar* cmd = g_strdup_printf("xdotool key %s", keys);
  ASSERT_TRUE(g_spawn_command_line_sync(cmd, nullptr, nullptr, nullptr, nullptr));
  g_free(cmd);
}

std::vector<MPARAM> commandIds() {
  std::vector<MPARAM> ids;
  for (const Seen& s : messages(WM_COMMAND)) ids.push_back(s.mp1);
  return ids;
}

// As on OS/2, a disabled menu item stops its accelerator too. F2 after each key marks the
// point by which the key before it would have arrived.
TEST_F(FrameMenu, AnAcceleratorOfADisabledItemSendsNothing) {
  menuEnableItem(bar, 111, false);
  typeKeys("F4 F2 ctrl+b F2");
  ASSERT_TRUE(pumpUntil([] {
    std::vector<MPARAM> ids = commandIds();
    // The disabled keys give nothing to wait for, so the second 1014 serves as the end mark. The
    // exact comparison that follows then shows that neither 102 nor 111 came before it.
    return std::count(ids.begin(), ids.end(), 1014) == 2;
  }));
  EXPECT_EQ(commandIds(), (std::vector<MPARAM>{1014, 1014}));

  seen.clear();
  // The same two keys with their items enabled, which shows that it was the disabled state that
  // held them back.
  menuEnableItem(bar, 102, true);
  menuEnableItem(bar, 111, true);
  typeKeys("F4 ctrl+b");
  ASSERT_TRUE(pumpUntil([] { return messages(WM_COMMAND).size() >= 2; }));
  EXPECT_EQ(commandIds(), (std::vector<MPARAM>{102, 111}));
}

// The keys that reach a client which takes every key it is given, as a program's window
// may: the virtual key of each, or its character. The modifier keys pressed on their own
// are left out.
std::vector<uint16_t> clientKeys;
MRESULT keyTakingClientProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CHAR) return ownerProc(hwnd, msg, mp1, mp2);
  // The second short of mp2 is the virtual key and the first the character, so F12 is recorded as
  // vkF(12) and a typed x as 'x'.
  uint16_t key = short2FromMp(mp2) ? short2FromMp(mp2) : short1FromMp(mp2);
  if (key != VK_SHIFT && key != VK_CTRL && key != VK_ALT) clientKeys.push_back(key);
  // Reports the key as used. A control that passed its editing keys on to such an owner would lose
  // them, which makes this client a strict test.
  return TRUE;
}

// A text control in the frame uses its own editing keys, those that the frame's table has
// too (Ctrl+A, Ctrl+X) among them, and they never reach its owner; the table's other keys
// still give their commands, and a key the control has no use for goes on to the owner.
TEST_F(FrameMenu, TextControlsKeepTheirEditingKeysFromTheAcceleratorsAndTheOwner) {
  subclassWindow(client, keyTakingClientProc);
  struct Control {
    const char* name;
    const char* cls;
    uint32_t style;
  };
  const Control controls[] = {{"entry field", WC_ENTRYFIELD, ES_MARGIN},
                              {"drop-down combination box", WC_COMBOBOX, CBS_DROPDOWN},
                              {"multi-line entry", WC_MLE, MLS_BORDER}};
  // The steps build on one another. Ctrl+A and Ctrl+C copy "hello world" and x replaces it; the
  // paste gives "xhello world"; cutting "xh" from the front and pasting it at the end gives "ello
  // worldxh"; Ctrl+Left stops before "worldxh", so BackSpace removes the space. The last two steps
  // leave the text alone and check the commands and the owner's keys.
  struct Step {
    const char* keys;
    const char* text;              // the control's text after them
    std::vector<MPARAM> commands;  // what they gave
    std::vector<uint16_t> keysToOwner;
  };
  // A paste arrives after the keys that follow it, so each paste comes last in its step.
  const Step steps[] = {
      {"End ctrl+a ctrl+c x", "x", {}, {}},
      {"ctrl+v", "xhello world", {}, {}},
      {"Home shift+Right shift+Right ctrl+x End ctrl+v", "ello worldxh", {}, {}},
      {"ctrl+Left BackSpace", "elloworldxh", {}, {}},
      {"ctrl+d F2", "elloworldxh", {1010, 1014}, {}},
      {"F12", "elloworldxh", {}, {vkF(12)}},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    HWND text = createWindow(client, c.cls, "hello world", c.style | WS_VISIBLE, 10, 10, 240, 60,
                             client, HWND_TOP, 42);
    ASSERT_NE(text, 0u);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::find(text)->inner); }));
    setFocus(text);
    ASSERT_TRUE(pumpUntil([&] { return queryFocus() == text; }));
    for (const Step& s : steps) {
      SCOPED_TRACE(s.keys);
      seen.clear();
      clientKeys.clear();
      typeKeys(s.keys);
      // All three must hold together. A key that goes two ways, to the control and also to the
      // table or the owner, leaves an extra entry that does not go away, so the wait runs out and
      // the message below shows what arrived.
      bool arrived = pumpUntil([&] {
        return queryWindowText(text) == s.text && commandIds() == s.commands && clientKeys == s.keysToOwner;
      }, 5000);
      ASSERT_TRUE(arrived) << "text \"" << queryWindowText(text) << "\", commands "
                           << testing::PrintToString(commandIds()) << ", keys to the owner "
                           << testing::PrintToString(clientKeys);
    }
    destroyWindow(text);
  }
}

// A read-only entry field selects and moves, but typing and cutting are no use to it: the
// character goes to the owner, and Ctrl+X is the frame's accelerator again.
TEST_F(FrameMenu, AReadOnlyEntryFieldKeepsOnlyTheKeysThatSelect) {
  subclassWindow(client, keyTakingClientProc);
  HWND text = createWindow(client, WC_ENTRYFIELD, "hello world", ES_READONLY | WS_VISIBLE, 10, 10,
                           240, 30, client, HWND_TOP, 42);
  ASSERT_NE(text, 0u);
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::find(text)->inner); }));
  setFocus(text);
  ASSERT_TRUE(pumpUntil([&] { return queryFocus() == text; }));
  clientKeys.clear();
  typeKeys("End ctrl+a x ctrl+x");
  EXPECT_TRUE(pumpUntil([&] {
    // The selection from 0 to 11 is the whole of "hello world", so Ctrl+A was used by the field
    // and did not give command 5010. Ctrl+X gives 2001, and x is the one key that reaches the
    // owner.
    return sendMsg(text, EM_QUERYSEL) == mpFrom2Short(0, 11) && commandIds() == std::vector<MPARAM>{2001} &&
           clientKeys == std::vector<uint16_t>{'x'};
  }, 5000)) << commandIds().size() << " commands, " << clientKeys.size() << " keys to the owner";
  EXPECT_EQ(queryWindowText(text), "hello world");
  destroyWindow(text);
}

// A client that loads a popup menu for each context-menu request and destroys it when
// it ends, as the browser's popups do.
HWND popupShown = 0;
std::vector<Seen> menuEnds;
MRESULT popupClientProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CONTEXTMENU:
      popupShown = loadMenu(hwnd, kModule, kMenuId);
      return popupMenu(hwnd, popupShown, 0, 0);
    case WM_MENUEND:
      menuEnds.push_back({hwnd, msg, mp1, mp2, false});
      // The menu is destroyed while its own end is being reported, so the sender must not use it
      // after this message returns. The command of a chosen item has to arrive all the same.
      destroyWindow(static_cast<HWND>(mp2));
      return 0;
    default:
      return ownerProc(hwnd, msg, mp1, mp2);
  }
}

// The X windows on the display, each a line of the tree.
int displayWindows() {
  gchar* out = nullptr;
  if (!g_spawn_command_line_sync("xwininfo -root -tree", &out, nullptr, nullptr, nullptr)) return -1;
  int count = 0;
  for (gchar* line = out; (line = strstr(line, "\n")); ++line) ++count;
  g_free(out);
  return count;
}

int gtkWindows() {
  GList* tops = gtk_window_list_toplevels();
  int count = static_cast<int>(g_list_length(tops));
  g_list_free(tops);
  return count;
}

TEST_F(FrameMenu, PopupsEndWithMenuEndAndAreDestroyedThereWithoutALeak) {
  subclassWindow(client, popupClientProc);
  menuEnds.clear();
  const SWP& c = asked;
  // Each popup is ended by Esc, or by choosing its first item with the pointer. The clicks
  // take turns between two places, so that no two make a double click.
  int turn = 0;
  auto popupOnce = [&](bool choose) {
    // Cleared first, or the wait below could be satisfied by the handle of the previous popup.
    popupShown = 0;
    size_t ends = menuEnds.size();
    gchar* rightClick = g_strdup_printf(
        "xdotool mousemove %s click 3",
        testsupport::displayPoint(c.x + c.cx / 2 + 40 * (++turn % 2), c.y + c.cy / 2 - 1).c_str());
    ASSERT_TRUE(g_spawn_command_line_sync(rightClick, nullptr, nullptr, nullptr, nullptr));
    g_free(rightClick);
    ASSERT_TRUE(pumpUntil([] { return popupShown && gtk_widget_get_mapped(detail::menuWidget(popupShown)); }));
    // File's handle is fetched while the popup still exists, since afterwards there is no menu
    // left to ask.
    HWND shown = popupShown, file = menuItemSubmenu(shown, 100);
    if (choose) clickOn(itemWidget(shown, 300));
    else typeKeys("Escape");
    ASSERT_TRUE(pumpUntil([&] { return menuEnds.size() == ends + 1; }));
    EXPECT_EQ(menuEnds.back().mp1, static_cast<MPARAM>(kMenuId));
    EXPECT_EQ(menuEnds.back().mp2, static_cast<MPARAM>(shown));
    EXPECT_FALSE(isWindow(shown));
    EXPECT_FALSE(isWindow(file));
  };
  // One popup comes before the counting, so windows that are made once at first use and then kept
  // are already in both numbers. After that, eleven more popups must leave them unchanged.
  popupOnce(false);
  // The assertions inside popupOnce return from the lambda alone, so the test has to stop itself
  // here.
  ASSERT_FALSE(HasFatalFailure());
  int xWindows = displayWindows(), toplevels = gtkWindows();
  seen.clear();
  popupOnce(true);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(pumpUntil([] { return !messages(WM_COMMAND).empty(); }));
  EXPECT_EQ(commandIds(), (std::vector<MPARAM>{300}));
  EXPECT_EQ(messages(WM_COMMAND)[0].mp2, mpFrom2Short(CMDSRC_MENU, 1));
  for (int i = 0; i < 10 && !HasFatalFailure(); ++i) popupOnce(false);
  EXPECT_EQ(displayWindows(), xWindows);
  EXPECT_EQ(gtkWindows(), toplevels);
  EXPECT_EQ(commandIds(), (std::vector<MPARAM>{300})) << "Esc in a popup is no accelerator";
}

// As on OS/2, each Esc closes one level: the cascade, the drop-down (its item stays
// selected in the menu bar), then the menu bar itself; none reaches the Esc accelerator.
TEST_F(FrameMenu, EscClosesOneMenuLevelAtATimeAndSendsNoCommand) {
  GtkWidget* barWidget = detail::menuWidget(bar);
  GtkWidget* fileMenu = detail::menuWidget(menuItemSubmenu(bar, 100));
  GtkWidget* recentMenu = detail::menuWidget(menuItemSubmenu(bar, 110));
  GtkWidget* fileItem = itemWidget(bar, 100);
  auto barSelection = [&] { return gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(barWidget)); };
  clickOn(fileItem);
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(fileMenu); }));
  typeKeys("Down Down Right");   // Open, then Recent (past the disabled item), opened
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(recentMenu); }));

  typeKeys("Escape");
  EXPECT_TRUE(pumpUntil([&] { return !gtk_widget_get_mapped(recentMenu); }));
  EXPECT_TRUE(gtk_widget_get_mapped(fileMenu));
  typeKeys("Escape");
  EXPECT_TRUE(pumpUntil([&] { return !gtk_widget_get_mapped(fileMenu); }));
  // With the drop-down closed the bar still holds the selection, which is why Down can open File
  // again and why one more Esc is needed to leave the bar.
  EXPECT_EQ(barSelection(), fileItem);
  typeKeys("Down");   // the selected item of the bar opens again
  EXPECT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(fileMenu); }));
  typeKeys("Escape");
  EXPECT_TRUE(pumpUntil([&] { return !gtk_widget_get_mapped(fileMenu); }));
  typeKeys("Escape");
  EXPECT_TRUE(pumpUntil([&] { return barSelection() == nullptr; }));

  typeKeys("F2");   // the frame has its keys again; what came before F2 has arrived
  ASSERT_TRUE(pumpUntil([] { return !messages(WM_COMMAND).empty(); }));
  // The list holds F2's command alone. An Esc that had slipped through to the frame would have put
  // 1050 in front of it.
  EXPECT_EQ(commandIds(), (std::vector<MPARAM>{1014}));
}

TEST_F(FrameMenu, ProgramsReplaceTheTable) {
  EXPECT_EQ(queryAccelTable(frame).size(), std::size(kAccels));
  ASSERT_TRUE(setAccelTable(frame, {{AF_VIRTUALKEY, vkF(5), 1013}}));
  // The new table takes the place of the old one and is not merged with it, so Ctrl+D no longer
  // gives a command.
  EXPECT_FALSE(detail::translateAccel(frame, KC_CHAR | KC_CTRL, 'd', 0));
  EXPECT_TRUE(detail::translateAccel(frame, KC_VIRTUALKEY, 0, vkF(5)));
  ASSERT_EQ(queryAccelTable(frame).size(), 1u);
  EXPECT_EQ(queryAccelTable(frame)[0].cmd, 1013);
  // Without a frame there is nowhere to put a table, so the call reports failure.
  EXPECT_FALSE(setAccelTable(0, {}));
}

}  // namespace
