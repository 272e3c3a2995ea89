// The status text, the page-status field (the tag marks, the document and threads bars and
// the state texts) and the animation's frames, default and the engine's own.
#include "mainwindow/pagestatus.h"

#include <cstring>

#include "controls/xucontrolwindow.h"
#include "controls/xustatusbar.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/mainthread.h"
#include "webview/textfield.h"

namespace {

// Turns the loading state kept in browserState into what the status bar and the animation show.
// Painting keeps no state of its own: PaintPageStatus works out marks, text and bars afresh from
// browserState and settings, so a change of progress becomes visible through InvalidatePageStatus
// and the repaint it asks for. Status texts and repaint requests go through OnMainThread, while
// painting and the animation calls work directly. For the engine's animation the count has to come
// first, since it empties the entries and sets engineFrameIndex back before the frames fill them
// one by one.
constexpr uint32_t BMP_MARK_APPLET = 160, BMP_MARK_FRAMESET = 161, BMP_MARK_SCRIPT = 162,
                   BMP_MARK_NONE = 163;
constexpr uint32_t BMP_GLOBE = 140;
constexpr int32_t kGlobeFrames = 8;

// The entry the engine's next frame fills; kept here rather than in the control window,
// whose own index moves with its timer.
int32_t engineFrameIndex = 0;

void showStatusTextHere(const char* text) {
  if (browserState.presentationMode == 1) return;
  // Cut to the stored field's size before the comparison, so that a text too long for the field
  // still equals its stored form and does not set the bar again.
  char cut[sizeof browserState.statusText];
  CopyToField(cut, text);
  if (strcmp(cut, browserState.statusText) == 0) return;
  memcpy(browserState.statusText, cut, sizeof cut);
  if (browserState.statusBar.bar) XuStatusBarSetTexts(&browserState.statusBar, browserState.statusText, "");
}

void drawMark(pm::HPS hps, uint32_t id, int32_t left, int32_t side) {
  pm::HBITMAP mark = pm::loadBitmap(hps, 0, id);
  if (!mark) return;
  pm::drawBitmapStretched(hps, mark, pm::RECTL{left, 0, left + side, side}, pm::DBM_STRETCH);
  pm::deleteBitmap(mark);
}

// percent of width, products divided by 100 with the remainder dropped, inside the field.
int32_t barWidth(int32_t percent, int32_t width) {
  // Multiplied in 64 bits before the division: 33 percent of 250 is 8250 / 100 = 82.
  int64_t w = int64_t(percent) * width / 100;
  return w < 0 ? 0 : w > width ? width : int32_t(w);
}

void drawState(pm::HPS hps, const char* text, int32_t color, int32_t width, int32_t height) {
  pm::RECTL rect{0, 0, width, height};
  pm::drawText(hps, text, -1, &rect, color, pm::CLR_PALEGRAY, pm::DT_LEFT | pm::DT_VCENTER);
}

// The slowest of the loading threads, 0 when none is between 1 and 100.
int32_t slowestThread() {
  int32_t threads = settings.WXInitData.threads;
  // At most the first eight progress entries are read, however many threads are set. Progress
  // values of 0, 70, 30 and 101 give 30, as 0 and 101 lie outside the range.
  if (threads > 8) threads = 8;
  int32_t slowest = 0;
  for (int32_t i = 0; i < threads; ++i) {
    int32_t p = browserState.threadProgress[i];
    if (p >= 1 && p <= 100 && (slowest == 0 || p < slowest)) slowest = p;
  }
  return slowest;
}

}  // namespace

void ShowStatusText(const char* text) {
  const char* given = text ? text : "";
  // The lambda captures the pointer, not the characters, so the text has to stay valid until the
  // lambda has run.
  OnMainThread([given] {
    showStatusTextHere(given);
    return pm::MRESULT(0);
  });
}

void PaintPageStatus() {
  const XuStatusBar& bar = browserState.statusBar;
  if (browserState.presentationMode == 1 || !bar.paintPS || !bar.paintWindow) return;
  pm::HPS hps = bar.paintPS;
  pm::RECTL field;
  pm::queryWindowRect(bar.paintWindow, &field);
  const int32_t h = field.yTop;
  int32_t w = field.xRight;
  // The marks are squares as high as the field, set from its right end. With w = 200 and h = 20
  // they start at 180, 160 and 140, and 140 is left for the text and bars.
  if (settings.LookNonConfirm == 1) {
    drawMark(hps, browserState.foundFrameset == 1 ? BMP_MARK_FRAMESET : BMP_MARK_NONE, w - h, h);
    drawMark(hps, browserState.foundScript == 1 ? BMP_MARK_SCRIPT : BMP_MARK_NONE, w - 2 * h, h);
    drawMark(hps, browserState.foundAppletOrObject == 1 ? BMP_MARK_APPLET : BMP_MARK_NONE, w - 3 * h, h);
    w = w - 3 * h < 0 ? 0 : w - 3 * h;
  }
  pm::fillRect(hps, pm::RECTL{0, 0, w, h}, pm::CLR_PALEGRAY);
  const int32_t progress = browserState.loadProgress;
  // A finished page returns here, so thread progress left over from loading draws no bar.
  if (progress == -1) {
    drawState(hps, browserState.pageOverTls == 1 ? " Page done, over TLS." : " Page done.", pm::CLR_BLACK, w, h);
    return;
  }
  if (browserState.downloadUnderway == 1) {
    pm::fillRect(hps, pm::RECTL{0, 0, barWidth(progress, w), h}, pm::CLR_BLUE);
    return;
  }
  if (progress == 101) drawState(hps, " Connecting... ", pm::CLR_BLUE, w, h);
  else if (progress >= 1 && progress <= 100)
    pm::fillRect(hps, pm::RECTL{0, h / 2, barWidth(progress, w), h}, pm::CLR_BLUE);
  else drawState(hps, " Waiting... ", pm::CLR_BLUE, w, h);
  // Drawn last, over a state text if there is one. With h = 21 the page's bar takes 10 to 21 and
  // this one 0 to 11, so red wins the shared row.
  if (int32_t slowest = slowestThread())
    pm::fillRect(hps, pm::RECTL{0, 0, barWidth(slowest, w), h - h / 2}, pm::CLR_RED);
}

void InvalidatePageStatus() {
  OnMainThread([] {
    if (browserState.statusBar.bar) XuStatusBarInvalidateField(&browserState.statusBar, 2);
    return pm::MRESULT(0);
  });
}

void LoadDefaultAnimation() {
  XuControlWindow* animation = &browserState.animation;
  XuControlWindowReset(animation, kGlobeFrames);
  for (int32_t i = 0; i < kGlobeFrames; ++i)
    XuControlWindowSetEntry(animation, i, 1, XU_ENTRY_RESOURCE, 0, BMP_GLOBE + i, nullptr, 0, 0, nullptr);
}

void OnAnimationCount(int32_t count) {
  if (browserState.useWXAnimation != 1 || count < 0) return;
  XuControlWindowReset(&browserState.animation, count);
  engineFrameIndex = 0;
}

void OnAnimationFrame(pm::HBITMAP frame) {
  // The frame belongs to the receiver: one the animation does not take is released here.
  if (browserState.useWXAnimation == 1 &&
      XuControlWindowSetEntry(&browserState.animation, engineFrameIndex, 1, XU_ENTRY_HANDLE, 0,
                              reinterpret_cast<uintptr_t>(frame), nullptr, 0, 0, nullptr)) {
    // Moves on only for a frame that was taken; after a refusal the next frame tries the same
    // entry.
    ++engineFrameIndex;
    return;
  }
  if (frame) pm::deleteBitmap(frame);
}
