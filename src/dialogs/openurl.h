// Open document (URL), dialog 1700: an address and where it opens, in this window, in a new
// window of this browser or in one of the other browsers configured.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

// Runs the dialog modally over owner. 1 when the address was loaded in this window, 0
// otherwise (cancelled, opened elsewhere, or the dialog could not be shown). The line
// chosen last is chosen again the next time, for the rest of the run. Main thread.
int32_t OpenUrlDialog(pm::HWND owner);
