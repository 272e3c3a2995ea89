// The split bar: a thin grey divider between two panes of its owner that the user drags;
// the owner learns the new position from XUM_SPLITMOVED when the drag ends.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

// Posted to the owner when a drag ends: mp1 = the pointer's x (orientation 1) or y
// (orientation 0) in owner coordinates, signed: the mouse is captured, so a release left
// of or below the owner gives a negative value, one beyond it a value past its size. The
// bar does not limit it; the owner does. mp2 = 0.
constexpr uint32_t XUM_SPLITMOVED = 5197;

// The control block, allocated by the caller.
struct XuSplitBar {
  pm::HWND owner;
  int32_t reserved;
  pm::HWND split;
  int32_t orientation;   // 0 horizontal bar (dragged up and down), 1 vertical (left and right)
  int32_t visible;
  int32_t startMargin;   // from the owner's left (orientation 0) or bottom (1) edge
  int32_t endMargin;     // from the owner's right (orientation 0) or top (1) edge
};

pm::HWND XuSplitBarCreate(pm::HWND owner, int32_t orientation, XuSplitBar* bar);
// Places and shows the bar at position along the owner less the margins; its thickness
// (a sizing border), 0 without window or while hidden.
int32_t XuSplitBarPosition(XuSplitBar* bar, int32_t startMargin, int32_t endMargin,
                           int32_t position);
// As XuButtonBarShow.
int32_t XuSplitBarShow(XuSplitBar* bar, int32_t show);
void XuSplitBarDestroy(XuSplitBar* bar);
