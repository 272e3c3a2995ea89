// The notebook control (class WC_NOTEBOOK) with major tabs: pages by id, each showing a
// window of the layer, a tab text and an optional status line under the page.
#pragma once
#include "platform/pmtypes.h"

namespace pm {

// Styles: the side of the major tabs (top when none is given).
constexpr uint32_t BKS_MAJORTABRIGHT = 0x0010, BKS_MAJORTABLEFT = 0x0020,
                   BKS_MAJORTABTOP = 0x0040, BKS_MAJORTABBOTTOM = 0x0080;

// Page styles (BKM_INSERTPAGE) and what BKM_QUERYPAGECOUNT counts up to.
constexpr uint16_t BKA_STATUSTEXTON = 0x0001, BKA_MAJOR = 0x0040, BKA_MINOR = 0x0080,
                   BKA_AUTOPAGESIZE = 0x0100, BKA_END = 0x0200;
// Page order (BKM_INSERTPAGE, BKM_QUERYPAGEID).
constexpr uint16_t BKA_LAST = 0x0002, BKA_FIRST = 0x0004, BKA_NEXT = 0x0008, BKA_PREV = 0x0010,
                   BKA_TOP = 0x0020;
// BKM_DELETEPAGE.
constexpr uint16_t BKA_SINGLE = 0x0001, BKA_TAB = 0x0002, BKA_ALL = 0x0004;

struct BOOKTEXT {
  char* pString;      // receives the text, cut to textLen - 1 bytes and terminated
  uint32_t textLen;
};

// mp2 of BKN_PAGESELECTEDPENDING and BKN_PAGESELECTED. An owner that sets ulPageIdNew
// to 0 at BKN_PAGESELECTEDPENDING keeps the current page.
struct PAGESELECTNOTIFY {
  HWND hwndBook;
  uint32_t ulPageIdCur;
  uint32_t ulPageIdNew;
};

// Messages. Page ids are never 0; failures answer 0 (FALSE), or -1 for an unknown page
// where 0 is an answer.
constexpr uint32_t BKM_DELETEPAGE = 0x0354;          // mp1 = page, mp2 = BKA_SINGLE / BKA_ALL
constexpr uint32_t BKM_INSERTPAGE = 0x0355;          // mp1 = reference page, mp2 = (style,
                                                     //   order) -> new page id
constexpr uint32_t BKM_TURNTOPAGE = 0x0357;          // mp1 = page -> TRUE when it is on top
constexpr uint32_t BKM_QUERYPAGECOUNT = 0x0358;      // mp1 = first page or 0, mp2 = up to
                                                     //   BKA_MAJOR / BKA_END
constexpr uint32_t BKM_QUERYPAGEID = 0x0359;         // mp1 = page, mp2 = (order, style
                                                     //   filter or 0) -> page id, 0 none
constexpr uint32_t BKM_QUERYPAGEWINDOWHWND = 0x035B; // mp1 = page -> window
constexpr uint32_t BKM_QUERYTABTEXT = 0x035D;        // mp1 = page, mp2 = BOOKTEXT* -> bytes
constexpr uint32_t BKM_SETDIMENSIONS = 0x035E;       // tab sizes follow their texts
constexpr uint32_t BKM_SETPAGEWINDOWHWND = 0x0360;   // mp1 = page, mp2 = window, made a
                                                     //   child of the notebook and sized
                                                     //   to the page
constexpr uint32_t BKM_SETSTATUSLINETEXT = 0x0361;   // mp1 = page, mp2 = text
constexpr uint32_t BKM_SETTABTEXT = 0x0363;          // mp1 = page, mp2 = text ("~" mnemonic)
constexpr uint32_t BKM_QUERYSTATUSLINETEXT = 0x0366; // mp1 = page, mp2 = BOOKTEXT* -> bytes

// Notification codes (WM_CONTROL to the owner, mp2 = PAGESELECTNOTIFY*), sent for every
// turn by the user or by BKM_TURNTOPAGE.
constexpr uint16_t BKN_PAGESELECTED = 130;
constexpr uint16_t BKN_PAGESELECTEDPENDING = 134;

}  // namespace pm
