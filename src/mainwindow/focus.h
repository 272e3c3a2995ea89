// Where the keyboard focus goes after a page and on request. Main thread only.
#pragma once

// By the option FocusWindow, only while the focus lies in the main frame.
void SetKeyboardFocus();
// The view gets the focus, only while the focus lies in the main frame.
void FocusView();
