// Buttons (class WC_BUTTON): push buttons, check boxes, radio buttons and buttons that
// their owner draws.
#pragma once
#include <cstdint>
#include "platform/gpi.h"
#include "platform/pmtypes.h"

namespace pm {

// Kind (the low 4 bits of the style) and options.
constexpr uint32_t BS_PUSHBUTTON = 0, BS_CHECKBOX = 1, BS_AUTOCHECKBOX = 2, BS_RADIOBUTTON = 3,
                   BS_AUTORADIOBUTTON = 4, BS_USERBUTTON = 7, BS_PRIMARYSTYLES = 0x000F;
constexpr uint32_t BS_HELP = 0x0100,          // reports WM_HELP instead of WM_COMMAND
                   BS_SYSCOMMAND = 0x0200,    // reports WM_SYSCOMMAND instead of WM_COMMAND
                   BS_DEFAULT = 0x0400, BS_NOPOINTERFOCUS = 0x0800;

// Messages. BM_CLICK acts as a click by the user (without the pointer flag).
constexpr uint32_t BM_CLICK = 0x0120;          // -> TRUE
constexpr uint32_t BM_QUERYHILITE = 0x0122;    // -> pressed state
constexpr uint32_t BM_SETHILITE = 0x0123;      // mp1 = state -> previous state
constexpr uint32_t BM_QUERYCHECK = 0x0124;     // -> 0 or 1
constexpr uint32_t BM_SETCHECK = 0x0125;       // mp1 = 0 or 1 -> previous state
constexpr uint32_t BM_SETDEFAULT = 0x0126;     // mp1 = on -> TRUE

// Notifications: WM_CONTROL (id, code) to the owner; mp2 is the button's handle, or the
// USERBUTTON record for BN_PAINT. A push button sends WM_COMMAND (id, (CMDSRC_PUSHBUTTON,
// pointer flag)) instead. Check boxes and radio buttons report user clicks and BM_CLICK,
// never BM_SETCHECK.
constexpr uint16_t BN_CLICKED = 1, BN_DBLCLICKED = 2, BN_PAINT = 3;

// An owner-drawn button (BS_USERBUTTON) asks its owner to draw it with BN_PAINT; the owner
// paints the whole button into hps, which is valid during the message only.
constexpr uint32_t BDS_HILITED = 0x0100,    // the mouse button is held down on it
                   BDS_DISABLED = 0x0200, BDS_DEFAULT = 0x0400;
struct USERBUTTON {
  HWND hwnd;
  HPS hps;
  uint32_t fsState;
  uint32_t fsStateOld;
};

}  // namespace pm
