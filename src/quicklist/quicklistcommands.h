// The QuickList's commands and the tree's notifications as the main window and the floating
// QuickList window carry them out, and the item dialog. Main thread only.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"
#include "quicklist/quicklist.h"

// The QuickList submenu of the main window's menu bar and of the floating window's (257).
constexpr uint16_t QUICKLIST_SUBMENU = 5000;

// Runs a QuickList command (8000 to 8021, 5010, 5030 to 5032, 5040, 4050, 4070, 9050) for
// window, the main client or the floating window's client, whose variants differ where the
// commands say. False when the command is none of them.
bool QuickListCommand(pm::HWND window, uint16_t command);
// XUM_CONTAINERNOTIFY of the tree (id 1105) for window: an item opened, the emphasis moved,
// a title edited in place, an item dragged over the tree and dropped. The answer for a
// drag-over; 0 otherwise, also for the context menu, which the window shows itself.
pm::MRESULT QuickListNotify(pm::HWND window, pm::MPARAM mp1, pm::MPARAM mp2);
// The states of the QuickList's items in menu (a menu bar or a popup menu): Paste while the
// copy buffer holds a link, Add current document while a page is shown.
void QuickListMenuStates(pm::HWND menu);

// Dialog 1000 on buffer (kind, title, link, dates, visits); 1 after OK with the title and
// link read back, 0 after Cancel.
int32_t QuickListItemDialog(pm::HWND owner, QuickListItem* buffer);
