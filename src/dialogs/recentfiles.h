// The recently opened files as items of the main window's File menu.
#pragma once
#include "platform/pmtypes.h"

// Removes items 1070 to 1075 from the frame's menu bar, then, when LatestFile1 is set,
// appends to the File submenu (1011) separator 1070 and one item 1070 + n per filled
// LatestFile n, its path as the text. Does nothing without a menu bar. Main thread only.
void BuildRecentFilesMenu(pm::HWND mainWindow);
