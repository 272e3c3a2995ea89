// The browser's popup menus: the page's (258) and the QuickList's (259).
#include "platform/menu.h"
#include "platform/resources.h"

namespace {

using pm::MENU_END;
using pm::MENU_ITEM;
using pm::MENU_SEPARATOR;
using pm::MENU_SUBMENU;
// One shared id for the separators, which therefore can't be picked out singly by id.
constexpr uint16_t kSep = pm::MENU_SEPARATOR_ID;

// The entries stand at the top level, with no enclosing MENU_SUBMENU as in a menu bar. Nothing is
// greyed here, so commands that don't apply have to be disabled at run time. Submenu 3080 is empty
// and needs its MENU_END at once, or View source would land inside it.
const pm::MenuDef kPageMenu[] = {
    {MENU_ITEM, 2010, "~Backward\tCtrl-B", 0},
    {MENU_ITEM, 2011, "~Forward\tCtrl-F", 0},
    {MENU_ITEM, 2013, "~Home page\tCtrl-H", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 1014, "Save ~as...\tF2", 0},
    {MENU_ITEM, 1015, "Save ~to disk\tF4", 0},
    {MENU_ITEM, 1040, "~Print document...", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 2015, "Find in ~document...\tCtrl-S", 0},
    {MENU_ITEM, 2035, "~Set keybord focus", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_SUBMENU, 3080, "View document ~with", 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_ITEM, 3070, "~View source (HTML)", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 5010, "~Add document to QuickList\tCtrl-A", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 9010, "Open link", 0},
    {MENU_ITEM, 9011, "Open link in new window", 0},
    {MENU_ITEM, 9031, "Save link as...", 0},
    {MENU_ITEM, 9040, "Copy URL to clipboard", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 9050, "Add link to QuickList", 0},
};

// The ids match those of the menu bars, so a command needs one handler for both.
const pm::MenuDef kQuickListMenu[] = {
    {MENU_ITEM, 8000, "~Show document", 0},
    {MENU_ITEM, 5010, "~Add current document\tCtrl-A", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 8005, "Add ~link", 0},
    {MENU_ITEM, 8006, "Add ~folder", 0},
    {MENU_ITEM, 8011, "~Edit", 0},
    {MENU_ITEM, 8012, "~Delete...", 0},
    {MENU_ITEM, 8015, "Cop~y", 0},
    {MENU_ITEM, 8016, "C~ut", 0},
    {MENU_ITEM, 8017, "~Paste", 0},
    {MENU_ITEM, 8018, "Paste l~ink from clipboard", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 5020, "Hide ~Quicklist\tCtrl-Q", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 8021, "~Create Webmap (.HTM) file...", 0},
    {MENU_ITEM, 5030, "~Import QuickList from WebExplorer...", 0},
    {MENU_ITEM, 4070, "Import ~Korvid 1.1x QuickList...", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 5040, "Save QuickList to ~disk now", 0},
};

// Deduces the number of entries from the array, 23 for the page's menu and 19 for the QuickList's.
template <size_t N>
bool registerMenu(uint32_t id, const pm::MenuDef (&items)[N]) {
  // The count is the table's only end mark, since its last entry is an ordinary command.
  return pm::registerMenu(0, id, items, int(N));
}

// If 258 fails, && skips 259.
const bool registered = registerMenu(258, kPageMenu) && registerMenu(259, kQuickListMenu);

}  // namespace
