// The control bar: its class, the metrics from the font, placement with the hanging
// drop-down part, the strip's edges and the forwarding of the hosted control's reports.
#include "controls/xubar.h"
#include "controls/xucontrolbar.h"

#include <cstring>

#include "platform/gpi.h"
#include "platform/queue.h"
#include "platform/window.h"

using namespace pm;

namespace {

// Hosts one control of any window class in a strip along the owner's width and passes that
// control's notifications on. XuControlBarCreate makes both windows, XuControlBarSetMetrics fixes
// the sizes, and XuControlBarPosition uses them to lay out strip and control, so they are called
// in that order. The caller's XuControlBar block links them and is reached from the window
// procedure through the bar's window pointer, so it must outlive the window.
constexpr const char* kClass = "XuControlBarClass";

bool classRegistered = false;

XuControlBar* barOf(HWND hwnd) { return reinterpret_cast<XuControlBar*>(queryWindowPtr(hwnd, QWL_USER)); }

MRESULT controlBarPaint(HWND hwnd) {
  HPS hps = beginPaint(hwnd, nullptr);
  if (!hps) return 0;
  RECTL r;
  queryWindowRect(hwnd, &r);
  fillRect(hps, r, CLR_PALEGRAY);
  setColor(hps, CLR_WHITE);
  move(hps, POINTL{r.xLeft, r.yBottom});
  line(hps, POINTL{r.xLeft, r.yTop});
  setColor(hps, CLR_DARKGRAY);
  // Starts one pixel in, so that the corner keeps the white of the left edge.
  move(hps, POINTL{r.xLeft + 1, r.yBottom});
  line(hps, POINTL{r.xRight, r.yBottom});
  move(hps, POINTL{r.xRight - 1, r.yBottom});
  line(hps, POINTL{r.xRight - 1, r.yTop - 1});
  endPaint(hps);
  return 0;
}

// Reports of other children are swallowed: the owner hears only of the hosted control.
MRESULT controlBarControl(const XuControlBar* bar, MPARAM mp1, MPARAM mp2) {
  // The owner gets the bare notification code as mp1, without the control's id.
  if (short1FromMp(mp1) == static_cast<uint16_t>(bar->controlId))
    postMsg(bar->owner, XUM_CONTROLBARNOTIFY, short2FromMp(mp1), mp2);
  return 0;
}

MRESULT controlBarProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  XuControlBar* bar = barOf(hwnd);
  // Null while createWindow is still running, before the block is attached.
  if (!bar) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT: return controlBarPaint(hwnd);
    case WM_CONTROL: return controlBarControl(bar, mp1, mp2);
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

HWND XuControlBarCreate(HWND owner, XuControlBar* bar, const char* controlClass,
                        uint32_t controlStyle, uint16_t controlId) {
  if (!classRegistered)
    classRegistered = registerClass(kClass, controlBarProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
  memset(bar, 0, sizeof *bar);
  bar->owner = owner;
  // Counts as shown from the start, since XuControlBarPosition does nothing unless this is 1; the
  // window itself has no size until then.
  bar->visible = 1;
  bar->bar = createWindow(owner, kClass, "", 0, 0, 0, 0, 0, owner, HWND_TOP, 0);
  // Must precede the control's creation, or its first reports would find no block.
  setWindowPtr(bar->bar, QWL_USER, reinterpret_cast<MPARAM>(bar));
  bar->controlId = controlId;
  bar->control = createWindow(bar->bar, controlClass, "", controlStyle, 0, 0, 0, 0, bar->bar,
                              HWND_TOP, controlId);
  return bar->bar;
}

void XuControlBarSetMetrics(XuControlBar* bar, int32_t height, int32_t width, int32_t dropDownLines) {
  bar->controlHeight = height;
  bar->controlWidth = width;
  bar->extraHeight = dropDownLines;
  FontMetrics fm{};
  HPS hps = getPS(bar->bar);
  queryFontMetrics(hps, &fm);
  releasePS(hps);
  // One and a half text lines: a line of 16 gives 24. The font is the bar's own, so the window
  // must exist.
  if (height == 0) bar->controlHeight = fm.maxBaselineExt * 15 / 10;
  // Turns lines into pixels: 5 lines of 16 give 80. Zero or less is kept, and XuControlBarPosition
  // treats it as no drop-down part.
  if (dropDownLines > 0) bar->extraHeight = dropDownLines * fm.maxBaselineExt;
}

int32_t XuControlBarPosition(XuControlBar* bar, int32_t top, int32_t width) {
  if (!bar->bar || bar->visible != 1) return 0;
  RECTL owner;
  queryWindowRect(bar->owner, &owner);
  // Five pixels above and below the control. Coordinates grow upwards and top is the upper edge:
  // height 24 and top 400 give a bar 34 high at y 366.
  int32_t barHeight = bar->controlHeight + 10;
  int32_t barWidth = width ? width : owner.xRight - owner.xLeft;
  setWindowPos(bar->bar, HWND_TOP, owner.xLeft, top - barHeight, barWidth, barHeight,
               SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  int32_t controlWidth = bar->controlWidth ? bar->controlWidth : barWidth - 10;
  int32_t extra = bar->extraHeight > 0 ? bar->extraHeight : 0;
  // The drop-down part hangs below the bar while the visible part stays in place: with 80 extra
  // the control starts at y -75 and is 104 high, so its top is at 29, five below the bar's 34.
  setWindowPos(bar->control, HWND_BOTTOM, owner.xLeft + 5, 5 - extra, controlWidth,
               bar->controlHeight + extra, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  return barHeight;
}

int32_t XuControlBarShow(XuControlBar* bar, int32_t show) { return XuShowBar(bar->bar, &bar->visible, show); }

// Affects the hosted control alone; the strip stays enabled.
void XuControlBarEnable(XuControlBar* bar, int32_t enable) { enableWindow(bar->control, enable != 0); }

void XuControlBarDestroy(XuControlBar* bar) {
  // Destroying the bar takes its child control along, so both handles are cleared;
  // XuControlBarPosition then returns 0.
  destroyWindow(bar->bar);
  bar->bar = bar->control = 0;
}
