// The browser's menus: the main window's menu bar (256) and the floating QuickList window's
// menu bar (257). Items whose work comes later are disabled from the start, and so are
// Paste and Add current document until the QuickList submenu opens.
#include "platform/menu.h"
#include "platform/resources.h"

namespace {

using pm::MENU_END;
using pm::MENU_ITEM;
using pm::MENU_SEPARATOR;
using pm::MENU_SUBMENU;
// MIA_DISABLED greys an item, and it goes in the last field of an entry, where 0 means usable. The
// table fixes only the starting state, so an item marked here stays grey until code changes its
// attribute.
constexpr uint16_t kOff = pm::MIA_DISABLED;
// Separators share this one id, so they can't be addressed one by one. A separator that has to be
// changed or removed at run time needs an id of its own. The commands keep clear of it by having
// their own numbers, the highest being 65050, which still fits in 16 bits.
constexpr uint16_t kSep = pm::MENU_SEPARATOR_ID;

// The flat table holds a tree: MENU_SUBMENU opens a level and MENU_END closes the innermost open
// one, so a lost MENU_END would pull the next menus into the one before. View ends with two of
// them, one for the empty submenu 3080 and one for View itself. Manage files is disabled as a
// whole while its four entries carry 0, so only 1030 has to be enabled. The QuickList commands
// keep the same ids in kQuickListMenu, so a change to one belongs in both tables. Text after \t
// only shows a shortcut; it doesn't define the key.
const pm::MenuDef kMainMenu[] = {
    {MENU_SUBMENU, 1011, "~File", 0},
    {MENU_ITEM, 1001, "~New browser window", 0},
    {MENU_ITEM, 1010, "Open ~document (URL)...\tCtrl-D", 0},
    {MENU_ITEM, 1012, "~Open file...\tCtrl-O", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 1014, "Save ~as...\tF2", kOff},
    {MENU_ITEM, 1015, "Save ~to disk\tF4", kOff},
    {MENU_ITEM, 1016, "Save as text...", kOff},
    {MENU_ITEM, 1017, "~Mirror...", kOff},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_SUBMENU, 1030, "Manage files", kOff},
    {MENU_ITEM, 1031, "Copy...", 0},
    {MENU_ITEM, 1032, "Move...", 0},
    {MENU_ITEM, 1033, "Delete", 0},
    {MENU_ITEM, 1034, "Rename...", 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_ITEM, 1040, "~Print document...", kOff},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 1013, "~Reload document (URL)\tF5", kOff},
    {MENU_ITEM, 1050, "~Halt loading document\tEsc", kOff},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 1060, "~Exit program\tF3", 0},
    {MENU_END, 0, nullptr, 0},

    {MENU_SUBMENU, 2000, "~Navigate", 0},
    {MENU_ITEM, 2010, "~Backward\tCtrl-B", kOff},
    {MENU_ITEM, 2011, "~Forward\tCtrl-F", kOff},
    {MENU_ITEM, 2013, "~Home page\tCtrl-H", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 2015, "Find in ~document...\tCtrl-S", kOff},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 2025, "Send ~mail", 0},
    {MENU_ITEM, 2030, "Ne~wsgroup manager", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 2035, "~Set keyboard focus", 0},
    {MENU_END, 0, nullptr, 0},

    {MENU_SUBMENU, 3000, "~View", 0},
    {MENU_ITEM, 5020, "Show ~Quicklist\tCtrl-Q", 0},
    {MENU_ITEM, 3010, "Quicklist window to ~top\tCtrl-T", kOff},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 3040, "~Load graphics now\tCtrl-L", 0},
    {MENU_ITEM, 3050, "Restore ~default animation...", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 3060, "~Presentation mode\tCtrl-P", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 3070, "~View source (HTML)", kOff},
    {MENU_SUBMENU, 3080, "View document ~with", kOff},
    {MENU_END, 0, nullptr, 0},
    {MENU_END, 0, nullptr, 0},

    {MENU_SUBMENU, 4000, "~Options", 0},
    {MENU_ITEM, 4040, "Set ~current page as homepage...", 0},
    {MENU_ITEM, 4050, "Import ~News from WebExplorer...", 0},
    {MENU_ITEM, 4060, "~Edit News/Mail signature file", 0},
    {MENU_ITEM, 4065, "E~xpire followed links", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_SUBMENU, 4080, "Place ~QuickList", 0},
    {MENU_ITEM, 4090, "~Leftaligned", 0},
    {MENU_ITEM, 4091, "~Rightaligned", 0},
    {MENU_ITEM, 4092, "~Freefloating", 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_SUBMENU, 4170, "Select ~font", 0},
    {MENU_ITEM, 4180, "~Helvetica", 0},
    {MENU_ITEM, 4181, "~Times Roman", 0},
    {MENU_ITEM, 4182, "~Courier", 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_SUBMENU, 4120, "Select font~size", 0},
    {MENU_ITEM, 4130, "~Small", 0},
    {MENU_ITEM, 4131, "~Normal", 0},
    {MENU_ITEM, 4132, "~Large", 0},
    {MENU_ITEM, 4133, "~Extra large", 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 4210, "~Autoload graphics", 0},
    {MENU_ITEM, 4220, "~Beep when loaded", 0},
    {MENU_ITEM, 4225, "~Mark text in URL bar", 0},
    {MENU_ITEM, 4230, "Show ~hoverbox on links", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 4240, "Show b~utton bar", 0},
    {MENU_ITEM, 4250, "Show s~tatus bar", 0},
    {MENU_ITEM, 4260, "Show UR~L bar", 0},
    {MENU_ITEM, 4270, "Sh~ow animation window", 0},
    {MENU_ITEM, 4280, "Use an~imation", 0},
    {MENU_ITEM, 4290, "Use ~WebExplorer animation", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 4300, "~Preferences...", 0},
    {MENU_ITEM, 4310, "Sa~ve settings", 0},
    {MENU_END, 0, nullptr, 0},

    {MENU_SUBMENU, 5000, "~QuickList", 0},
    {MENU_ITEM, 8000, "~Show document", 0},
    {MENU_ITEM, 5010, "~Add current document\tCtrl-A", kOff},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 8005, "Add ~link", 0},
    {MENU_ITEM, 8006, "Add ~folder", 0},
    {MENU_ITEM, 8011, "~Edit", 0},
    {MENU_ITEM, 8012, "~Delete...", 0},
    {MENU_ITEM, 8015, "Cop~y", 0},
    {MENU_ITEM, 8016, "C~ut", 0},
    {MENU_ITEM, 8017, "~Paste", kOff},
    {MENU_ITEM, 8018, "Paste l~ink from clipboard", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 8021, "~Create Webmap (.HTM) file...", 0},
    {MENU_ITEM, 5030, "~Import QuickList from WebExplorer...", 0},
    {MENU_ITEM, 4070, "Import ~Korvid 1.1x QuickList...", 0},
    {MENU_ITEM, 5031, "Import bookmarks (HTML)...", 0},
    {MENU_ITEM, 5032, "Export bookmarks (HTML)...", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 5040, "Sa~ve QuickList to disk now", 0},
    {MENU_END, 0, nullptr, 0},

    {MENU_SUBMENU, 65000, "~Help", 0},
    {MENU_ITEM, 65000, "Help ~index", 0},
    {MENU_ITEM, 65010, "~General help", 0},
    {MENU_ITEM, 65020, "~Table of contents", 0},
    {MENU_ITEM, 65030, "~Keys help", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 65031, "~Technical support...", 0},
    {MENU_ITEM, 65040, "~Product information", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 65050, "~Ostrel Bevant", 0},
    {MENU_END, 0, nullptr, 0},
};

// The floating QuickList window: its commands, and the way back to the main window.
const pm::MenuDef kQuickListMenu[] = {
    {MENU_SUBMENU, 5000, "~QuickList", 0},
    {MENU_ITEM, 8000, "~Show document", 0},
    {MENU_ITEM, 5010, "~Add current document\tCtrl-A", kOff},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 8005, "Add ~link", 0},
    {MENU_ITEM, 8006, "Add ~folder", 0},
    {MENU_ITEM, 8011, "~Edit", 0},
    {MENU_ITEM, 8012, "~Delete...", 0},
    {MENU_ITEM, 8015, "Cop~y", 0},
    {MENU_ITEM, 8016, "C~ut", 0},
    {MENU_ITEM, 8017, "~Paste", kOff},
    {MENU_ITEM, 8018, "Paste l~ink from clipboard", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 5020, "Hide ~Quicklist", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 8021, "~Create Webmap (.HTM) file...", 0},
    {MENU_ITEM, 5030, "~Import QuickList from WebExplorer...", 0},
    {MENU_ITEM, 4070, "Import ~Korvid 1.1x QuickList...", 0},
    {MENU_ITEM, 5031, "Import bookmarks (HTML)...", 0},
    {MENU_ITEM, 5032, "Export bookmarks (HTML)...", 0},
    {MENU_SEPARATOR, kSep, "", 0},
    {MENU_ITEM, 5040, "Sa~ve QuickList to disk now", 0},
    {MENU_END, 0, nullptr, 0},
};

// Taking the array by reference lets the compiler deduce N, so entries can be added or removed
// without keeping a count by hand. As a plain pointer the table would lose its length, and no
// closing entry marks its end. N counts separators and MENU_END marks too: kQuickListMenu gives
// 23, from the opening MENU_SUBMENU to the final MENU_END.
template <size_t N>
bool registerMenu(uint32_t id, const pm::MenuDef (&items)[N]) {
  // The pm:: prefix names the platform function rather than this two-argument helper of the same
  // name. The tables have static storage, so the pointer handed over stays valid for as long as
  // the program runs.
  return pm::registerMenu(0, id, items, int(N));
}

// Initialising this constant is what registers both menus, without a call from elsewhere; taking
// it out would leave 256 and 257 unregistered. The && stops at the first failure: if 256 is
// refused, 257 isn't tried. The tables stand above it because objects in one file are initialised
// from top to bottom. Between files C++ promises no such order, so nothing here may count on
// another file's resources being registered already.
const bool registered = registerMenu(256, kMainMenu) && registerMenu(257, kQuickListMenu);

}  // namespace
