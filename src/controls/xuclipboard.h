// Clipboard text for the library's users, read through one process-wide 1024-byte buffer.
// Main thread only.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

// 1 when the clipboard holds text, else 0 (also when it cannot be read).
int32_t XuClipboardHasText(pm::HWND window);

// The clipboard's text cut to its first 1023 bytes (back to a whole character) in the
// library's buffer, which the next call overwrites; nullptr when it holds no text.
const char* XuClipboardGetText(pm::HWND window);

// Puts a copy of text on the clipboard, replacing what was there. Returns 1, 0 when the
// clipboard could not take it.
int32_t XuClipboardPutText(pm::HWND window, const char* text);
