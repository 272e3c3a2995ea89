// The hover box: its class, text measurement, the two placements and the 200 ms timer
// that hides it once the pointer has left its target; and the library's pointer test.
#include "controls/xuhoverbox.h"

#include <cstdio>
#include <cstring>

#include "platform/gpi.h"
#include "platform/pointer.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"

using namespace pm;

namespace {

// Keeps a one-line text window near a target and takes it away once the pointer leaves.
// XuHoverBoxSetText stores and measures the text, XuHoverBoxShowFor decides on each request
// whether to hide or to place the frame, and a timer on the client brings hoverTimer the ticks
// that hide it. The caller's XuHoverBox is the shared state: the client's window pointer leads
// hoverProc to it, so the block must stay at its address until XuHoverBoxDestroy. XuHoverBoxCreate
// comes first because it clears the block.
constexpr const char* kClass = "XuHoverBoxClass";
constexpr uint32_t kTimerId = 100;
constexpr uint32_t kTimerMs = 200;
constexpr uint32_t kAlignFlags[] = {DT_LEFT, DT_CENTER, DT_RIGHT};

bool classRegistered = false;

// The text with a blank on each side, as it is measured and drawn.
void displayForm(const XuHoverBox* box, char* out, size_t size) {
  snprintf(out, size, " %s ", box->text);
}

// Fails when id names another window than hwnd; id 0 matches any window.
bool pointerTest(HWND hwnd, int32_t id) {
  if (id != 0 && id != queryWindowId(hwnd)) return false;
  return XuPointerInWindow(hwnd) == 1;
}

void hide(XuHoverBox* box) {
  box->showing = 0;
  showWindow(box->frame, false);
}

void repaint(XuHoverBox* box) { invalidateRect(box->frame, nullptr, true); }

void placeUnderTarget(XuHoverBox* box) {
  SWP swp;
  if (!queryWindowPos(box->target, &swp)) return;
  POINTL corner{0, 0};
  mapWindowPoints(box->target, box->owner, &corner, 1);
  // y grows upward: a target 30 high whose lower-left corner maps to (50, 100) puts the box's
  // lower-left corner at (50, 70).
  setWindowPos(box->frame, HWND_TOP, corner.x, corner.y - swp.cy, box->width, box->height,
               SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
}

void placeBesidePointer(XuHoverBox* box) {
  POINTL pt;
  if (!queryPointerPos(&pt)) return;
  mapWindowPoints(HWND_DESKTOP, box->owner, &pt, 1);
  // With the pointer at (200, 300), a 32 by 32 pointer size and an 80 by 26 box, x is 200 + 32 -
  // 40 = 192 and y is 300 - 26 - 16 = 258.
  int32_t x = pt.x + querySysValue(SV_CXPOINTER) - box->width / 2;
  int32_t y = pt.y - box->height - querySysValue(SV_CYPOINTER) / 2;
  setWindowPos(box->frame, HWND_TOP, x, y, box->width, box->height,
               SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
}

MRESULT hoverPaint(HWND hwnd, XuHoverBox* box) {
  HPS hps = beginPaint(hwnd, nullptr);
  if (!hps) return 0;
  RECTL rect;
  queryWindowRect(hwnd, &rect);
  // Room for 127 characters, the two blanks and the terminating zero, 130 in all.
  char shown[132];
  displayForm(box, shown, sizeof shown);
  drawText(hps, shown, -1, &rect, box->textColor, box->backColor,
           DT_VCENTER | DT_ERASERECT | box->alignFlags);
  endPaint(hps);
  return 0;
}

MRESULT hoverTimer(XuHoverBox* box, uint32_t id) {
  // hide() leaves the timer running, so the showing test makes ticks for a hidden box do nothing.
  if (id == kTimerId && box->showing && !pointerTest(box->target, box->targetId)) hide(box);
  return 0;
}

MRESULT hoverProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  auto* box = reinterpret_cast<XuHoverBox*>(queryWindowPtr(hwnd, QWL_USER));
  // Messages sent while the window is being created arrive before XuHoverBoxCreate has stored the
  // block.
  if (!box) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT: return hoverPaint(hwnd, box);
    case WM_TIMER: return hoverTimer(box, static_cast<uint32_t>(mp1));
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

int32_t XuPointerInWindow(HWND hwnd) {
  POINTL pt;
  RECTL rect;
  // A failed query counts as outside, which makes the timer hide the box.
  if (!queryPointerPos(&pt) || !mapWindowPoints(HWND_DESKTOP, hwnd, &pt, 1) ||
      !queryWindowRect(hwnd, &rect))
    return 0;
  return pt.x >= rect.xLeft && pt.x < rect.xRight && pt.y >= rect.yBottom && pt.y < rect.yTop;
}

HWND XuHoverBoxCreate(HWND owner, XuHoverBox* box) {
  if (!classRegistered)
    classRegistered = registerClass(kClass, hoverProc, CS_SAVEBITS | CS_SYNCPAINT | CS_SIZEREDRAW, 4);
  memset(box, 0, sizeof *box);
  box->owner = owner;
  uint32_t flags = FCF_BORDER | FCF_NOBYTEALIGN;
  box->frame = createStdWindow(owner, WS_SAVEBITS | WS_SYNCPAINT, &flags, kClass, "", 0, 0, 0,
                               &box->client);
  setWindowPtr(box->client, QWL_USER, reinterpret_cast<MPARAM>(box));
  // Must follow the memset, whose 0 would mean placement under the target.
  box->placement = 1;
  box->timer = startTimer(box->client, kTimerId, kTimerMs);
  return box->frame;
}

void XuHoverBoxDestroy(XuHoverBox* box) {
  box->showing = 0;
  stopTimer(box->client, box->timer);
  destroyWindow(box->frame);
}

int32_t XuHoverBoxSetText(XuHoverBox* box, const char* text) {
  char cut[sizeof box->text];
  // Cut before comparing, so that an overlong text given twice is recognised as unchanged.
  snprintf(cut, sizeof cut, "%s", text ? text : "");
  if (strcmp(cut, box->text) == 0) return 0;
  memcpy(box->text, cut, sizeof cut);
  char shown[132];
  displayForm(box, shown, sizeof shown);
  RECTL extent{0, 0, 100, 100};
  HPS hps = getPS(box->client);
  drawText(hps, shown, -1, &extent, CLR_DEFAULT, CLR_DEFAULT, DT_LEFT | DT_TOP | DT_QUERYEXTENT);
  releasePS(hps);
  // The extent gets 10 more each way: a text 60 by 14 makes a box 70 by 24.
  box->width = extent.xRight - extent.xLeft + 10;
  box->height = extent.yTop - extent.yBottom + 10;
  repaint(box);
  return 1;
}

void XuHoverBoxShowFor(XuHoverBox* box, HWND target, int32_t id, int32_t show) {
  if (show == 0) {
    hide(box);
    return;
  }
  box->target = target;
  // Tests against the id of the previous request: with 11 stored, a request for window 12 fails,
  // hides the box and stores 12, and the next one passes. The 0 left by XuHoverBoxCreate lets a
  // first request pass at once if the pointer is inside.
  if (!pointerTest(target, box->targetId)) {
    hide(box);
    box->targetId = id;
    return;
  }
  if (box->placement == 0) {
    // Under a target the box stays put, while beside the pointer it is placed anew on each
    // request.
    if (box->showing) return;
    placeUnderTarget(box);
  } else {
    placeBesidePointer(box);
  }
  box->timer = startTimer(box->client, kTimerId, kTimerMs);
  box->showing = 1;
  box->targetId = id;
}

// Set the font before the text, because the box is measured in XuHoverBoxSetText.
void XuHoverBoxSetFont(XuHoverBox* box, const char* font) {
  snprintf(box->font, sizeof box->font, "%s", font ? font : "");
  setPresParamFont(box->client, box->font);
  repaint(box);
}

void XuHoverBoxSetColors(XuHoverBox* box, int32_t textColor, int32_t backColor) {
  box->textColor = textColor;
  box->backColor = backColor;
  repaint(box);
}

void XuHoverBoxSetAlignment(XuHoverBox* box, int32_t alignment) {
  box->alignment = alignment;
  if (alignment >= 0 && alignment <= 2) box->alignFlags = kAlignFlags[alignment];
  repaint(box);
}

void XuHoverBoxSetPlacement(XuHoverBox* box, int32_t placement) {
  if (placement == 0 || placement == 1) box->placement = placement;
}
