// The message box: a text with an icon and OK or Yes and No, modal for the application.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

namespace pm {

// Buttons (low 4 bits), icon (next 4 bits) and default button of the style.
constexpr uint32_t MB_OK = 0x0000, MB_YESNO = 0x0004;
constexpr uint32_t MB_QUERY = 0x0010, MB_WARNING = 0x0020, MB_INFORMATION = 0x0030,
                   MB_ERROR = 0x0040;
constexpr uint32_t MB_DEFBUTTON1 = 0x0000, MB_DEFBUTTON2 = 0x0100;
constexpr uint32_t MB_APPLMODAL = 0x0000, MB_MOVEABLE = 0x4000;   // every box is both

constexpr uint32_t MBID_OK = 1, MBID_YES = 6, MBID_NO = 7, MBID_ERROR = 0xFFFF;

// Shows the box over owner's window (0 or HWND_DESKTOP: over none) and waits for the
// answer while messages keep being dispatched. Closing the window answers with the last
// button (OK or No). MBID_ERROR for an unknown button set or when a WM_QUIT (posted again)
// ended the wait. The parent only names the desktop; help ids are not offered.
uint32_t messageBox(HWND parent, HWND owner, const char* text, const char* title,
                    uint16_t helpId, uint32_t style);

}  // namespace pm
