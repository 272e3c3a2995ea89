// The status bar: a grey strip along the bottom of its owner with one or two sunken fields,
// each a line of text or painted by the owner on XUM_DRAWSTATUSFIELD; and the 3-D frame.
#pragma once
#include <cstdint>
#include "platform/gpi.h"
#include "platform/pmtypes.h"

// Sent to the owner while an owner-drawn field paints: mp1 = the block's id, mp2 = field
// 1 or 2. The owner paints the field window's rectangle into paintPS of the block.
constexpr uint32_t XUM_DRAWSTATUSFIELD = 5118;

// The control block, allocated by the caller and kept alive as long as the bar.
struct XuStatusBar {
  int32_t id;              // the caller's number, passed back in XUM_DRAWSTATUSFIELD
  int32_t layout;          // 0 one field, 1 two fields
  int32_t reserved;
  pm::HWND owner;
  pm::HWND bar;
  pm::HWND field1, field2; // field 2 is made in both layouts, shown only in layout 1
  char font[40];
  int32_t kind1, kind2;    // 1 text field, other values owner-drawn
  char text1[128];         // a space and at most 126 characters of the caller's text
  char text2[128];
  int32_t textColor1, textColor2;
  int32_t alignment1, alignment2;        // 0 left, 1 centred, 2 right
  uint32_t alignFlags1, alignFlags2;     // DT_ flags, only ever added to the text style
  int32_t split;           // tenths of the width for field 1 in layout 1
  int32_t paintingField;   // 1 or 2 during XUM_DRAWSTATUSFIELD
  int32_t visible;
  pm::HWND paintWindow;
  pm::HPS paintPS;
};

// Draws a raised (sunken 0) or sunken (1) frame with inclusive corners, filling the inside
// pale grey when fill is 1.
void XuDraw3DFrame(pm::HPS hps, const pm::RECTL* rect, int32_t sunken, int32_t fill);

pm::HWND XuStatusBarCreate(pm::HWND owner, XuStatusBar* bar, int32_t layout, int32_t kind1,
                           int32_t kind2);
// Places the bar at the owner's bottom with width (0 = the owner's width); its height, the
// bar font's maximum baseline extent + 14, or 0 without window or while hidden.
int32_t XuStatusBarPosition(XuStatusBar* bar, int32_t width);
// As XuButtonBarShow: 0 without window; the flag when it already equals show; else 1 when
// now hidden, 0 when now shown.
int32_t XuStatusBarShow(XuStatusBar* bar, int32_t show);
// Also callable from a worker thread with a message queue: the field windows take the
// texts on their own thread. A text the field already shows is left alone.
void XuStatusBarSetTexts(XuStatusBar* bar, const char* text1, const char* text2);
void XuStatusBarSetTextColors(XuStatusBar* bar, int32_t color1, int32_t color2);
void XuStatusBarSetBackColors(XuStatusBar* bar, int32_t color1, int32_t color2);
void XuStatusBarSetFont(XuStatusBar* bar, const char* font);
// 0 left, 1 centred, 2 right; other values keep the field's flags. Text fields keep every
// alignment they were once given.
void XuStatusBarSetAlignment(XuStatusBar* bar, int32_t alignment1, int32_t alignment2);
// The frames follow at once, the field windows at the next resize.
void XuStatusBarSetSplit(XuStatusBar* bar, int32_t tenths);
void XuStatusBarInvalidateField(XuStatusBar* bar, int32_t field);   // 1, else field 2
void XuStatusBarDestroy(XuStatusBar* bar);
