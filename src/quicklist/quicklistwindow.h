// The client of the floating QuickList window (class "Korvid QuickList"): its status line
// along the bottom and the tree above it while the QuickList floats.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

constexpr const char* QUICKLIST_WINDOW_CLASS = "Korvid QuickList";

pm::MRESULT QuickListWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
