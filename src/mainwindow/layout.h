// The layout of the main window's children, the commands that show, hide and move them,
// and presentation mode. Main thread; the pointer flag is the high word of a command's mp2.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

// Places the bars, the animation square, the page and the docked QuickList in the client;
// in presentation mode the frame covers the desktop and the page the client.
void LayoutMainWindow();
// 3060: presentation mode in or out.
void PresentationMode(bool pointer);
// 4090, 4091, 4092: the QuickList docked left, right, or floating.
void PlaceQuickList(uint16_t command, bool pointer);
// 5020: the QuickList shown or hidden.
void ShowQuickList(bool pointer);
// 3010: the floating QuickList window restored and brought to the front.
void QuickListToTop();
// 4240, 4250, 4260, 4270: the button bar, status bar, URL bar, animation window.
void ToggleBar(uint16_t command, bool pointer);
// XUM_SPLITMOVED: the split bar was dropped at position (client x, any value).
void SplitMoved(int32_t position);
