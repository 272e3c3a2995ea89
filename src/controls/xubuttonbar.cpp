// The button bar: its class and raised edge, the owner-drawn buttons with their painting
// table and hover frame, clicks released inside, the hot button and its timer, the states.
#include "controls/xubar.h"
#include "controls/xubuttonbar.h"

#include <cstdio>
#include <cstring>

#include "controls/xuhoverbox.h"
#include "platform/ctl_button.h"
#include "platform/queue.h"
#include "platform/window.h"

using namespace pm;

namespace {

// Runs a bar of owner-drawn buttons whose whole state lives in the caller's XuButtonBar, which the
// bar's window words point to. Creation comes first, then the entries are filled, then their
// windows are made, and positioning sizes and shows the bar. The buttons report to the bar, which
// paints them from their entries and posts accepted clicks to the owner. Pointer movements pass
// through a subclass procedure that marks one button hot, and a timer clears that mark after the
// pointer has left. State changes only alter entries and ask for a repaint.
constexpr const char* kClass = "XuButtonBarClass";
constexpr uint32_t kTimerId = 101;
constexpr uint32_t kTimerMs = 200;
constexpr int32_t kMargin = 5;

// One class, one procedure that all push buttons had and one hover box for all bars: the
// process supports one bar at a time.
bool classRegistered = false;
WndProc buttonProc = nullptr;
XuHoverBox hoverBox;

enum class Look { Normal, Latched, Halftone };

// Null until XuButtonBarCreate has stored the pointer, so callers must expect that for messages
// sent during window creation.
XuButtonBar* barOf(HWND hwnd) { return reinterpret_cast<XuButtonBar*>(queryWindowPtr(hwnd, QWL_USER)); }

// Returns the first match in bar order, separators included.
XuButtonBarItem* itemById(XuButtonBar* bar, int32_t id) {
  for (int i = 0; i < bar->count; ++i)
    if (bar->items[i].id == id) return &bar->items[i];
  return nullptr;
}

// The button windows carry no words of their own; their bar's block knows them.
XuButtonBarItem* itemOfButton(HWND button) {
  XuButtonBar* bar = barOf(queryWindow(button, QW_PARENT));
  if (!bar) return nullptr;
  for (int i = 0; i < bar->count; ++i)
    if (bar->items[i].button == button) return &bar->items[i];
  return nullptr;
}

// Keeps at most 31 characters and the closing zero; null becomes an empty text.
void copyText(char (&field)[32], const char* text) { snprintf(field, sizeof field, "%s", text ? text : ""); }

// A letter may stand twice in the bar's order, so one id can have several entries, each
// with a window of its own; a state set by id goes to all of them. The previous state is
// the first entry's.
int32_t setStateOfId(XuButtonBar* bar, int32_t id, uint16_t state) {
  XuButtonBarItem* first = itemById(bar, id);
  // An unknown id gives 0, which a caller cannot tell from a previous state of 0.
  if (!first) return 0;
  uint16_t previous = first->state;
  for (int i = 0; i < bar->count; ++i) {
    XuButtonBarItem& item = bar->items[i];
    if (item.id != id) continue;
    item.state = state;
    // Entries without a window, such as separators, take the state but have nothing to repaint.
    if (item.button) invalidateRect(item.button, nullptr, false);
  }
  return previous;
}

// Rows: window disabled, pressed, not pressed; columns: the entry's state.
Look lookOf(uint32_t pressState, uint16_t state) {
  static constexpr Look kPressed[] = {Look::Latched, Look::Normal, Look::Halftone};
  static constexpr Look kReleased[] = {Look::Normal, Look::Latched, Look::Halftone};
  // The range check must come before the lookup, since each table has only three places. Pressing
  // previews the opposite look: a latched entry, state 1, gives kPressed[1], Normal, while held
  // and kReleased[1], Latched, once let go.
  if (pressState & BDS_DISABLED || state > XU_BUTTON_DISABLED) return Look::Halftone;
  return (pressState & BDS_HILITED) ? kPressed[state] : kReleased[state];
}

void drawHoverFrame(HPS hps, const XuButtonBar* bar) {
  // The corners are the last pixels inside the button: a width of 34 and a height of 28 give r =
  // 33 and t = 27.
  int32_t r = bar->buttonWidth - 1, t = bar->buttonHeight - 1;
  setColor(hps, CLR_BLACK);
  move(hps, POINTL{0, 0});
  line(hps, POINTL{r, 0});
  line(hps, POINTL{r, t});
  line(hps, POINTL{0, t});
  line(hps, POINTL{0, 0});
}

MRESULT paintButton(XuButtonBar* bar, const USERBUTTON* ub) {
  XuButtonBarItem* item = itemOfButton(ub->hwnd);
  if (!item) return 0;
  Look look = lookOf(ub->fsState, item->state);
  HBITMAP image = item->normalBitmap;
  uint32_t mode = DBM_NORMAL;
  if (look == Look::Halftone) {
    mode = DBM_HALFTONE;
  } else if (look == Look::Latched) {
    // An entry without a bitmap of its own for the latched look shows its normal one inverted.
    if (item->downBitmap) image = item->downBitmap;
    else mode = DBM_INVERT;
  }
  // Halftone and the frame draw over part of the button only; what an earlier look left
  // there must not show through.
  fillRect(ub->hps, RECTL{0, 0, bar->buttonWidth, bar->buttonHeight}, CLR_PALEGRAY);
  setColor(ub->hps, CLR_NEUTRAL);
  setBackColor(ub->hps, CLR_BACKGROUND);
  if (image) drawBitmap(ub->hps, image, POINTL{0, 0}, mode);
  // The pointer is asked again because hotButton may be out of date until the next timer tick; a
  // repaint in between already leaves the frame out.
  if (look != Look::Halftone && bar->hotButton == ub->hwnd && XuPointerInWindow(ub->hwnd))
    drawHoverFrame(ub->hps, bar);
  return 1;
}

MRESULT paintBar(HWND hwnd) {
  HPS hps = beginPaint(hwnd, nullptr);
  if (!hps) return 0;
  RECTL r;
  queryWindowRect(hwnd, &r);
  fillRect(hps, r, CLR_PALEGRAY);
  // White on the left and top, dark gray on the bottom and right, make the bar look raised. The
  // origin is at the bottom left and the top and right bounds lie outside the window, hence the -
  // 1 on those two sides.
  setColor(hps, CLR_WHITE);
  move(hps, POINTL{1, r.yBottom});
  line(hps, POINTL{1, r.yTop});
  move(hps, POINTL{r.xLeft, r.yTop - 1});
  line(hps, POINTL{r.xRight, r.yTop - 1});
  setColor(hps, CLR_DARKGRAY);
  move(hps, POINTL{r.xLeft, 0});
  line(hps, POINTL{r.xRight, 0});
  move(hps, POINTL{r.xRight - 1, r.yBottom});
  line(hps, POINTL{r.xRight - 1, r.yTop});
  endPaint(hps);
  return 0;
}

// A click counts only when the pointer is still on the button as it reports; of the
// buttons that share the id, the one under the pointer is the one that reports.
MRESULT barCommand(XuButtonBar* bar, int32_t id) {
  for (int i = 0; i < bar->count; ++i) {
    const XuButtonBarItem& item = bar->items[i];
    if (item.id != id || !item.button || !XuPointerInWindow(item.button)) continue;
    // Posted, not sent, so the owner acts on the click after the button's own processing has
    // returned. The break keeps it to one message for each command.
    postMsg(bar->owner, XUM_BUTTONCLICKED, static_cast<uint16_t>(id), 0);
    break;
  }
  return 0;
}

MRESULT barTimer(XuButtonBar* bar, uint32_t id) {
  // The pointer leaving a button is noticed only here, so the hover frame can outlast it by about
  // one period of 200 ms.
  if (id == kTimerId && bar->hotButton && !XuPointerInWindow(bar->hotButton)) {
    invalidateRect(bar->hotButton, nullptr, false);
    bar->hotButton = 0;
  }
  return 0;
}

MRESULT barProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  XuButtonBar* bar = barOf(hwnd);
  // The window gets messages while createWindow runs, before its pointer is stored.
  if (!bar) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT: return paintBar(hwnd);
    case WM_COMMAND: return barCommand(bar, short1FromMp(mp1));
    case WM_TIMER: return barTimer(bar, static_cast<uint32_t>(mp1));
    case WM_CONTROL:
      if (short2FromMp(mp1) == BN_PAINT) return paintButton(bar, reinterpret_cast<USERBUTTON*>(mp2));
      return 0;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

void buttonMouseMove(HWND hwnd, XuButtonBarItem* item) {
  XuButtonBar* bar = item->bar;
  // Repaints happen only when the hot button changes: the old one loses its frame and the new one
  // gains it. Further movements on the same button skip this and only refresh the hover text.
  if (bar->hotButton != hwnd) {
    if (bar->hotButton) invalidateRect(bar->hotButton, nullptr, false);
    bar->hotButton = hwnd;
    invalidateRect(hwnd, nullptr, false);
  }
  const char* text = item->state == XU_BUTTON_LATCHED ? item->latchedHoverText : item->hoverText;
  // An entry with an empty text leaves the hover box untouched.
  if (*text) {
    XuHoverBoxSetText(&hoverBox, text);
    XuHoverBoxShowFor(&hoverBox, hwnd, item->id, 1);
  }
}

// Movements make the button hot and show its hover text; they go to the default procedure
// so that the button's own tracking does not see them.
MRESULT buttonSubclassProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_MOUSEMOVE) {
    if (XuButtonBarItem* item = itemOfButton(hwnd)) buttonMouseMove(hwnd, item);
    return defWindowProc(hwnd, msg, mp1, mp2);
  }
  return buttonProc ? buttonProc(hwnd, msg, mp1, mp2) : defWindowProc(hwnd, msg, mp1, mp2);
}

void createHoverBox() {
  XuHoverBoxCreate(HWND_DESKTOP, &hoverBox);
  XuHoverBoxSetFont(&hoverBox, "8.Helv");
  XuHoverBoxSetColors(&hoverBox, CLR_BLACK, CLR_YELLOW);
  XuHoverBoxSetAlignment(&hoverBox, 1);
  XuHoverBoxSetPlacement(&hoverBox, 0);
}

void createButton(XuButtonBar* bar, XuButtonBarItem* item, int32_t x, int32_t y) {
  // The bar is both parent and owner, so clicks and paint requests arrive in barProc. Inserting
  // each button at the bottom keeps the window order the same as the entry order.
  item->button = createWindow(bar->bar, WC_BUTTON, "", WS_VISIBLE | BS_USERBUTTON | BS_NOPOINTERFOCUS,
                              x, y, bar->buttonWidth, bar->buttonHeight, bar->bar, HWND_BOTTOM,
                              static_cast<uint16_t>(item->id));
  WndProc previous = subclassWindow(item->button, buttonSubclassProc);
  // Storing the subclass procedure itself here would make buttonSubclassProc call itself without
  // end.
  if (previous && previous != buttonSubclassProc) buttonProc = previous;
}

}  // namespace

HWND XuButtonBarCreate(HWND owner, XuButtonBar* bar, int32_t orientation, uint16_t count,
                       int32_t buttonHeight, int32_t buttonWidth) {
  // A failed registration leaves the flag false, so the next bar tries again.
  if (!classRegistered) classRegistered = registerClass(kClass, barProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
  bar->bar = createWindow(owner, kClass, "", 0, 0, 0, 0, 0, owner, HWND_TOP, 0);
  // The window keeps the address of the caller's block, which must therefore stay in place until
  // XuButtonBarDestroy has returned.
  setWindowPtr(bar->bar, QWL_USER, reinterpret_cast<MPARAM>(bar));
  bar->owner = owner;
  bar->count = count;
  bar->orientation = orientation;
  // Set although the window is created hidden and without size: XuButtonBarPosition works only
  // while this is 1, and it is what first shows the bar.
  bar->visible = 1;
  bar->buttonHeight = buttonHeight ? buttonHeight : 28;
  bar->buttonWidth = buttonWidth ? buttonWidth : 34;
  bar->hotButton = 0;
  // The parentheses zero the entries; XuButtonBarSetItem relies on this when it deletes the
  // bitmaps an entry held before.
  bar->items = new XuButtonBarItem[count]();
  for (int i = 0; i < count; ++i) {
    bar->items[i].bar = bar;
    // Entries that are never filled in stay separators and become plain gaps.
    bar->items[i].kind = XU_ITEM_SEPARATOR;
  }
  createHoverBox();
  startTimer(bar->bar, kTimerId, kTimerMs);
  return bar->bar;
}

int32_t XuButtonBarSetItem(XuButtonBar* bar, int32_t index, int32_t id, int32_t kind,
                           uint32_t module, int32_t bitmapId, int32_t downBitmapId,
                           uint16_t state, const char* hoverText, const char* latchedHoverText) {
  if (index < 0 || index >= bar->count) return 0;
  XuButtonBarItem& item = bar->items[index];
  item.id = id;
  item.kind = kind;
  item.module = module;
  item.bitmapId = bitmapId;
  item.downBitmapId = downBitmapId;
  item.state = state;
  // An entry can be set again, so its former bitmaps go first. Clearing the pointers matters
  // because a separator loads nothing and a button may have no down bitmap; either would otherwise
  // keep a deleted handle.
  deleteBitmap(item.normalBitmap);
  deleteBitmap(item.downBitmap);
  item.normalBitmap = item.downBitmap = nullptr;
  if (kind == XU_ITEM_BUTTON) {
    HPS hps = getPS(bar->owner);
    item.normalBitmap = loadBitmap(hps, module, static_cast<uint32_t>(bitmapId));
    if (downBitmapId) item.downBitmap = loadBitmap(hps, module, static_cast<uint32_t>(downBitmapId));
    releasePS(hps);
  }
  copyText(item.hoverText, hoverText);
  copyText(item.latchedHoverText, latchedHoverText);
  return 1;
}

// Call this once, after the entries are set: a second call would make new windows and overwrite
// the handles of the first ones.
void XuButtonBarCreateButtons(XuButtonBar* bar, int32_t extent) {
  bool horizontal = bar->orientation == 1;
  int32_t p = kMargin;
  if (!horizontal) {
    SWP owner;
    queryWindowPos(bar->owner, &owner);
    // A vertical bar fills from the top down while y grows upward, so p starts at the first
    // button's lower edge. With an extent of 400 and buttons 28 high, that is 400 - 28 - 5 = 367,
    // and the next button sits at 339.
    p = (extent ? extent : owner.cy) - bar->buttonHeight - kMargin;
  }
  for (int i = 0; i < bar->count; ++i) {
    XuButtonBarItem* item = &bar->items[i];
    bool button = item->kind == XU_ITEM_BUTTON;
    if (button) {
      if (horizontal) createButton(bar, item, p, kMargin);
      else createButton(bar, item, kMargin, p);
    }
    // A separator takes a quarter of a button, rounded down: 34 / 4 = 8 across, or 28 / 4 = 7
    // down.
    if (horizontal) p += button ? bar->buttonWidth : bar->buttonWidth / 4;
    else p -= button ? bar->buttonHeight : bar->buttonHeight / 4;
  }
}

// Returns the thickness the bar takes from the owner's area, or 0 when it takes none, so the
// caller can lay out the rest.
int32_t XuButtonBarPosition(XuButtonBar* bar, int32_t length) {
  if (!bar->bar || bar->visible != 1) return 0;
  RECTL owner;
  queryWindowRect(bar->owner, &owner);
  uint32_t fl = SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER;
  if (bar->orientation == 1) {
    // Room for one button and a margin on both sides: 28 + 2 * 5 = 38. In an owner 300 high the
    // bar then starts at y = 262, against the top edge.
    int32_t thickness = bar->buttonHeight + 2 * kMargin;
    setWindowPos(bar->bar, HWND_TOP, 0, owner.yTop - thickness,
                 length ? length : owner.xRight - owner.xLeft, thickness, fl);
    return thickness;
  }
  int32_t thickness = bar->buttonWidth + 2 * kMargin;
  setWindowPos(bar->bar, HWND_TOP, owner.xLeft, owner.yBottom, thickness,
               length ? length : owner.yTop - owner.yBottom, fl);
  return thickness;
}

int32_t XuButtonBarShow(XuButtonBar* bar, int32_t show) { return XuShowBar(bar->bar, &bar->visible, show); }

int32_t XuButtonBarSetLatched(XuButtonBar* bar, int32_t id, int32_t on) {
  // An entry holds a single state, so latching or unlatching also ends a disabled state.
  return setStateOfId(bar, id, on == 1 ? XU_BUTTON_LATCHED : XU_BUTTON_NORMAL);
}

int32_t XuButtonBarEnableButton(XuButtonBar* bar, int32_t id, int32_t enable) {
  // Enabling always gives the normal state; a latch from before the disabling is not restored.
  return setStateOfId(bar, id, enable == 1 ? XU_BUTTON_NORMAL : XU_BUTTON_DISABLED);
}

int32_t XuButtonBarIsLatched(XuButtonBar* bar, int32_t id) {
  XuButtonBarItem* item = itemById(bar, id);
  return item && item->state == XU_BUTTON_LATCHED;
}

int32_t XuButtonBarIsEnabled(XuButtonBar* bar, int32_t id) {
  XuButtonBarItem* item = itemById(bar, id);
  // An unknown id counts as not enabled.
  return item && item->state != XU_BUTTON_DISABLED;
}

int32_t XuButtonBarFindItem(XuButtonBar* bar, int32_t id) {
  XuButtonBarItem* item = itemById(bar, id);
  // For an id that stands several times this is the first index.
  return item ? static_cast<int32_t>(item - bar->items) : -1;
}

void XuButtonBarDestroy(XuButtonBar* bar) {
  for (int i = 0; i < bar->count; ++i) {
    XuButtonBarItem& item = bar->items[i];
    if (item.kind != XU_ITEM_BUTTON) continue;
    deleteBitmap(item.normalBitmap);
    deleteBitmap(item.downBitmap);
  }
  delete[] bar->items;
  bar->items = nullptr;
  // With a count of 0, messages that arrive while the windows are destroyed find no entry, instead
  // of reading the freed array.
  bar->count = 0;
  XuHoverBoxDestroy(&hoverBox);
  // The timer and the window both need the handle, so it is cleared only after them.
  stopTimer(bar->bar, kTimerId);
  destroyWindow(bar->bar);
  bar->bar = 0;
  bar->hotButton = 0;
}
