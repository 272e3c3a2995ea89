// Menus (class WC_MENU): menu bars, submenus and popup menus answering the MM_ messages,
// their loading from menu resources, and the accelerator tables of frames.
#pragma once
#include <string>
#include <vector>
#include "platform/pmtypes.h"
#include "platform/resources.h"

namespace pm {

// A menu item as MM_INSERTITEM, MM_QUERYITEM and MM_SETITEM carry it.
struct MENUITEM {
  int16_t iPosition;
  uint16_t afStyle;
  uint16_t afAttribute;
  uint16_t id;
  HWND hwndSubMenu;
  uintptr_t hItem;
};

constexpr uint16_t MIS_TEXT = 0x0001, MIS_SEPARATOR = 0x0004, MIS_SUBMENU = 0x0010;
constexpr uint16_t MIA_CHECKED = 0x2000, MIA_DISABLED = 0x4000;
constexpr int16_t MIT_END = -1, MIT_NONE = -1, MIT_ERROR = -1;
constexpr uint16_t MENU_SEPARATOR_ID = 65535;
// Menu window style: a menu bar instead of a drop-down menu.
constexpr uint32_t MS_ACTIONBAR = 0x0001;

// Messages of the menu window. "(id, deep)" is mpFrom2Short(item id, search submenus);
// the text messages always search submenus.
constexpr uint32_t MM_INSERTITEM = 0x0180;     // mp1 = MENUITEM*, mp2 = text; position or MIT_ERROR
constexpr uint32_t MM_DELETEITEM = 0x0181;     // mp1 = (id, deep); items left there, MIT_ERROR if none
constexpr uint32_t MM_QUERYITEM = 0x0182;      // mp1 = (id, deep), mp2 = MENUITEM* filled; found
constexpr uint32_t MM_SETITEM = 0x0183;        // mp1 = (0, deep), mp2 = MENUITEM*; found
constexpr uint32_t MM_QUERYITEMCOUNT = 0x0184;
constexpr uint32_t MM_REMOVEITEM = 0x0188;     // as MM_DELETEITEM, but the submenu stays
constexpr uint32_t MM_QUERYITEMTEXT = 0x018B;  // mp1 = (id, buffer size), mp2 = char*; length
constexpr uint32_t MM_QUERYITEMTEXTLENGTH = 0x018C;  // mp1 = id
constexpr uint32_t MM_SETITEMTEXT = 0x018E;    // mp1 = id, mp2 = text
constexpr uint32_t MM_ITEMPOSITIONFROMID = 0x018F;   // mp1 = (id, deep); MIT_NONE if none
constexpr uint32_t MM_ITEMIDFROMPOSITION = 0x0190;   // mp1 = position; MIT_ERROR if none
constexpr uint32_t MM_QUERYITEMATTR = 0x0191;  // mp1 = (id, deep), mp2 = mask; attr & mask
constexpr uint32_t MM_SETITEMATTR = 0x0192;    // mp1 = (id, deep), mp2 = (mask, value)
constexpr uint32_t MM_ISITEMVALID = 0x0193;    // mp1 = (id, deep); exists and can be chosen

// A drop-down menu built from resource (module, id), owned by owner, which receives its
// WM_INITMENU and WM_COMMAND messages. 0 when the resource is unknown.
HWND loadMenu(HWND owner, uint32_t module, uint32_t id);
// Shows a drop-down menu at the pointer (at (x, y) in the owner's coordinates when no
// input event is being handled); its commands go to owner. False when it could not open.
// The call returns while the menu is open; when it ends, owner gets a posted WM_MENUEND
// (mp1 = the menu's id, mp2 = the menu), before the WM_COMMAND of an item chosen. A menu
// loaded for the popup is destroyed by its owner then, as nothing else frees it.
bool popupMenu(HWND owner, HWND menu, int32_t x, int32_t y);

// Thin forms of the messages; items are searched in submenus too.
bool menuCheckItem(HWND menu, uint16_t id, bool on);
bool menuEnableItem(HWND menu, uint16_t id, bool on);
uint16_t menuQueryItemAttr(HWND menu, uint16_t id, uint16_t mask);
bool menuSetItemText(HWND menu, uint16_t id, const char* text);
std::string menuQueryItemText(HWND menu, uint16_t id);
// Inserts into this menu itself (not a submenu of it); returns the position or MIT_ERROR.
int menuInsertItem(HWND menu, int position, uint16_t id, const char* text,
                   uint16_t style = MIS_TEXT);
bool menuDeleteItem(HWND menu, uint16_t id);
HWND menuItemSubmenu(HWND menu, uint16_t id);    // 0 when the item has none

// The accelerator table of a frame, replacing the one from its resources.
bool setAccelTable(HWND frame, const std::vector<ACCEL>& entries);
std::vector<ACCEL> queryAccelTable(HWND frame);

}  // namespace pm
