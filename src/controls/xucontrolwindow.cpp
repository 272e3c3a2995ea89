// The control window: its class, the entry table with the bitmaps it owns, painting an
// entry or handing the paint to the owner, cycling on its timer, clicks and the hover box.
#include "controls/xubar.h"
#include "controls/xucontrolwindow.h"

#include <cstdio>
#include <cstring>

#include "platform/queue.h"
#include "platform/window.h"

using namespace pm;

namespace {

// Each window keeps a pointer to its caller's control block, and the window procedure looks the
// block up there for each message; messages that arrive before the pointer is set get the default
// handling. XuControlWindowSetEntry and XuControlWindowReset fill the block's table, a timer tick
// moves current on and invalidates, and the paint that follows draws the entry at current. Timer
// id and period have to be set before XuControlWindowStart, which passes on whatever the block
// holds. The block must stay in place until XuControlWindowDestroy.
constexpr const char* kClass = "XuControlWindowClass";
constexpr uint32_t kClickMessages[] = {WM_BUTTON1CLICK, WM_BUTTON1DBLCLK, WM_BUTTON2CLICK,
                                       WM_BUTTON2DBLCLK, WM_BUTTON3CLICK, WM_BUTTON3DBLCLK};

// Shared by all control windows; a failed registration leaves it false, so the next create tries
// again.
bool classRegistered = false;

XuControlWindow* blockOf(HWND hwnd) {
  return reinterpret_cast<XuControlWindow*>(queryWindowPtr(hwnd, QWL_USER));
}

// Cuts text that is too long for the field, keeps the terminator, and turns a null pointer into an
// empty string.
void copyText(char* out, size_t size, const char* text) { snprintf(out, size, "%s", text ? text : ""); }

void clearEntry(XuControlWindowEntry* e) {
  // The array from new[] is uninitialised, so this also supplies the null bitmap that dropBitmap
  // relies on and the empty kind that draws nothing.
  memset(e, 0, sizeof *e);
  e->textColor = CLR_BLACK;
  e->backColor = CLR_PALEGRAY;
}

void dropBitmap(XuControlWindowEntry* e) {
  if (e->bitmap) deleteBitmap(e->bitmap);
  e->bitmap = nullptr;
}

void freeTable(XuControlWindow* cw) {
  // The test of entries matters because an owner-drawn block has an entryCount but no table.
  for (int32_t i = 0; cw->entries && i < cw->entryCount; ++i) dropBitmap(&cw->entries[i]);
  delete[] cw->entries;
  cw->entries = nullptr;
}

// Overwrites the table pointer without freeing it, so a block that already has a table must go
// through freeTable first. A count of 0 or less leaves no table.
void newTable(XuControlWindow* cw, int32_t count) {
  cw->entryCount = count;
  cw->entries = count > 0 ? new XuControlWindowEntry[count] : nullptr;
  for (int32_t i = 0; i < count; ++i) clearEntry(&cw->entries[i]);
}

// An owner that fills the table one by one leaves current past its end; nothing shows then.
const XuControlWindowEntry* entryAt(const XuControlWindow* cw, int32_t index) {
  return cw->entries && index >= 0 && index < cw->entryCount ? &cw->entries[index] : nullptr;
}

// A null entry, as entryAt gives for an index outside the table, leaves the window's pixels as
// they are.
void drawEntry(HPS hps, const XuControlWindowEntry* e, RECTL rect) {
  if (!e) return;
  switch (e->kind) {
    case XU_ENTRY_TEXT:
      drawText(hps, e->text, -1, &rect, e->textColor, e->backColor,
               DT_CENTER | DT_VCENTER | DT_ERASERECT);
      break;
    case XU_ENTRY_RESOURCE:
    case XU_ENTRY_HANDLE:
      if (e->bitmap) drawBitmapStretched(hps, e->bitmap, rect, DBM_STRETCH);
      break;
    case XU_ENTRY_COLOR: fillRect(hps, rect, e->backColor); break;
    default: break;   // empty
  }
}

MRESULT controlPaint(HWND hwnd, XuControlWindow* cw, MPARAM mp1, MPARAM mp2) {
  HPS hps = beginPaint(hwnd, nullptr);
  if (!hps) return 0;
  if (cw->type == XU_CONTROL_OWNERDRAWN) {
    cw->lastMp1 = mp1;
    cw->lastMp2 = mp2;
    // Valid only while the message is being sent; the owner must finish drawing before it returns.
    cw->paintPS = hps;
    sendMsg(cw->owner, XUM_CONTROLNOTIFY, cw->id, WM_PAINT);
    cw->paintPS = nullptr;
  } else {
    RECTL rect;
    queryWindowRect(hwnd, &rect);
    drawEntry(hps, entryAt(cw, cw->current), rect);
  }
  endPaint(hps);
  return 0;
}

MRESULT controlTimer(HWND hwnd, XuControlWindow* cw, uint32_t id) {
  if (id != cw->timerId) return 0;
  // With 3 entries current runs 0, 1, 2, 0. A value already past the end, or an empty table, also
  // leads to 0.
  cw->current = cw->current + 1 < cw->entryCount ? cw->current + 1 : 0;
  invalidateRect(hwnd, nullptr, false);
  return 0;
}

MRESULT controlMouseMove(HWND hwnd, XuControlWindow* cw, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (cw->hoverOn) {
    // The text is passed again on each move, so a change the owner makes to the block's hoverText
    // is picked up. The entries' own hover texts are not used here.
    XuHoverBoxSetText(&cw->hoverBox, cw->hoverText);
    XuHoverBoxShowFor(&cw->hoverBox, hwnd, 0, 1);
  }
  return defWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT controlClick(HWND hwnd, XuControlWindow* cw, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  // Stored before the send, so the owner can read the click's parameters from the block while it
  // handles the notification.
  cw->lastMp1 = mp1;
  cw->lastMp2 = mp2;
  sendMsg(cw->owner, XUM_CONTROLNOTIFY, cw->id, msg);
  if (!blockOf(hwnd)) return 1;   // the owner destroyed the window meanwhile
  return defWindowProc(hwnd, msg, mp1, mp2);
}

bool isClick(uint32_t msg) {
  for (uint32_t m : kClickMessages)
    if (m == msg) return true;
  return false;
}

MRESULT controlProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  XuControlWindow* cw = blockOf(hwnd);
  if (!cw) return defWindowProc(hwnd, msg, mp1, mp2);
  if (isClick(msg)) return controlClick(hwnd, cw, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT: return controlPaint(hwnd, cw, mp1, mp2);
    case WM_TIMER: return controlTimer(hwnd, cw, static_cast<uint32_t>(mp1));
    case WM_MOUSEMOVE: return controlMouseMove(hwnd, cw, msg, mp1, mp2);
    case WM_SIZE: return 0;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

void createHoverBox(XuControlWindow* cw) {
  XuHoverBoxCreate(HWND_DESKTOP, &cw->hoverBox);
  XuHoverBoxSetFont(&cw->hoverBox, "8.Helv");
  XuHoverBoxSetColors(&cw->hoverBox, CLR_BLACK, CLR_YELLOW);
  XuHoverBoxSetAlignment(&cw->hoverBox, 1);
  XuHoverBoxSetPlacement(&cw->hoverBox, 0);
}

}  // namespace

HWND XuControlWindowCreate(HWND owner, XuControlWindow* cw, int32_t type, int32_t styleValue,
                           int32_t id, int32_t childStyle, int32_t hoverOn, int32_t entryCount) {
  // Forgets whatever the block held, so a block still in use must be destroyed first or its table
  // and windows are lost.
  memset(cw, 0, sizeof *cw);
  cw->owner = owner;
  cw->styleValue = styleValue;
  cw->id = id;
  cw->entryCount = entryCount;
  cw->hoverOn = hoverOn;
  cw->visible = 1;
  cw->type = type;
  cw->childStyle = childStyle;
  if (hoverOn) createHoverBox(cw);
  if (!classRegistered)
    classRegistered = registerClass(kClass, controlProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
  // Without a table XuControlWindowSetEntry refuses every index, until XuControlWindowReset makes
  // one.
  if (type != XU_CONTROL_OWNERDRAWN) newTable(cw, entryCount);
  cw->window = createWindow(owner, kClass, "", WS_SYNCPAINT, 0, 0, 0, 0, owner, HWND_TOP, 0);
  setWindowPtr(cw->window, QWL_USER, reinterpret_cast<MPARAM>(cw));
  return cw->window;
}

// Changes the table only and does not invalidate; a new value for the entry on show appears with
// the next paint.
int32_t XuControlWindowSetEntry(XuControlWindow* cw, int32_t index, int32_t value, int32_t kind,
                                uint32_t module, uintptr_t bitmapRef, const char* text,
                                int32_t textColor, int32_t backColor, const char* hoverText) {
  if (!entryAt(cw, index)) return 0;
  XuControlWindowEntry* e = &cw->entries[index];
  e->value = value;
  e->kind = kind;
  e->module = module;
  e->bitmapRef = bitmapRef;
  e->textColor = textColor;
  e->backColor = backColor;
  copyText(e->hoverText, sizeof e->hoverText, hoverText);
  // Stays null for empty, text and colour entries, so switching an entry to one of these kinds
  // deletes its earlier bitmap below.
  HBITMAP bitmap = nullptr;
  if (kind == XU_ENTRY_TEXT) copyText(e->text, sizeof e->text, text);
  if (kind == XU_ENTRY_HANDLE) bitmap = reinterpret_cast<HBITMAP>(bitmapRef);
  if (kind == XU_ENTRY_RESOURCE) {
    HPS hps = getPS(cw->owner);
    bitmap = loadBitmap(hps, module, static_cast<uint32_t>(bitmapRef));
    releasePS(hps);
  }
  // A refilled entry gives up the bitmap it had, unless it is handed the same one again.
  if (e->bitmap != bitmap) dropBitmap(e);
  e->bitmap = bitmap;
  return 1;
}

// Leaves current alone: with current 4 and a new count of 3 nothing is drawn until the next tick
// brings it back to 0.
void XuControlWindowReset(XuControlWindow* cw, int32_t count) {
  freeTable(cw);
  newTable(cw, count);
}

void XuControlWindowSetTimerId(XuControlWindow* cw, uint32_t id) { cw->timerId = id; }

// Does not touch a running timer; the new period counts from the next XuControlWindowStart.
void XuControlWindowSetPeriod(XuControlWindow* cw, uint32_t period) { cw->period = period; }

// Does not repaint; the first tick already moves on to entry 1 if the table has more than one.
void XuControlWindowStart(XuControlWindow* cw) {
  cw->current = 0;
  startTimer(cw->window, cw->timerId, cw->period);
}

void XuControlWindowStop(XuControlWindow* cw) {
  stopTimer(cw->window, cw->timerId);
  // Set back together with the direct drawing below, so that later paints show entry 0 as well.
  cw->current = 0;
  HPS hps = getPS(cw->window);
  if (!hps) return;
  RECTL rect;
  queryWindowRect(cw->window, &rect);
  drawEntry(hps, entryAt(cw, 0), rect);
  releasePS(hps);
}

void XuControlWindowSetFont(XuControlWindow* cw, const char* font) {
  copyText(cw->font, sizeof cw->font, font);
  setPresParamFont(cw->window, cw->font);
  if (cw->child) setPresParamFont(cw->child, cw->font);
  invalidateRect(cw->window, nullptr, true);
}

// Takes y before x and height before width, the reverse of setWindowPos.
int32_t XuControlWindowPosition(XuControlWindow* cw, int32_t y, int32_t x, int32_t height,
                                int32_t width) {
  if (!cw->window || cw->visible != 1) return 0;
  setWindowPos(cw->window, HWND_TOP, x, y, width, height,
               SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
  // A window 200 wide and 40 high gives 200 * 65536 + 40 = 13107240.
  return width * 65536 + (height % 65536);
}

int32_t XuControlWindowShow(XuControlWindow* cw, int32_t show) {
  // Worked out before XuShowBar, which receives the address of visible and may change it.
  bool changes = cw->window && cw->visible != show;
  int32_t result = XuShowBar(cw->window, &cw->visible, show);
  if (changes && cw->child) showWindow(cw->child, show == 1);   // the hosted control follows
  return result;
}

void XuControlWindowDestroy(XuControlWindow* cw) {
  // Clears the table pointer too, so a paint that still arrives during destruction finds no entry.
  freeTable(cw);
  cw->entryCount = 0;
  // hoverOn must still have the value given at creation, as it alone tells whether a hover box was
  // made.
  if (cw->hoverOn) XuHoverBoxDestroy(&cw->hoverBox);
  if (cw->child) destroyWindow(cw->child);
  destroyWindow(cw->window);
  cw->child = cw->window = 0;
}
