// Multi-line entry fields (class WC_MLE). Positions and lengths count bytes of the UTF-8
// text with one byte per line break; the transfer format decides how line breaks look in
// the import and export buffer.
#pragma once
#include <cstdint>

namespace pm {

constexpr uint32_t MLS_WORDWRAP = 0x0001, MLS_BORDER = 0x0002, MLS_VSCROLL = 0x0004,
                   MLS_HSCROLL = 0x0008, MLS_READONLY = 0x0010;

// Transfer formats: line breaks as CR LF (the default), as LF, or as CR LF where a CR CR LF
// read in marks a break of the word wrap that is dropped.
constexpr int MLFIE_CFTEXT = 0, MLFIE_NOTRANS = 1, MLFIE_WINFMT = 2;

// MLM_QUERYSEL: which end of the selection.
constexpr int MLFQS_MINMAXSEL = 0, MLFQS_MINSEL = 1, MLFQS_MAXSEL = 2, MLFQS_ANCHORSEL = 3,
              MLFQS_CURSORSEL = 4;

constexpr uint32_t MLM_SETTEXTLIMIT = 0x01B0;   // mp1 = bytes the user may bring to (-1 = none) -> TRUE
constexpr uint32_t MLM_SETWRAP = 0x01B4;        // mp1 = on -> TRUE
constexpr uint32_t MLM_QUERYWRAP = 0x01B5;
constexpr uint32_t MLM_SETREADONLY = 0x01B8;    // mp1 = on -> previous state
constexpr uint32_t MLM_QUERYREADONLY = 0x01B9;
constexpr uint32_t MLM_QUERYCHANGED = 0x01BA;   // -> changed since MLM_SETCHANGED (any change)
constexpr uint32_t MLM_SETCHANGED = 0x01BB;     // mp1 = flag -> previous flag
constexpr uint32_t MLM_QUERYLINECOUNT = 0x01BC;
constexpr uint32_t MLM_QUERYTEXTLENGTH = 0x01C0;
constexpr uint32_t MLM_FORMAT = 0x01C1;         // mp1 = MLFIE_ -> TRUE
constexpr uint32_t MLM_SETIMPORTEXPORT = 0x01C2;// mp1 = buffer, mp2 = size -> TRUE
constexpr uint32_t MLM_IMPORT = 0x01C3;         // mp1 = int32_t* point (advanced), mp2 = bytes -> bytes taken
constexpr uint32_t MLM_EXPORT = 0x01C4;         // mp1 = int32_t* start (advanced), mp2 = int32_t* bytes wanted (decremented) -> bytes copied
constexpr uint32_t MLM_DELETE = 0x01C6;         // mp1 = start, mp2 = bytes -> bytes deleted
constexpr uint32_t MLM_QUERYFORMATTEXTLENGTH = 0x01C8; // mp1 = start, mp2 = bytes (-1 = to the end) -> bytes in the format
constexpr uint32_t MLM_INSERT = 0x01C9;         // mp1 = text, replacing the selection -> bytes inserted
constexpr uint32_t MLM_SETSEL = 0x01CA;         // mp1 = anchor, mp2 = cursor -> TRUE
constexpr uint32_t MLM_QUERYSEL = 0x01CB;       // mp1 = MLFQS_ -> position, or (min, max)

// Notifications: WM_CONTROL (id, code) to the owner with mp2 = the field. MLN_CHANGE
// reports edits by the user, not setWindowText, imports or the other messages.
constexpr uint16_t MLN_CHANGE = 7, MLN_SETFOCUS = 8, MLN_KILLFOCUS = 9;

}  // namespace pm
