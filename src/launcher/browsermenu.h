// The View document with submenu: the configured other browsers as its items.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

constexpr uint16_t BROWSER_MENU_ITEM = 3080;   // View document with; browser n is 3080 + n

// Removes items 3081 to 3084 from anywhere in menu, then appends one text item per
// browser with a title (its "~" kept) to the submenu of item 3080 found in the submenu of
// itemId: a menu bar passes its View item, a popup menu that holds item 3080 passes 3080.
// Nothing is appended when there is no such submenu. Main thread only.
void BuildBrowserMenu(pm::HWND menu, uint16_t itemId);
