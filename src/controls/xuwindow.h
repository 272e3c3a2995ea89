// Window and dialog helpers: frame titles, the busy state, centring, entry fields, the
// task-list entry, minimise and maximise, text by rows and columns, the drop emphasis and
// the font metrics of a window.
#pragma once
#include <cstdint>
#include "platform/gpi.h"
#include "platform/pmtypes.h"

// Sets the title bar text of the client's parent frame. Returns 1, 0 on failure.
int32_t XuSetFrameTitle(pm::HWND client, const char* text);

// flag 0: the wait pointer; otherwise the arrow again. The layer has no means to stop a
// window's updating, so window is not changed.
void XuSetBusy(pm::HWND window, int32_t flag);

// Moves the window, size unchanged, to ((screen width - width) / 2, (screen height -
// height) / 2). Returns 1, 0 on failure.
int32_t XuCenterWindow(pm::HWND window);

// The entry field item of a dialog: its text limit, and selecting its whole text
// (characters 0 to 1024). Return the field's answer (1), 0 when there is no such item.
int32_t XuSetEntryLimit(pm::HWND dialog, uint16_t id, int32_t limit);
int32_t XuSelectEntryText(pm::HWND dialog, uint16_t id);

// The task-list entry of the top-level window that holds window: present, with title (63
// characters at most) as the window's title, which is what the task bar shows; or taken
// away. Return 1, 0 on failure.
int32_t XuAddSwitchEntry(pm::HWND window, const char* title);
int32_t XuRemoveSwitchEntry(pm::HWND window);

// Maximise and show; minimise; restore and show. Return 1, 0 on failure.
int32_t XuMaximizeWindow(pm::HWND window);
int32_t XuMinimizeWindow(pm::HWND window);
int32_t XuRestoreWindow(pm::HWND window);

// Writes text into hps (a space of window) starting at x = column * character width and,
// on the baseline, y = window top - row * line height, both from the space's font.
void XuTextAt(pm::HWND window, pm::HPS hps, int32_t row, int32_t column, const char* text);

// remove 0: draws a red outline from (5, 5) to (width - 5, height - 5) in the inverting
// mix (the layer's mix inverts what lies below whatever the colour), and notes it as drawn; remove 1: when drawn, draws it again, which erases it,
// and notes it as gone. One note for all windows.
void XuDrawDropEmphasis(pm::HWND window, int32_t remove);

// The character (em) width and the line height (maximum baseline extent) of the font of
// the window's presentation space. Returns 1, 0 for an unknown window.
int32_t XuQueryFontMetrics(pm::HWND window, int32_t* charWidth, int32_t* lineHeight);
