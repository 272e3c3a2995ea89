// Menu helpers over the menu window's messages.
#include "controls/xumenu.h"

#include "platform/menu.h"
#include "platform/window.h"

using namespace pm;

// Passes menu requests on to the window layer and reduces most answers to 1 or 0;
// XuInsertSubmenuItem first looks up the submenu and returns an index instead.
HWND XuFrameMenu(HWND client) {
  return windowFromId(queryWindow(client, QW_PARENT), FID_MENU);
}

int32_t XuEnableMenuItem(HWND menu, uint16_t id, int32_t flag) {
  // Any nonzero flag counts as true, so 2 or -1 enables just as 1 does.
  return menuEnableItem(menu, id, flag != 0) ? 1 : 0;
}

int32_t XuCheckMenuItem(HWND menu, uint16_t id, int32_t flag) {
  return menuCheckItem(menu, id, flag != 0) ? 1 : 0;
}

int32_t XuSetMenuItemText(HWND menu, uint16_t id, const char* text) {
  return menuSetItemText(menu, id, text) ? 1 : 0;
}

int32_t XuInsertSubmenuItem(HWND menu, uint16_t id, int32_t position, uint16_t newId,
                            const char* text) {
  HWND submenu = menuItemSubmenu(menu, id);
  if (!submenu) return MIT_ERROR;
  return menuInsertItem(submenu, position, newId, text, MIS_TEXT);
}

int32_t XuDeleteMenuItem(HWND menu, uint16_t id) { return menuDeleteItem(menu, id) ? 1 : 0; }
