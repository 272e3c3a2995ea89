// The control window driven through its operations, its timer and the real pointer: the
// entry kinds drawn, cycling order, stop drawing entry 0 at once, owner drawing, clicks of the
// three buttons, the hover box, placement and the bitmaps freed by reset and destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "controls/xucontrolwindow.h"
#include "controls/xuharness.h"
#include "platform/resources.h"
#include "platform/system.h"

using namespace pm;
using xutest::Msg;

namespace {

// Exercises a small window that either shows one entry of a table at a time or has its owner paint
// it. The fixture subclasses the owner so that notifications land in the harness's received list,
// and its helpers create, place and fill the window. Timer messages move the current index, which
// picks the entry that is painted, and the tests judge the result by pixels. Setting an entry,
// resetting and destroying also change the system's bitmap count, which the last test follows step
// by step.
constexpr uint32_t kModule = 95;
constexpr uint32_t kGreenId = 1, kBlueId = 2;
constexpr int32_t kId = 1107;
constexpr uint32_t kTimer = 124;

void registerImages() {
  // The flag is set once both bitmaps are registered, so a failed attempt is repeated by the next
  // test.
  static bool done = false;
  if (done) return;
  done = registerBitmap(kModule, kGreenId, xutest::solidXpm("#00FF00")) &&
         registerBitmap(kModule, kBlueId, xutest::solidXpm("#0000FF"));
}

// Records XUM_CONTROLNOTIFY and lets a test paint while an owner-drawn window asks.
XuControlWindow* painted = nullptr;
// The owner-drawn test changes this colour between paints to tell a fresh paint from an old one.
int32_t ownerFill = CLR_GREEN;
WndProc ownerPrevious = nullptr;
MRESULT recordingOwner(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  // Other messages go on to the procedure that was there before, while the notification ends here
  // and is recorded once.
  if (msg != XUM_CONTROLNOTIFY) return ownerPrevious(hwnd, msg, mp1, mp2);
  xutest::received().push_back(Msg{msg, mp1, mp2});
  // The presentation space exists just while the paint message is handled, and the painted pointer
  // is set by one test alone, so both are checked before drawing.
  if (mp2 == WM_PAINT && painted && painted->paintPS)
    fillRect(painted->paintPS, RECTL{0, 0, 45, 45}, ownerFill);
  return 0;
}

// Timer ids reaching the control window.
std::vector<uint32_t> ticks;
WndProc controlPrevious = nullptr;
// Passes the message on after noting it, so the window still cycles while it is watched.
MRESULT tickSpy(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_TIMER) ticks.push_back(static_cast<uint32_t>(mp1));
  return controlPrevious(hwnd, msg, mp1, mp2);
}

class XuControlWindowTest : public testing::Test {
 protected:
  XuControlWindowTest() : owner_(300, 200) {
    registerImages();
    ownerPrevious = subclassWindow(owner_.hwnd, recordingOwner);
  }
  ~XuControlWindowTest() override {
    // The pointer is global but the block belongs to the fixture, so it is cleared before the
    // block goes away.
    painted = nullptr;
    if (cw_.window) XuControlWindowDestroy(&cw_);
  }

  // A shown 45 x 45 window at (20, 30) in the owner.
  void make(int32_t type, int32_t entries, int32_t hover = 0) {
    // A failed assertion here leaves this helper but not the test that called it.
    ASSERT_NE(XuControlWindowCreate(owner_.hwnd, &cw_, type, 0, kId, 0, hover, entries), 0u);
    // The order is y, x, height, width, the reverse of the usual one.
    XuControlWindowPosition(&cw_, 30, 20, 45, 45);
  }
  // Entries of colour fills, one colour each.
  void fillColors(const std::vector<int32_t>& colors) {
    make(XU_CONTROL_CYCLER, static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
      XuControlWindowSetEntry(&cw_, static_cast<int32_t>(i), 1, XU_ENTRY_COLOR, 0, 0, "", CLR_BLACK,
                              colors[i], "");
  }
  // The default point is the centre of the 45 x 45 window, since 45 / 2 = 22.
  uint32_t shown(int32_t x = 22, int32_t y = 22) { return xutest::Pixels(cw_.window).at(x, y); }
  // What the window shows now, without painting what is invalid first.
  uint32_t shownWithoutPaint() {
    HPS ps = createMemoryPS(45, 45);
    // Copies what is on the screen as it stands. A normal read could trigger the pending paint and
    // so hide that a call failed to draw by itself.
    copyWindowToPS(cw_.window, ps);
    uint32_t pel = queryPel(ps, 22, 22);
    destroyMemoryPS(ps);
    return pel;
  }

  xutest::Owner owner_;
  XuControlWindow cw_{};
};

// Eight different colours, so that one pixel tells which entry is shown.
const std::vector<int32_t> kEight = {CLR_BLUE,   CLR_RED,    CLR_PINK,     CLR_GREEN,
                                     CLR_CYAN,   CLR_YELLOW, CLR_DARKGRAY, CLR_DARKBLUE};

TEST_F(XuControlWindowTest, CreationStoresTheBlockAndClearsTheEntries) {
  make(XU_CONTROL_CYCLER, 3);
  EXPECT_EQ(cw_.owner, owner_.hwnd);
  EXPECT_EQ(queryWindow(cw_.window, QW_PARENT), owner_.hwnd);
  EXPECT_EQ(queryWindow(cw_.window, QW_OWNER), owner_.hwnd);
  EXPECT_EQ(queryWindowPtr(cw_.window, QWL_USER), reinterpret_cast<MPARAM>(&cw_));
  EXPECT_EQ(queryClassName(cw_.window), "XuControlWindowClass");
  EXPECT_EQ((std::vector<int32_t>{cw_.id, cw_.visible, cw_.type, cw_.entryCount, cw_.current}),
            (std::vector<int32_t>{kId, 1, 50, 3, 0}));
  for (int i = 0; i < 3; ++i) {
    const XuControlWindowEntry& e = cw_.entries[i];
    EXPECT_EQ((std::vector<int32_t>{e.kind, e.textColor, e.backColor}),
              (std::vector<int32_t>{0, CLR_BLACK, CLR_PALEGRAY}));
    EXPECT_EQ(e.bitmap, nullptr);
  }
  // Valid indexes run from 0 to entryCount - 1. With three entries 3 and -1 are refused with 0,
  // and 2 is accepted with 1.
  EXPECT_EQ(XuControlWindowSetEntry(&cw_, 3, 1, XU_ENTRY_COLOR, 0, 0, "", 0, CLR_RED, ""), 0);
  EXPECT_EQ(XuControlWindowSetEntry(&cw_, -1, 1, XU_ENTRY_COLOR, 0, 0, "", 0, CLR_RED, ""), 0);
  EXPECT_EQ(XuControlWindowSetEntry(&cw_, 2, 1, XU_ENTRY_COLOR, 0, 0, "", 0, CLR_RED, ""), 1);
}

TEST_F(XuControlWindowTest, EachKindOfEntryDraws) {
  // The window takes over this bitmap when it is set as an entry, so the test doesn't free it.
  HBITMAP blue = loadBitmap(nullptr, kModule, kBlueId);
  // The cases share one entry and run in order. The second colour case follows a bitmap, so a
  // bitmap left behind would show as blue instead of cyan. The unknown resource is still accepted
  // and paints its background colour.
  struct Case {
    int32_t kind;
    // A bitmap id for the resource kind, a bitmap handle for the handle kind, and 0 for the
    // others.
    uintptr_t ref;
    const char* text;
    uint32_t corner, centre;   // (1, 1) and (22, 22)
  } cases[] = {
      {XU_ENTRY_COLOR, 0, "", xutest::rgb(CLR_CYAN), xutest::rgb(CLR_CYAN)},
      {XU_ENTRY_RESOURCE, kGreenId, "", 0x00FF00, 0x00FF00},
      {XU_ENTRY_HANDLE, reinterpret_cast<uintptr_t>(blue), "", 0x0000FF, 0x0000FF},
      {XU_ENTRY_COLOR, 0, "", xutest::rgb(CLR_CYAN), xutest::rgb(CLR_CYAN)},
      {XU_ENTRY_RESOURCE, 77, "", xutest::rgb(CLR_CYAN), xutest::rgb(CLR_CYAN)},  // no such bitmap
      {XU_ENTRY_EMPTY, 0, "", xutest::rgb(CLR_CYAN), xutest::rgb(CLR_CYAN)},
      {XU_ENTRY_TEXT, 0, "", xutest::rgb(CLR_YELLOW), xutest::rgb(CLR_YELLOW)},
  };
  make(XU_CONTROL_CYCLER, 1);
  for (const Case& c : cases) {
    ASSERT_EQ(XuControlWindowSetEntry(&cw_, 0, 1, c.kind, kModule, c.ref, c.text, CLR_RED,
                                      c.kind == XU_ENTRY_TEXT ? CLR_YELLOW : CLR_CYAN, ""), 1);
    // Makes the whole window due for painting, so the pixels read next belong to the entry just
    // set.
    invalidateRect(cw_.window, nullptr, false);
    xutest::Pixels p(cw_.window);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.at(1, 1), c.corner) << c.kind << " " << c.ref;
    EXPECT_EQ(p.at(22, 22), c.centre) << c.kind << " " << c.ref;
  }
}

TEST_F(XuControlWindowTest, TextIsCentredInItsColourOnItsBackground) {
  make(XU_CONTROL_CYCLER, 1);
  XuControlWindowSetFont(&cw_, "16.Helv");
  EXPECT_STREQ(cw_.font, "16.Helv");
  XuControlWindowSetEntry(&cw_, 0, 1, XU_ENTRY_TEXT, 0, 0, "W", CLR_RED, CLR_PALEGRAY, "");
  xutest::Pixels p(cw_.window);
  // The box starts inside out, so right is at least left only if some pixel differed from the
  // background.
  int32_t left = 45, right = -1, bottom = 45, top = -1;
  for (int32_t y = 0; y < 45; ++y)
    for (int32_t x = 0; x < 45; ++x) {
      uint32_t pel = p.at(x, y);
      if (pel == xutest::rgb(CLR_PALEGRAY)) continue;
      EXPECT_NE(pel, 0x000000u) << x << "," << y;   // nothing in the default colour
      left = std::min(left, x), right = std::max(right, x);
      bottom = std::min(bottom, y), top = std::max(top, y);
    }
  ASSERT_GE(right, left);
  // The sum of both edges is twice the centre, and for pixels 0 to 44 it should be 44. Edges at 14
  // and 31 give 45, which is off by 1. The limit of 3 allows one and a half pixels of shift, and
  // the 8 used vertically allows four.
  EXPECT_LE(std::abs((left + right) - 44), 3);
  EXPECT_LE(std::abs((bottom + top) - 44), 8);
  EXPECT_EQ(p.at(0, 0), xutest::rgb(CLR_PALEGRAY));
}

TEST_F(XuControlWindowTest, TicksShowTheEntriesInTurnAndWrap) {
  fillColors(kEight);
  XuControlWindowSetTimerId(&cw_, kTimer);
  // The id and period are stored before the start, which sets the timer from them. The period far
  // outlasts the test, so the ticks sent by hand are the ones that count.
  XuControlWindowSetPeriod(&cw_, 600000);   // the test ticks itself
  XuControlWindowStart(&cw_);
  EXPECT_EQ(shown(), xutest::rgb(kEight[0]));
  // The first tick leaves entry 0 for entry 1, and the eighth wraps from 7 back to 0.
  for (int32_t want : {1, 2, 3, 4, 5, 6, 7, 0, 1}) {
    sendMsg(cw_.window, WM_TIMER, kTimer);
    EXPECT_EQ(cw_.current, want);
    EXPECT_EQ(shown(), xutest::rgb(kEight[want])) << want;
  }
  sendMsg(cw_.window, WM_TIMER, kTimer + 1);   // another timer's tick
  EXPECT_EQ(cw_.current, 1);
}

TEST_F(XuControlWindowTest, StartRunsTheTimerWithTheStoredIdAndPeriod) {
  fillColors({CLR_BLUE, CLR_RED, CLR_GREEN});
  // The spy sees ticks that the real timer delivers to the window.
  controlPrevious = subclassWindow(cw_.window, tickSpy);
  // The list outlives a single test, so it is emptied before counting.
  ticks.clear();
  XuControlWindowSetTimerId(&cw_, kTimer);
  XuControlWindowSetPeriod(&cw_, 10);
  EXPECT_EQ((std::vector<uint32_t>{cw_.timerId, cw_.period}), (std::vector<uint32_t>{kTimer, 10}));
  // Set to another entry so that the return to 0 can be seen as the work of the start call.
  cw_.current = 2;
  XuControlWindowStart(&cw_);
  EXPECT_EQ(cw_.current, 0);
  EXPECT_TRUE(xutest::pumpUntil([] { return ticks.size() >= 4; }));
  EXPECT_EQ(std::set<uint32_t>(ticks.begin(), ticks.end()), std::set<uint32_t>{kTimer});
  XuControlWindowStop(&cw_);
  size_t stoppedAt = ticks.size();
  // A timer still running at the old period of 10 would add ticks during the wait of 100, so an
  // unchanged count proves both that the stop worked and that the new period is used.
  XuControlWindowSetPeriod(&cw_, 600000);
  XuControlWindowStart(&cw_);
  xutest::pumpFor(100);
  EXPECT_EQ(ticks.size(), stoppedAt);   // a long period: no tick yet
  EXPECT_EQ(cw_.current, 0);
}

TEST_F(XuControlWindowTest, StopDrawsEntryZeroAtOnce) {
  fillColors(kEight);
  XuControlWindowSetTimerId(&cw_, kTimer);
  XuControlWindowSetPeriod(&cw_, 600000);
  XuControlWindowStart(&cw_);
  for (int i = 0; i < 3; ++i) sendMsg(cw_.window, WM_TIMER, kTimer);
  EXPECT_EQ(shown(), xutest::rgb(kEight[3]));
  XuControlWindowStop(&cw_);
  EXPECT_EQ(cw_.current, 0);
  // Read without a paint, so the colour is there only if the stop call drew it itself.
  EXPECT_EQ(shownWithoutPaint(), xutest::rgb(kEight[0]));
}

// An owner that loads entries one by one leaves current past the table's end.
TEST_F(XuControlWindowTest, CurrentPastTheTableDrawsNothing) {
  fillColors({CLR_BLUE, CLR_RED});
  EXPECT_EQ(shown(), xutest::rgb(CLR_BLUE));
  // With two entries the valid indexes are 0 and 1, so 2 is just past the end. The paint must
  // leave the old blue pixels alone instead of reading beyond the table.
  cw_.current = 2;
  invalidateRect(cw_.window, nullptr, false);
  EXPECT_EQ(shown(), xutest::rgb(CLR_BLUE));
  XuControlWindowSetTimerId(&cw_, kTimer);
  // The next tick brings the index back into range at 0. The stored id is enough for this, without
  // a start.
  sendMsg(cw_.window, WM_TIMER, kTimer);
  EXPECT_EQ(cw_.current, 0);
}

TEST_F(XuControlWindowTest, OwnerDrawnWindowAsksTheOwnerOncePerPaint) {
  make(XU_CONTROL_OWNERDRAWN, 0);
  painted = &cw_;
  // An owner-drawn window made with no entries has no table at all.
  EXPECT_EQ(cw_.entries, nullptr);
  for (int32_t fill : {CLR_GREEN, CLR_RED}) {
    ownerFill = fill;
    // Creating and placing the window may already have caused paints, so the list is emptied to
    // count just the next one.
    xutest::received().clear();
    invalidateRect(cw_.window, nullptr, false);
    EXPECT_EQ(shown(), xutest::rgb(fill));
    EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_CONTROLNOTIFY, kId, WM_PAINT}}));
    EXPECT_EQ(cw_.paintPS, nullptr);   // only valid during the message
  }
}

// The window system's number of each mouse button: its button 2 is the right one.
constexpr int kXButton[] = {0, 1, 3, 2};

TEST_F(XuControlWindowTest, ClicksOfTheThreeButtonsAreReported) {
  fillColors({CLR_BLUE});
  xutest::pointerOver(cw_.window, 10, 12);
  xutest::received().clear();
  for (int button : {1, 2, 3}) xutest::run("xdotool click " + std::to_string(kXButton[button]));
  xutest::pumpUntil([] { return xutest::received().size() >= 3; });
  EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_CONTROLNOTIFY, kId, WM_BUTTON1CLICK},
                                                  {XUM_CONTROLNOTIFY, kId, WM_BUTTON2CLICK},
                                                  {XUM_CONTROLNOTIFY, kId, WM_BUTTON3CLICK}}));
  // The parameters of the last mouse message are kept for the owner, with x in the low half and y
  // in the high half.
  EXPECT_EQ(cw_.lastMp1, mpFrom2Short(10, 12));

  // A loaded machine may hold xdotool between the clicks for longer than a double click
  // takes, so that they are two clicks: the pair is tried again then.
  for (int button : {1, 2, 3}) {
    uint32_t dblclk[] = {WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK};
    Msg want{XUM_CONTROLNOTIFY, kId, static_cast<MPARAM>(dblclk[button - 1])};
    bool reported = false;
    for (int attempt = 0; attempt < 3 && !reported; ++attempt) {
      // Waits longer than the double click time, so the first click of this pair can't combine
      // with an earlier one.
      xutest::pumpFor(querySysValue(SV_DBLCLKTIME) + 200);
      xutest::received().clear();
      xutest::run("xdotool click --repeat 2 --delay 60 " + std::to_string(kXButton[button]));
      reported = xutest::pumpUntil([&] {
        auto& got = xutest::received();
        // Looks for the message anywhere in the list, because other notifications of the same pair
        // may surround it.
        return std::find(got.begin(), got.end(), want) != got.end();
      }, 1000);
    }
    EXPECT_TRUE(reported) << button;
  }
}

TEST_F(XuControlWindowTest, HoverBoxShowsOverTheWindowWhenHoverIsOn) {
  make(XU_CONTROL_CYCLER, 1, 1);
  XuHoverBox& box = cw_.hoverBox;
  ASSERT_NE(box.frame, 0u);
  EXPECT_EQ(box.owner, HWND_DESKTOP);
  EXPECT_STREQ(box.font, "8.Helv");
  EXPECT_EQ((std::vector<int32_t>{box.textColor, box.backColor, box.alignment, box.placement}),
            (std::vector<int32_t>{CLR_BLACK, CLR_YELLOW, 1, 0}));
  EXPECT_STREQ(cw_.hoverText, "");
  // The hover text is written straight into the block after creation, and the box picks it up when
  // it appears.
  snprintf(cw_.hoverText, sizeof cw_.hoverText, "%s", "Korvid");
  xutest::pointerOver(cw_.window, 20, 20);
  // A small further move over the window follows, so that there is pointer motion inside it to
  // start the hover.
  xutest::stepOver(cw_.window, 22, 20);
  EXPECT_TRUE(xutest::pumpUntil([&] { return isWindowVisible(box.frame); }));
  EXPECT_STREQ(box.text, "Korvid");
  EXPECT_EQ(box.target, cw_.window);
}

TEST_F(XuControlWindowTest, PositionAndShow) {
  XuControlWindow none{};
  EXPECT_EQ(XuControlWindowPosition(&none, 0, 0, 10, 10), 0);
  EXPECT_EQ(XuControlWindowShow(&none, 1), 0);
  make(XU_CONTROL_CYCLER, 1);
  // The result packs the width above the height: 60 * 65536 + 45. The window ends up at x 9 and y
  // 7, because y is passed first.
  EXPECT_EQ(XuControlWindowPosition(&cw_, 7, 9, 45, 60), 60 * 65536 + 45);
  SWP p = xutest::posOf(cw_.window);
  EXPECT_EQ((std::vector<int32_t>{p.x, p.y, p.cx, p.cy}), (std::vector<int32_t>{9, 7, 60, 45}));
  EXPECT_TRUE(isWindowVisible(cw_.window));
  EXPECT_EQ(queryWindow(owner_.hwnd, QW_TOP), cw_.window);
  // The results follow the same pattern as for the control bar. Visibility is checked before the
  // position call, so the show call must change the window by itself, and positioning a hidden
  // window returns 0.
  struct Step { int32_t show, result; bool visible; int32_t placed; } steps[] = {
      {1, 1, true, 60 * 65536 + 45}, {0, 1, false, 0}, {0, 0, false, 0}, {1, 0, true, 60 * 65536 + 45},
      {2, 1, false, 0}, {2, 2, false, 0}, {1, 0, true, 60 * 65536 + 45}};
  for (const Step& s : steps) {
    EXPECT_EQ(XuControlWindowShow(&cw_, s.show), s.result) << s.show;
    EXPECT_EQ(isWindowVisible(cw_.window), s.visible) << s.show;
    EXPECT_EQ(XuControlWindowPosition(&cw_, 7, 9, 45, 60), s.placed) << s.show;
  }
}

TEST_F(XuControlWindowTest, ResetRefillAndDestroyFreeTheBitmapsTheyOwn) {
  make(XU_CONTROL_CYCLER, 3);
  HBITMAP handed = loadBitmap(nullptr, kModule, kBlueId);
  XuControlWindowSetEntry(&cw_, 0, 1, XU_ENTRY_RESOURCE, kModule, kGreenId, "", 0, 0, "");
  XuControlWindowSetEntry(&cw_, 1, 1, XU_ENTRY_HANDLE, 0, reinterpret_cast<uintptr_t>(handed), "",
                          0, 0, "");
  ASSERT_NE(cw_.entries[0].bitmap, nullptr);
  EXPECT_EQ(cw_.entries[1].bitmap, handed);
  // The baseline includes one bitmap loaded by the window and one handed to it.
  const uint32_t held = queryBitmapCount();

  // The same handle again stays as it is; a new resource frees the bitmap it replaces.
  XuControlWindowSetEntry(&cw_, 1, 1, XU_ENTRY_HANDLE, 0, reinterpret_cast<uintptr_t>(handed), "",
                          0, 0, "");
  EXPECT_EQ(queryBitmapCount(), held);
  EXPECT_EQ(cw_.entries[1].bitmap, handed);
  // One bitmap is loaded and one freed, so the count stays level.
  XuControlWindowSetEntry(&cw_, 0, 1, XU_ENTRY_RESOURCE, kModule, kBlueId, "", 0, 0, "");
  EXPECT_EQ(queryBitmapCount(), held);
  EXPECT_NE(cw_.entries[0].bitmap, nullptr);
  EXPECT_EQ(cw_.entries[1].bitmap, handed);

  // Reset frees the loaded bitmap and the handed one, which the window owns since.
  XuControlWindowReset(&cw_, 2);
  EXPECT_EQ(queryBitmapCount(), held - 2);
  EXPECT_EQ(cw_.entryCount, 2);
  EXPECT_EQ(cw_.entries[1].kind, XU_ENTRY_EMPTY);

  XuControlWindowSetEntry(&cw_, 1, 1, XU_ENTRY_RESOURCE, kModule, kGreenId, "", 0, 0, "");
  // Loading into the emptied table adds one to held - 2, and the destroy takes it away again.
  EXPECT_EQ(queryBitmapCount(), held - 1);
  HWND window = cw_.window;
  XuControlWindowDestroy(&cw_);
  EXPECT_EQ(queryBitmapCount(), held - 2);
  EXPECT_FALSE(isWindow(window));
}

}  // namespace
