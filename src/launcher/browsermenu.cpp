// The View document with submenu, rebuilt from the browser titles of the settings.
#include "launcher/browsermenu.h"

#include <cstring>
#include <string>

#include "controls/xumenu.h"
#include "platform/menu.h"
#include "settings/settings.h"

void BuildBrowserMenu(pm::HWND menu, uint16_t itemId) {
  if (!menu) return;
  for (uint16_t n = 1; n <= 4; ++n) XuDeleteMenuItem(menu, BROWSER_MENU_ITEM + n);
  // A popup menu names the View document with item itself; the menu bar names the menu
  // that holds it.
  pm::HWND holder = itemId == BROWSER_MENU_ITEM ? menu : pm::menuItemSubmenu(menu, itemId);
  if (!holder) return;
  for (uint16_t n = 1; n <= 4; ++n) {
    const char* title = settings.BrowserTitle[n - 1];
    std::string text(title, strnlen(title, sizeof settings.BrowserTitle[0]));
    if (!text.empty())
      XuInsertSubmenuItem(holder, BROWSER_MENU_ITEM, pm::MIT_END, BROWSER_MENU_ITEM + n, text.c_str());
  }
}
