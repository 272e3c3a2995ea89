// The value set control (class WC_VALUESET): a grid of colour cells, one of them
// selected. Rows and columns count from 1, row 1 at the top.
#pragma once
#include "platform/pmtypes.h"

namespace pm {

// Styles; the item kind bits give every item its kind at creation.
constexpr uint32_t VS_BITMAP = 0x0001, VS_ICON = 0x0002, VS_TEXT = 0x0004, VS_RGB = 0x0008,
                   VS_COLORINDEX = 0x0010, VS_BORDER = 0x0020, VS_ITEMBORDER = 0x0040;

// Item attributes; only colour items (RGB 0xRRGGBB or colour index) are drawn.
constexpr uint16_t VIA_BITMAP = 0x0001, VIA_ICON = 0x0002, VIA_TEXT = 0x0004, VIA_RGB = 0x0008,
                   VIA_COLORINDEX = 0x0010, VIA_DISABLED = 0x0040;

// Creation data.
struct VSCDATA {
  uint32_t cbSize;
  uint16_t usRowCount;
  uint16_t usColumnCount;
};

// Messages; mp1 = (row, column) unless said otherwise.
constexpr uint32_t VM_QUERYITEM = 0x0375;          // -> the item's value
constexpr uint32_t VM_QUERYITEMATTR = 0x0376;      // -> VIA_ attributes
constexpr uint32_t VM_QUERYSELECTEDITEM = 0x0378;  // -> (row, column)
constexpr uint32_t VM_SELECTITEM = 0x0379;         // -> TRUE; a disabled item is refused
constexpr uint32_t VM_SETITEM = 0x037A;            // mp2 = value -> TRUE
constexpr uint32_t VM_SETITEMATTR = 0x037B;        // mp2 = (VIA_ bits, on) -> TRUE; a kind
                                                   //   switched on replaces the old kind

// Notification codes (WM_CONTROL to the owner, mp2 = (row, column)). VN_SELECT follows
// every change of the selection, by the user or by VM_SELECTITEM; VN_ENTER a double click
// or Enter. The focus codes carry the value set.
constexpr uint16_t VN_SELECT = 120, VN_ENTER = 121, VN_SETFOCUS = 127, VN_KILLFOCUS = 128;

}  // namespace pm
