// The control bar: a grey strip hosting one standard control, sized from the font, that
// forwards the hosted control's notifications to its owner as XUM_CONTROLBARNOTIFY.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

// Posted to the owner: mp1 = the hosted control's notification code, mp2 = its mp2.
constexpr uint32_t XUM_CONTROLBARNOTIFY = 5116;

// The control block, allocated by the caller and cleared by XuControlBarCreate.
struct XuControlBar {
  pm::HWND owner;
  pm::HWND bar;
  pm::HWND control;
  int32_t visible;
  int32_t controlId;       // only this window's notifications are forwarded
  int32_t controlHeight;   // 0 until XuControlBarSetMetrics
  int32_t controlWidth;    // 0 = the bar's width - 10
  int32_t extraHeight;     // below the control's visible part, for a drop-down list
};

pm::HWND XuControlBarCreate(pm::HWND owner, XuControlBar* bar, const char* controlClass,
                            uint32_t controlStyle, uint16_t controlId);
// height 0: 1.5 times the bar font's maximum baseline extent; width 0: the full width;
// dropDownLines > 0 add that many baseline extents below the control's visible part.
void XuControlBarSetMetrics(XuControlBar* bar, int32_t height, int32_t width, int32_t dropDownLines);
// Hangs the bar under y = top in the owner with width (0 = the owner's width); its height,
// 0 without window or while hidden.
int32_t XuControlBarPosition(XuControlBar* bar, int32_t top, int32_t width);
// As XuButtonBarShow.
int32_t XuControlBarShow(XuControlBar* bar, int32_t show);
void XuControlBarEnable(XuControlBar* bar, int32_t enable);
void XuControlBarDestroy(XuControlBar* bar);
