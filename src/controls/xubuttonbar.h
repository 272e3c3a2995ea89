// The button bar: a strip of small bitmap buttons with gaps along the top or left edge of
// its owner, reporting clicks as XUM_BUTTONCLICKED and showing hover texts in a shared box.
#pragma once
#include <cstdint>
#include "platform/gpi.h"
#include "platform/pmtypes.h"

// Posted to the owner on a completed click: mp1 = button id, mp2 = 0.
constexpr uint32_t XUM_BUTTONCLICKED = 5196;

struct XuButtonBar;

// One entry, in display order.
struct XuButtonBarItem {
  XuButtonBar* bar;
  int32_t id;               // window id of the button; 0 for separators
  int32_t kind;             // 2 bitmap button, 7 separator
  uint16_t state;           // 0 normal, 1 latched, 2 disabled
  uint32_t module;          // where the bitmaps come from; 0 = the program
  int32_t bitmapId;
  pm::HWND button;
  pm::HBITMAP normalBitmap;
  char hoverText[32];       // shown in states 0 and 2; empty = no hover box
  int32_t downBitmapId;     // 0 = none
  pm::HBITMAP downBitmap;
  char latchedHoverText[32];
};

// The control block, allocated by the caller and kept until XuButtonBarDestroy.
struct XuButtonBar {
  pm::HWND owner;
  pm::HWND bar;
  uint16_t count;
  int32_t orientation;      // 0 vertical (left edge), 1 horizontal (top edge)
  int32_t visible;
  int32_t buttonHeight;
  int32_t buttonWidth;
  pm::HWND hotButton;       // carries the black frame; 0 for none
  XuButtonBarItem* items;
};

constexpr uint16_t XU_BUTTON_NORMAL = 0, XU_BUTTON_LATCHED = 1, XU_BUTTON_DISABLED = 2;
constexpr int32_t XU_ITEM_BUTTON = 2, XU_ITEM_SEPARATOR = 7;

// Creates the hidden bar with count empty entries (button size 0 = 28 high, 34 wide), the
// hover box that all bars share and timer 101. One bar at a time per process.
pm::HWND XuButtonBarCreate(pm::HWND owner, XuButtonBar* bar, int32_t orientation,
                           uint16_t count, int32_t buttonHeight, int32_t buttonWidth);
// Fills entry index; 0 when index >= count. Texts are cut at 31 characters.
int32_t XuButtonBarSetItem(XuButtonBar* bar, int32_t index, int32_t id, int32_t kind,
                           uint32_t module, int32_t bitmapId, int32_t downBitmapId,
                           uint16_t state, const char* hoverText, const char* latchedHoverText);
// Makes the button windows, once. extent: the top for a vertical bar (0 = the owner's height).
void XuButtonBarCreateButtons(XuButtonBar* bar, int32_t extent);
// Places and shows the bar along length (0 = the owner's width or height); its thickness,
// 0 without window or while hidden.
int32_t XuButtonBarPosition(XuButtonBar* bar, int32_t length);
// 0 without window; the flag itself when it already equals show; else 1 when now hidden.
int32_t XuButtonBarShow(XuButtonBar* bar, int32_t show);
// Several entries may share an id (a letter given twice in the order): setting a state
// sets it on all of them, and the queries read the first. These return the previous state
// of the first entry with the id, 0 when no entry has it.
int32_t XuButtonBarSetLatched(XuButtonBar* bar, int32_t id, int32_t on);
int32_t XuButtonBarEnableButton(XuButtonBar* bar, int32_t id, int32_t enable);
int32_t XuButtonBarIsLatched(XuButtonBar* bar, int32_t id);
int32_t XuButtonBarIsEnabled(XuButtonBar* bar, int32_t id);
int32_t XuButtonBarFindItem(XuButtonBar* bar, int32_t id);   // -1 when none
void XuButtonBarDestroy(XuButtonBar* bar);
