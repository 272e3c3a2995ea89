// Find in document, dialog 1300: a modeless dialog that searches the page shown forward or
// backward, with wrap-around at the end.
#pragma once
#include "platform/pmtypes.h"

// Opens a new find dialog owned by owner and returns at once; it stays until Cancel. The
// search text, the direction (browserState.findForward) and the wrap flag
// (browserState.findWrap) are kept for the run, as is the match found last. Main thread.
void OpenFindDialog(pm::HWND owner);
