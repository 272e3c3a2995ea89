// The split bar: its class, placement along the owner, dragging with the mouse captured
// and the one drag flag of the process, the sizing pointers and the bar's two dark edges.
#include "controls/xubar.h"
#include "controls/xusplitbar.h"

#include "platform/gpi.h"
#include "platform/pointer.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"

using namespace pm;

namespace {

// Lets the user drag a divider and tells its owner where it was dropped. XuSplitBarCreate ties the
// caller's block to the window, XuSplitBarPosition lays the bar out, and splitProc turns mouse
// messages into drag start, move and end. The bar moves itself during the drag; the owner hears of
// it once, by XUM_SPLITMOVED, and is expected to lay out its panes. The drag flag and both
// pointers are shared by all bars of the process, and the block must outlive the window.
constexpr const char* kClass = "XuSplitBarClass";

bool classRegistered = false;
bool dragging = false;
HPOINTER pointerWE = nullptr, pointerNS = nullptr;

XuSplitBar* barOf(HWND hwnd) { return reinterpret_cast<XuSplitBar*>(queryWindowPtr(hwnd, QWL_USER)); }

POINTL pointerInOwner(const XuSplitBar* bar) {
  POINTL pt{0, 0};
  queryPointerPos(&pt);
  mapWindowPoints(HWND_DESKTOP, bar->owner, &pt, 1);
  return pt;
}

// Runs for WM_CREATE, before the block is attached, and so uses process-wide state alone.
MRESULT splitCreate() {
  dragging = false;
  pointerWE = querySysPointer(SPTR_SIZEWE);
  pointerNS = querySysPointer(SPTR_SIZENS);
  return 0;
}

MRESULT splitDragStart(HWND hwnd) {
  dragging = true;
  // With the mouse captured, moves and the release still arrive when the pointer runs off the thin
  // bar.
  setCapture(hwnd);
  return 1;
}

MRESULT splitMouseMove(HWND hwnd, XuSplitBar* bar) {
  if (dragging) {
    POINTL pt = pointerInOwner(bar);
    // One coordinate follows the pointer and the other stays at startMargin, so the bar cannot
    // drift sideways.
    if (bar->orientation == 0) setWindowPos(hwnd, 0, bar->startMargin, pt.y, 0, 0, SWP_MOVE);
    else setWindowPos(hwnd, 0, pt.x, bar->startMargin, 0, 0, SWP_MOVE);
  }
  setPointer(bar->orientation == 0 ? pointerNS : pointerWE);
  return 1;
}

// The layer reports the end of a drag twice (motion end and end drag); the flag makes
// the first one count.
MRESULT splitDragEnd(XuSplitBar* bar) {
  if (!dragging) return 1;
  setCapture(0);
  POINTL pt = pointerInOwner(bar);
  dragging = false;
  int32_t position = bar->orientation == 0 ? pt.y : pt.x;
  // Posted, not sent, so the owner acts on it after this handler has returned.
  postMsg(bar->owner, XUM_SPLITMOVED, position, 0);
  return 1;
}

MRESULT splitPaint(HWND hwnd, const XuSplitBar* bar) {
  HPS hps = beginPaint(hwnd, nullptr);
  if (!hps) return 0;
  RECTL r;
  queryWindowRect(hwnd, &r);
  fillRect(hps, r, CLR_PALEGRAY);
  setColor(hps, CLR_DARKGRAY);
  if (bar->orientation == 1) {
    move(hps, POINTL{r.xLeft, r.yBottom});
    // The right and top edges of the rectangle lie outside the window, hence the - 1: a bar 4 wide
    // and 100 high gets its lines at x 0 and 3, from y 0 to 99.
    line(hps, POINTL{r.xLeft, r.yTop - 1});
    move(hps, POINTL{r.xRight - 1, r.yBottom});
    line(hps, POINTL{r.xRight - 1, r.yTop - 1});
  } else {
    move(hps, POINTL{r.xLeft, r.yBottom});
    line(hps, POINTL{r.xRight - 1, r.yBottom});
    move(hps, POINTL{r.xLeft, r.yTop - 1});
    line(hps, POINTL{r.xRight - 1, r.yTop - 1});
  }
  endPaint(hps);
  return 0;
}

MRESULT splitProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  // Must come before the block test, since no block is attached yet and the message would go to
  // the default handling.
  if (msg == WM_CREATE) return splitCreate();
  XuSplitBar* bar = barOf(hwnd);
  if (!bar) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_BEGINDRAG:
    case WM_BUTTON1MOTIONSTART: return splitDragStart(hwnd);
    case WM_MOUSEMOVE: return splitMouseMove(hwnd, bar);
    case WM_ENDDRAG:
    case WM_BUTTON1MOTIONEND: return splitDragEnd(bar);
    case WM_PAINT: return splitPaint(hwnd, bar);
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

HWND XuSplitBarCreate(HWND owner, int32_t orientation, XuSplitBar* bar) {
  if (!classRegistered)
    classRegistered = registerClass(kClass, splitProc, CS_SAVEBITS | CS_SYNCPAINT | CS_SIZEREDRAW, 4);
  bar->orientation = orientation;
  bar->owner = owner;
  bar->visible = 1;
  // Created with no size; XuSplitBarPosition gives it one and shows it.
  bar->split = createWindow(owner, kClass, "", 0, 0, 0, 0, 0, owner, HWND_TOP, 0);
  setWindowPtr(bar->split, QWL_USER, reinterpret_cast<MPARAM>(bar));
  return bar->split;
}

// Returns the thickness so that the owner can leave that much room between its panes.
int32_t XuSplitBarPosition(XuSplitBar* bar, int32_t startMargin, int32_t endMargin, int32_t position) {
  if (!bar->split || bar->visible != 1) return 0;
  bar->startMargin = startMargin;
  bar->endMargin = endMargin;
  RECTL owner;
  queryWindowRect(bar->owner, &owner);
  uint32_t fl = SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER;
  if (bar->orientation == 0) {
    int32_t thickness = querySysValue(SV_CYSIZEBORDER);
    // In an owner 640 wide, margins 10 and 20 put the bar at x 10 with a length of 640 - 20 - 10 =
    // 610.
    setWindowPos(bar->split, HWND_TOP, owner.xLeft + startMargin, position,
                 owner.xRight - endMargin - startMargin, thickness, fl);
    return thickness;
  }
  int32_t thickness = querySysValue(SV_CXSIZEBORDER);
  setWindowPos(bar->split, HWND_TOP, position, owner.yBottom + startMargin, thickness,
               owner.yTop - endMargin - startMargin, fl);
  return thickness;
}

int32_t XuSplitBarShow(XuSplitBar* bar, int32_t show) { return XuShowBar(bar->split, &bar->visible, show); }

void XuSplitBarDestroy(XuSplitBar* bar) {
  destroyWindow(bar->split);
  // The cleared handle makes a later XuSplitBarPosition return 0 instead of using a destroyed
  // window.
  bar->split = 0;
}
