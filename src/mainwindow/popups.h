// The popup menus of the browser window: the page's (258), opened from the document area's
// own procedure, and the QuickList's (259). Main thread.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

// The procedure that start-up gives the document area: the hover box hides when the page
// scrolls, the help key shows help panel 1010, the context-menu request opens the page
// popup; everything else goes on to browserState.pagePreviousProc.
pm::MRESULT PageWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);

// The QuickList popup at the pointer over window (the main client or the floating QuickList
// window's client), which gets its commands.
void ShowQuickListPopup(pm::HWND window, uint16_t menuId);

// WM_MENUEND of the windows that open these popups: a popup loaded here is destroyed once it
// has closed. False for any other menu.
bool PopupMenuEnded(pm::HWND menu);
