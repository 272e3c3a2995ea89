// The page status as it is drawn into the real status bar and read back, the status text
// from the main thread and from a worker, and the animation's frames.
#include <thread>
#include <vector>

#include "controls/xucontrolwindow.h"
#include "controls/xuharness.h"
#include "controls/xustatusbar.h"
#include "mainwindow/pagestatus.h"
#include "platform/gpi.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/pump.h"
#include "webview/browser.h"
#include "webview/mainthread.h"

namespace webtest {
namespace {

using testsupport::pumpFor;
using testsupport::pumpUntil;

class PageStatus : public BrowserTest {
 protected:
  // What the field shows after a repaint, with its width and height.
  struct Field {
    explicit Field(pm::HWND hwnd) {
      xutest::Pixels shown(hwnd);
      ok = shown.ok;
      pm::SWP swp = xutest::posOf(hwnd);
      w = swp.cx;
      h = swp.cy;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) pels.push_back(shown.at(x, y));
    }
    bool ok = false;
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pels;
    uint32_t at(int32_t x, int32_t y) const { return x >= 0 && x < w && y >= 0 && y < h ? pels[size_t(y * w + x)] : 0xFFFFFFFF; }
    // Whether any pixel of the rectangle has the colour.
    bool any(pm::RECTL r, int32_t color) const {
      for (int32_t y = r.yBottom; y < r.yTop; ++y)
        for (int32_t x = r.xLeft; x < r.xRight; ++x)
          if (at(x, y) == xutest::rgb(color)) return true;
      return false;
    }
  };
  Field paint() {
    InvalidatePageStatus();
    pumpFor(60);
    return Field(browserState.statusBar.field2);
  }
  // The square of side h at left shows bitmap id stretched into it, as drawn at the same
  // place of a space of the field's size.
  void expectMark(const Field& f, int32_t left, uint32_t id) {
    pm::HPS ps = pm::createMemoryPS(f.w, f.h);
    pm::HBITMAP mark = pm::loadBitmap(ps, 0, id);
    pm::drawBitmapStretched(ps, mark, pm::RECTL{left, 0, left + f.h, f.h}, pm::DBM_STRETCH);
    int32_t differing = 0;
    for (int32_t y = 0; y < f.h; ++y)
      for (int32_t x = left; x < left + f.h; ++x) differing += f.at(x, y) != pm::queryPel(ps, x, y);
    EXPECT_EQ(differing, 0) << "mark " << id << " at " << left;
    pm::deleteBitmap(mark);
    pm::destroyMemoryPS(ps);
  }
  static constexpr int32_t blue = pm::CLR_BLUE, red = pm::CLR_RED, grey = pm::CLR_PALEGRAY;
  uint32_t rgb(int32_t c) const { return xutest::rgb(c); }
};

TEST_F(PageStatus, BarsAndTextsUseTheWholeFieldWithoutTheMarks) {
  BrowserState& s = browserState;
  settings.LookNonConfirm = 0;
  s.loadProgress = 50;
  Field f = paint();
  ASSERT_TRUE(f.ok);
  // A blue bar over the left half of the upper half; nothing below.
  EXPECT_EQ(f.at(f.w / 4, f.h - 2), rgb(blue));
  EXPECT_EQ(f.at(f.w / 2 + 2, f.h - 2), rgb(grey));
  EXPECT_EQ(f.at(f.w / 4, 1), rgb(grey));
  EXPECT_EQ(f.at(f.w - 3, f.h / 2), rgb(grey));   // no marks at the right

  // Connecting, with two threads at 30 and 80: the text and a red bar of 30 %.
  s.loadProgress = 101;
  s.threadProgress[0] = 80;
  s.threadProgress[1] = 30;
  f = paint();
  EXPECT_EQ(f.at(f.w * 3 / 10 - 2, 1), rgb(red));
  EXPECT_EQ(f.at(f.w * 3 / 10 + 2, 1), rgb(grey));
  EXPECT_TRUE(f.any(pm::RECTL{0, f.h / 2, f.w / 2, f.h}, blue));
  // A third thread lies beyond the thread count.
  s.threadProgress[2] = 5;
  f = paint();
  EXPECT_EQ(f.at(f.w * 3 / 10 - 2, 1), rgb(red));

  // A download at 40 %: one bar of full height, no thread bar.
  s.downloadUnderway = 1;
  s.loadProgress = 40;
  f = paint();
  EXPECT_EQ(f.at(f.w * 2 / 5 - 2, 1), rgb(blue));
  EXPECT_EQ(f.at(f.w * 2 / 5 - 2, f.h - 2), rgb(blue));
  EXPECT_EQ(f.at(f.w * 2 / 5 + 2, 1), rgb(grey));

  // Page done: black text on grey, no bars.
  s.downloadUnderway = 0;
  s.loadProgress = -1;
  f = paint();
  EXPECT_TRUE(f.any(pm::RECTL{0, 0, f.w / 3, f.h}, pm::CLR_BLACK));
  EXPECT_FALSE(f.any(pm::RECTL{0, 0, f.w, f.h}, red));
  EXPECT_FALSE(f.any(pm::RECTL{0, 0, f.w, f.h}, blue));

  // A page that came over TLS says so after the same words, in the same black.
  auto textEnd = [](const Field& field) {
    int32_t end = 0;
    for (int32_t x = 0; x < field.w; ++x)
      if (field.any(pm::RECTL{x, 0, x + 1, field.h}, pm::CLR_BLACK)) end = x;
    return end;
  };
  const int32_t plainEnd = textEnd(f);
  s.pageOverTls = 1;
  Field tls = paint();
  s.pageOverTls = 0;
  EXPECT_GT(textEnd(tls), plainEnd + 10);
  EXPECT_FALSE(tls.any(pm::RECTL{0, 0, tls.w, tls.h}, blue));
}

TEST_F(PageStatus, MarksStandRightToLeftAndTheBarsKeepLeftOfThem) {
  BrowserState& s = browserState;
  settings.LookNonConfirm = 1;
  s.foundFrameset = 1;
  s.foundScript = 1;
  s.foundAppletOrObject = 0;
  s.loadProgress = 100;
  Field f = paint();
  ASSERT_TRUE(f.ok);
  expectMark(f, f.w - f.h, 161);
  expectMark(f, f.w - 2 * f.h, 162);
  expectMark(f, f.w - 3 * f.h, 163);
  // A full bar ends where the marks begin.
  EXPECT_EQ(f.at(f.w - 3 * f.h - 1, f.h - 2), rgb(blue));
  s.foundFrameset = s.foundScript = 0;
  s.foundAppletOrObject = 1;
  f = paint();
  expectMark(f, f.w - f.h, 163);
  expectMark(f, f.w - 2 * f.h, 163);
  expectMark(f, f.w - 3 * f.h, 160);
}

TEST_F(PageStatus, PresentationModeLeavesTheStatusBarAlone) {
  BrowserState& s = browserState;
  ShowStatusText("before");
  s.loadProgress = 100;
  Field before = paint();
  s.presentationMode = 1;
  ShowStatusText("during");
  s.loadProgress = -1;
  Field during = paint();
  EXPECT_EQ(during.at(during.w / 4, during.h - 2), before.at(before.w / 4, before.h - 2));
  EXPECT_EQ(during.at(during.w / 4, during.h - 2), rgb(blue));
  EXPECT_STREQ(s.statusText, "before");
  EXPECT_STREQ(s.statusBar.text1, " before");
  s.presentationMode = 0;
  EXPECT_EQ(paint().at(during.w / 4, during.h - 2), rgb(grey));
  EXPECT_STREQ(s.statusBar.text1, " before");
}

TEST_F(PageStatus, StatusTextFromAWorkerIsSetOnTheMainThread) {
  MainThreadAgentCreate();
  bool done = false;
  std::thread worker([&] {
    pm::createMsgQueue();
    ShowStatusText("Looking from a worker");
    InvalidatePageStatus();
    pm::destroyMsgQueue();
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done; }, 3000));
  worker.join();
  EXPECT_STREQ(browserState.statusText, "Looking from a worker");
  pumpFor(30);
  EXPECT_EQ(pm::queryWindowText(browserState.statusBar.field1), " Looking from a worker");
  // A text longer than the field is cut to it.
  ShowStatusText(std::string(400, 's').c_str());
  EXPECT_EQ(strlen(browserState.statusText), 255u);
}

TEST_F(PageStatus, TheAnimationTakesTheEnginesFramesOnlyWhenAsked) {
  XuControlWindow& a = browserState.animation;
  ASSERT_EQ(a.entryCount, 8);
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(a.entries[i].kind, XU_ENTRY_RESOURCE);
    EXPECT_EQ(a.entries[i].bitmapRef, uintptr_t(140 + i));
    EXPECT_NE(a.entries[i].bitmap, nullptr);
  }
  browserState.useWXAnimation = 0;
  OnAnimationCount(3);
  OnAnimationFrame(pm::loadBitmap(nullptr, 0, 160));
  EXPECT_EQ(a.entryCount, 8);
  EXPECT_EQ(a.entries[0].bitmapRef, 140u);

  browserState.useWXAnimation = 1;
  OnAnimationCount(2);
  ASSERT_EQ(a.entryCount, 2);
  pm::HBITMAP first = pm::loadBitmap(nullptr, 0, 161), second = pm::loadBitmap(nullptr, 0, 162);
  OnAnimationFrame(first);
  OnAnimationFrame(second);
  OnAnimationFrame(pm::loadBitmap(nullptr, 0, 163));   // one more than announced
  EXPECT_EQ(a.entries[0].bitmap, first);
  EXPECT_EQ(a.entries[1].bitmap, second);
  EXPECT_EQ(a.entries[1].kind, XU_ENTRY_HANDLE);

  LoadDefaultAnimation();
  EXPECT_EQ(a.entryCount, 8);
  EXPECT_EQ(a.entries[7].bitmapRef, 147u);
}

}  // namespace
}  // namespace webtest
