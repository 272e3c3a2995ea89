// What the library's bars share: the show-and-hide rule of the button bar, which the
// status bar, split bar, control bar and control window follow too.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

// Without a window: 0. When show equals *visible: that value, nothing moved. Otherwise the
// window is shown for 1 and hidden for any other value, *visible takes show, and the
// result is 1 when now hidden, 0 when now shown. A bar places itself (and has a
// thickness) only while its flag is 1: every other value is hidden.
int32_t XuShowBar(pm::HWND window, int32_t* visible, int32_t show);
