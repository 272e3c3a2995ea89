// The control window: a small window that cycles through a table of texts, bitmaps and
// colours on its own timer, or leaves its painting to the owner; it reports mouse clicks.
#pragma once
#include <cstdint>
#include "controls/xuhoverbox.h"
#include "platform/gpi.h"
#include "platform/pmtypes.h"

// Sent to the owner: mp1 = the block's id, mp2 = the click or double-click message of
// button 1, 2 or 3 that caused it, or WM_PAINT for an owner-drawn window (paintPS is valid).
constexpr uint32_t XUM_CONTROLNOTIFY = 5206;

constexpr int32_t XU_ENTRY_EMPTY = 0, XU_ENTRY_TEXT = 1, XU_ENTRY_RESOURCE = 2,
                  XU_ENTRY_HANDLE = 3, XU_ENTRY_COLOR = 4;
constexpr int32_t XU_CONTROL_CYCLER = 50, XU_CONTROL_OWNERDRAWN = 99;   // 32 cycles as 50

struct XuControlWindowEntry {
  int32_t value;              // stored only
  int32_t kind;               // XU_ENTRY_*
  uint32_t module;            // for XU_ENTRY_RESOURCE
  uintptr_t bitmapRef;        // resource id or bitmap handle
  pm::HBITMAP bitmap;         // drawn for kinds 2 and 3; owned by the control window
  char text[128];
  int32_t textColor;
  int32_t backColor;
  char hoverText[64];         // stored only
};

// The control block, allocated by the caller and cleared by XuControlWindowCreate.
struct XuControlWindow {
  pm::HWND owner;
  pm::HWND window;
  pm::HWND child;             // none for the types above
  int32_t styleValue;         // stored only
  int32_t id;
  int32_t visible;
  int32_t type;
  int32_t childStyle;         // stored only
  int32_t entryCount;
  int32_t current;            // the entry shown; owners filling entries one by one use it too
  char font[40];
  int32_t hoverOn;
  XuHoverBox hoverBox;
  char hoverText[64];
  uint32_t timerId;
  uint32_t period;            // milliseconds
  pm::MPARAM lastMp1, lastMp2;  // of the last click or paint reported
  pm::HPS paintPS;
  XuControlWindowEntry* entries;
};

pm::HWND XuControlWindowCreate(pm::HWND owner, XuControlWindow* cw, int32_t type,
                               int32_t styleValue, int32_t id, int32_t childStyle,
                               int32_t hoverOn, int32_t entryCount);
// 0 when index is outside the table. Kind 2 loads the bitmap now; kind 3 takes over the handle.
int32_t XuControlWindowSetEntry(XuControlWindow* cw, int32_t index, int32_t value, int32_t kind,
                                uint32_t module, uintptr_t bitmapRef, const char* text,
                                int32_t textColor, int32_t backColor, const char* hoverText);
// Deletes the entries' bitmaps and starts a fresh table of count empty entries.
void XuControlWindowReset(XuControlWindow* cw, int32_t count);
void XuControlWindowSetTimerId(XuControlWindow* cw, uint32_t id);
void XuControlWindowSetPeriod(XuControlWindow* cw, uint32_t period);
void XuControlWindowStart(XuControlWindow* cw);
// Stops cycling and draws entry 0 at once.
void XuControlWindowStop(XuControlWindow* cw);
void XuControlWindowSetFont(XuControlWindow* cw, const char* font);
// Places, shows and raises the window; width * 65536 + height, 0 without window or hidden.
int32_t XuControlWindowPosition(XuControlWindow* cw, int32_t y, int32_t x, int32_t height,
                                int32_t width);
// 0 without window; show itself when already so; else 1 when now hidden, 0 when shown.
int32_t XuControlWindowShow(XuControlWindow* cw, int32_t show);
void XuControlWindowDestroy(XuControlWindow* cw);
