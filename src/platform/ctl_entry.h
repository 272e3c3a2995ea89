// Entry fields (class WC_ENTRYFIELD): one line of text. Lengths, limits and positions
// count bytes of the UTF-8 text.
#pragma once
#include <cstdint>

namespace pm {

constexpr uint32_t ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002,
                   ES_AUTOSCROLL = 0x0004, ES_MARGIN = 0x0008,   // with a border
                   ES_READONLY = 0x0020, ES_UNREADABLE = 0x0080;  // hidden, as for passwords

// Messages. The text limit binds what the user types or pastes (32 bytes until set);
// setWindowText is never cut.
constexpr uint32_t EM_QUERYCHANGED = 0x0140;   // -> changed since the last query
constexpr uint32_t EM_QUERYSEL = 0x0141;       // -> (first, end) of the selection
constexpr uint32_t EM_SETSEL = 0x0142;         // mp1 = (first, end) -> TRUE
constexpr uint32_t EM_SETTEXTLIMIT = 0x0143;   // mp1 = bytes -> TRUE
constexpr uint32_t EM_CUT = 0x0144, EM_COPY = 0x0145, EM_CLEAR = 0x0146, EM_PASTE = 0x0147;
constexpr uint32_t EM_QUERYREADONLY = 0x014A;
constexpr uint32_t EM_SETREADONLY = 0x014B;    // mp1 = on -> previous state

// Notifications: WM_CONTROL (id, code) to the owner with mp2 = the entry field. EN_CHANGE
// reports edits by the user (typing, cutting, pasting), not setWindowText.
constexpr uint16_t EN_SETFOCUS = 0x0001, EN_KILLFOCUS = 0x0002, EN_CHANGE = 0x0004;

}  // namespace pm
