// The question with three buttons: a title, a scrollable text and three buttons whose
// texts the caller gives (dialog 1600).
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

// Shows the question over owner's window, modal, centred, and waits. defaultButton 1 to 3
// is pressed by Enter; 0 gives none. The title is cut to 63 characters, the text to 511, each
// button text to 31. Returns 1, 2 or 3 for the button pressed; 3 when the dialog is closed
// otherwise (Esc, the window's close, the end of the run) or cannot be shown: the third
// button is always the one that leaves things as they are.
int32_t AskThreeWay(pm::HWND owner, int32_t defaultButton, const char* title, const char* text,
                    const char* button1, const char* button2, const char* button3);
