// List boxes (class WC_LISTBOX): a list of text items, each with a handle of the program.
// Combo boxes answer the same LM_ messages for their list. Lengths count bytes of UTF-8.
#pragma once
#include <cstdint>

namespace pm {

constexpr uint32_t LS_MULTIPLESEL = 0x0001;

// Item indexes with a meaning of their own.
constexpr int LIT_ERROR = -3, LIT_MEMERROR = -2, LIT_NONE = -1, LIT_FIRST = -1, LIT_END = -1,
              LIT_SORTASCENDING = -2, LIT_SORTDESCENDING = -3;

// Messages; item indexes travel as signed 16-bit values.
constexpr uint32_t LM_QUERYITEMCOUNT = 0x0160;
constexpr uint32_t LM_INSERTITEM = 0x0161;        // mp1 = index or LIT_END / LIT_SORT*, mp2 = text -> index, LIT_ERROR
constexpr uint32_t LM_DELETEITEM = 0x0163;        // mp1 = index -> items left
constexpr uint32_t LM_SELECTITEM = 0x0164;        // mp1 = index or LIT_NONE, mp2 = select -> TRUE
constexpr uint32_t LM_QUERYSELECTION = 0x0165;    // mp1 = LIT_FIRST or the previous one -> index, LIT_NONE
constexpr uint32_t LM_SETITEMTEXT = 0x0166;       // mp1 = index, mp2 = text -> TRUE
constexpr uint32_t LM_QUERYITEMTEXTLENGTH = 0x0167; // mp1 = index -> bytes, LIT_ERROR
constexpr uint32_t LM_QUERYITEMTEXT = 0x0168;     // mp1 = (index, buffer size), mp2 = buffer -> bytes copied
constexpr uint32_t LM_SETITEMHANDLE = 0x0169;     // mp1 = index, mp2 = handle -> TRUE
constexpr uint32_t LM_QUERYITEMHANDLE = 0x016A;   // mp1 = index -> handle
constexpr uint32_t LM_SEARCHSTRING = 0x016B;      // mp1 = (LSS_ flags, start or LIT_FIRST), mp2 = text -> index, LIT_NONE
constexpr uint32_t LM_DELETEALL = 0x016E;         // -> TRUE

// LM_SEARCHSTRING: the whole text must match unless a part is enough.
constexpr uint16_t LSS_SUBSTRING = 0x0001, LSS_PREFIX = 0x0002, LSS_CASESENSITIVE = 0x0004;

// Notifications: WM_CONTROL (id, code) to the owner with mp2 = the list box. LN_SELECT
// follows every change of the selection by the user or by LM_SELECTITEM, not the changes
// that deleting items brings; LN_ENTER follows a double click or Enter on an item.
constexpr uint16_t LN_SELECT = 1, LN_SETFOCUS = 2, LN_KILLFOCUS = 3, LN_ENTER = 5;

}  // namespace pm
