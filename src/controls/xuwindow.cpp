// Window and dialog helpers on the window layer.
#include "controls/xuwindow.h"

#include <string>

#include "platform/ctl_entry.h"
#include "platform/dialog.h"
#include "platform/pointer.h"
#include "platform/window.h"

using namespace pm;

namespace {

constexpr size_t kSwitchTitleMax = 63;
bool dropEmphasisDrawn = false;

// The window's top-level ancestor, the one the desktop knows.
HWND topLevelOf(HWND window) {
  // Climbs one parent at a time and stops below the desktop or at a window without a parent, so a
  // window that is already top-level comes back unchanged.
  for (HWND parent = queryWindow(window, QW_PARENT); parent && parent != HWND_DESKTOP;
       parent = queryWindow(window, QW_PARENT))
    window = parent;
  return window;
}

// The zero position and size are only placeholders: callers pass neither a move nor a size flag,
// so the state flags alone decide what changes.
int32_t setPlacement(HWND window, uint32_t fl) {
  return setWindowPos(window, 0, 0, 0, 0, 0, fl) ? 1 : 0;
}

}  // namespace

// Only the direct parent is retitled, so client must be an immediate child of the frame.
int32_t XuSetFrameTitle(HWND client, const char* text) {
  return setWindowText(queryWindow(client, QW_PARENT), text) ? 1 : 0;
}

void XuSetBusy(HWND /*window*/, int32_t flag) {
  setPointer(flag ? nullptr : querySysPointer(SPTR_WAIT));
}

int32_t XuCenterWindow(HWND window) {
  SWP swp;
  if (!queryWindowPos(window, &swp)) return 0;
  // On a 1024 by 768 desktop a 400 by 300 window goes to (312, 234). A window larger than the
  // desktop gets negative coordinates and overhangs on both sides.
  int32_t x = (desktopWidth() - swp.cx) / 2, y = (desktopHeight() - swp.cy) / 2;
  return setWindowPos(window, 0, x, y, 0, 0, SWP_MOVE) ? 1 : 0;
}

int32_t XuSetEntryLimit(HWND dialog, uint16_t id, int32_t limit) {
  return static_cast<int32_t>(sendDlgItemMsg(dialog, id, EM_SETTEXTLIMIT, limit));
}

int32_t XuSelectEntryText(HWND dialog, uint16_t id) {
  return static_cast<int32_t>(sendDlgItemMsg(dialog, id, EM_SETSEL, mpFrom2Short(0, 1024)));
}

int32_t XuAddSwitchEntry(HWND window, const char* title) {
  HWND top = topLevelOf(window);
  if (!isWindow(top)) return 0;
  std::string text = title ? title : "";
  if (text.size() > kSwitchTitleMax) text.resize(kSwitchTitleMax);
  // The title is set first, and when that fails the task-list entry is not touched.
  return setWindowText(top, text.c_str()) && setTaskListEntry(top, true) ? 1 : 0;
}

int32_t XuRemoveSwitchEntry(HWND window) {
  return setTaskListEntry(topLevelOf(window), false) ? 1 : 0;
}

int32_t XuMaximizeWindow(HWND window) { return setPlacement(window, SWP_MAXIMIZE | SWP_SHOW); }
int32_t XuMinimizeWindow(HWND window) { return setPlacement(window, SWP_MINIMIZE); }
int32_t XuRestoreWindow(HWND window) { return setPlacement(window, SWP_RESTORE | SWP_SHOW); }

void XuTextAt(HWND window, HPS hps, int32_t row, int32_t column, const char* text) {
  FontMetrics fm;
  RECTL rect;
  if (!queryFontMetrics(hps, &fm) || !queryWindowRect(window, &rect)) return;
  // Window y grows upwards, so rows are subtracted from the top. With a height of 200, a line
  // height of 16 and a character width of 10, row 2, column 3 starts at (30, 168). Row 0 would put
  // the baseline on the top edge itself.
  charStringAt(hps, POINTL{column * fm.maxCharInc, rect.yTop - row * fm.maxBaselineExt}, text);
}

void XuDrawDropEmphasis(HWND window, int32_t remove) {
  // Inverting is its own undo, so removing an outline that was never drawn would paint one. For
  // the same reason each drawing needs its removal before the next, with the window's size
  // unchanged in between.
  if (remove && !dropEmphasisDrawn) return;
  RECTL rect;
  HPS hps = queryWindowRect(window, &rect) ? getPS(window) : nullptr;
  if (!hps) return;
  setMix(hps, FM_INVERT);
  setColor(hps, CLR_RED);
  move(hps, POINTL{5, 5});
  box(hps, DRO_OUTLINE, POINTL{rect.xRight - 5, rect.yTop - 5});
  releasePS(hps);
  // Reached only after the box was really inverted; when no presentation space was to be had, the
  // note still matches the screen.
  dropEmphasisDrawn = !remove;
}

int32_t XuQueryFontMetrics(HWND window, int32_t* charWidth, int32_t* lineHeight) {
  if (!isWindow(window)) return 0;
  // A space of its own with the window's font measures without touching what the window
  // shows, which matters for controls drawn by the toolkit.
  HPS hps = createMemoryPS(1, 1);
  std::string font = queryPresParamFont(window);
  if (!font.empty()) setFont(hps, font.c_str());
  FontMetrics fm;
  bool ok = queryFontMetrics(hps, &fm);
  // Released before the result is tested, so the failing path frees the space too.
  destroyMemoryPS(hps);
  if (!ok) return 0;
  if (charWidth) *charWidth = fm.maxCharInc;
  if (lineHeight) *lineHeight = fm.maxBaselineExt;
  return 1;
}
