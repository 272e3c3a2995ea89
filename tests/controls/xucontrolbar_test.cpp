// The control bar hosting a real check box: metrics from the bar's font, placement with the
// hanging drop-down part, forwarding of the hosted control's notifications only, enabling,
// painting and showing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "controls/xucontrolbar.h"
#include "controls/xuharness.h"
#include "platform/ctl_button.h"

using namespace pm;
using xutest::Msg;

namespace {

// Checks a bar window that hosts an auto check box against a 400 x 400 owner window. The fixture
// creates the bar before a test body runs and destroys it afterwards. Layout takes two calls: the
// metrics call stores sizes in the block, then the position call turns them into window rectangles
// and returns the height used. The tests read the results back from the block, the real windows,
// the owner's recorded messages and the screen pixels.
constexpr uint16_t kId = 1106;

class XuControlBarTest : public testing::Test {
 protected:
  XuControlBarTest() : owner_(400, 400) {
    // The block starts as garbage, so the zero fields checked after creation must have been
    // cleared by the create call.
    memset(&bar_, 0x5A, sizeof bar_);
    XuControlBarCreate(owner_.hwnd, &bar_, WC_BUTTON, BS_AUTOCHECKBOX, kId);
  }
  ~XuControlBarTest() override {
    if (bar_.bar) XuControlBarDestroy(&bar_);
  }
  std::vector<int> rectOf(HWND hwnd) {
    SWP s = xutest::posOf(hwnd);
    return {s.x, s.y, s.cx, s.cy};
  }

  xutest::Owner owner_;
  XuControlBar bar_;
};

TEST_F(XuControlBarTest, CreationClearsTheBlockAndHostsTheControl) {
  EXPECT_EQ((std::vector<int>{bar_.visible, bar_.controlId, bar_.controlHeight, bar_.controlWidth, bar_.extraHeight}),
            (std::vector<int>{1, kId, 0, 0, 0}));
  EXPECT_EQ(bar_.owner, owner_.hwnd);
  EXPECT_EQ(queryClassName(bar_.bar), "XuControlBarClass");
  // The window keeps the address of the block, so the block must stay in place while the bar
  // exists.
  EXPECT_EQ(queryWindowPtr(bar_.bar, QWL_USER), reinterpret_cast<MPARAM>(&bar_));
  EXPECT_EQ(windowFromId(bar_.bar, kId), bar_.control);
  EXPECT_EQ(queryWindow(bar_.control, QW_OWNER), bar_.bar);
  // The visible field is already 1, yet the window stays hidden until it is positioned.
  EXPECT_FALSE(isWindowVisible(bar_.bar));
}

// With a font of maximum baseline extent 15 and 5 lines: a 22-pixel control in a 32-pixel
// bar, the window 97 high at y = -70.
TEST_F(XuControlBarTest, MetricsComeFromTheBarsFont) {
  ASSERT_EQ(xutest::baselineExtent("9.Helv"), 15);
  setPresParamFont(bar_.bar, "9.Helv");
  // Zero height means one and a half times the font extent: 15 * 15 / 10 = 22. Five lines add 5 *
  // 15 = 75 below the control, so its y is 5 - 75 = -70 and its height 22 + 75 = 97.
  XuControlBarSetMetrics(&bar_, 0, 0, 5);
  EXPECT_EQ((std::vector<int>{bar_.controlHeight, bar_.controlWidth, bar_.extraHeight}),
            (std::vector<int>{22, 0, 75}));
  EXPECT_EQ(XuControlBarPosition(&bar_, 360, 0), 32);
  EXPECT_EQ(rectOf(bar_.bar), (std::vector<int>{0, 328, 400, 32}));
  EXPECT_EQ(rectOf(bar_.control), (std::vector<int>{5, -70, 390, 97}));
  EXPECT_TRUE(isWindowVisible(bar_.control));
  EXPECT_EQ(queryWindow(bar_.bar, QW_BOTTOM), bar_.control);
}

TEST_F(XuControlBarTest, GivenSizesAndNoDropDown) {
  int32_t e = xutest::baselineExtent("8.Helv");
  // Zero bar width takes the owner's 400, and zero control width leaves 5 pixels on both sides, as
  // in 250 - 10 = 240. A line count of -1 adds nothing, like 0.
  struct Case { int32_t height, width, lines, top, barWidth; std::vector<int> bar, control; } cases[] = {
      {22, 200, 0, 400, 0, {0, 368, 400, 32}, {5, 5, 200, 22}},
      {22, 0, -1, 300, 250, {0, 268, 250, 32}, {5, 5, 240, 22}},
      {0, 0, 0, 400, 0, {0, 400 - e * 15 / 10 - 10, 400, e * 15 / 10 + 10}, {5, 5, 390, e * 15 / 10}},
      {30, 0, 2, 400, 0, {0, 360, 400, 40}, {5, 5 - 2 * e, 390, 30 + 2 * e}}};
  for (const Case& c : cases) {
    XuControlBarSetMetrics(&bar_, c.height, c.width, c.lines);
    EXPECT_EQ(XuControlBarPosition(&bar_, c.top, c.barWidth), c.bar[3]);
    EXPECT_EQ(rectOf(bar_.bar), c.bar) << c.height << " " << c.lines;
    EXPECT_EQ(rectOf(bar_.control), c.control) << c.height << " " << c.lines;
  }
}

TEST_F(XuControlBarTest, ForwardsOnlyTheHostedControlsNotifications) {
  XuControlBarSetMetrics(&bar_, 0, 0, 0);
  XuControlBarPosition(&bar_, 400, 0);
  EXPECT_EQ(sendMsg(bar_.bar, WM_CONTROL, mpFrom2Short(kId, 7), 1234), 0);
  EXPECT_TRUE(xutest::received().empty());  // posted, not sent
  EXPECT_EQ(sendMsg(bar_.bar, WM_CONTROL, mpFrom2Short(999, 7), 77), 0);
  // A real click carries the control's handle as its second parameter, which must arrive
  // unchanged.
  sendMsg(bar_.control, BM_CLICK, 0, 0);
  xutest::pumpFor(50);
  EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_CONTROLBARNOTIFY, 7, 1234},
                                                   {XUM_CONTROLBARNOTIFY, BN_CLICKED, static_cast<MPARAM>(bar_.control)}}));
}

TEST_F(XuControlBarTest, EnableGoesToTheHostedControl) {
  XuControlBarEnable(&bar_, 0);
  EXPECT_FALSE(isWindowEnabled(bar_.control));
  EXPECT_TRUE(isWindowEnabled(bar_.bar));
  // A value other than 1 also enables the control.
  XuControlBarEnable(&bar_, 3);
  EXPECT_TRUE(isWindowEnabled(bar_.control));
}

TEST_F(XuControlBarTest, WhiteLeftEdgeDarkBottomAndRight) {
  XuControlBarSetMetrics(&bar_, 22, 0, 0);
  XuControlBarPosition(&bar_, 400, 0);
  xutest::Pixels shown(bar_.bar);
  ASSERT_TRUE(shown.ok);
  // Row 0 is the bottom. White wins the lower left corner, and the pale pixels next to the edges
  // prove the lines are one pixel thick.
  struct Px { int32_t x, y, color; } pels[] = {
      {0, 15, CLR_WHITE}, {0, 0, CLR_WHITE}, {0, 31, CLR_WHITE}, {1, 0, CLR_DARKGRAY},
      {200, 0, CLR_DARKGRAY}, {399, 15, CLR_DARKGRAY}, {399, 31, CLR_DARKGRAY},
      {200, 31, CLR_PALEGRAY}, {398, 15, CLR_PALEGRAY}, {1, 15, CLR_PALEGRAY}};
  for (const Px& p : pels) EXPECT_EQ(shown.at(p.x, p.y), xutest::rgb(p.color)) << p.x << "," << p.y;
}

TEST_F(XuControlBarTest, ShowReportsTheChangeAndHiddenBarsHaveNoHeight) {
  XuControlBar none{};
  EXPECT_EQ(XuControlBarShow(&none, 1), 0);
  EXPECT_EQ(XuControlBarPosition(&none, 400, 0), 0);
  XuControlBarSetMetrics(&bar_, 22, 0, 0);
  // Only 1 shows the bar. The first 2 hides it and returns 1, a second 2 returns 2, and going back
  // to 1 returns 0.
  struct Step { int32_t show, result; bool visible; int32_t height; } steps[] = {
      {1, 1, true, 32}, {0, 1, false, 0}, {0, 0, false, 0}, {1, 0, true, 32},
      {2, 1, false, 0}, {2, 2, false, 0}, {1, 0, true, 32}};
  for (const Step& s : steps) {
    EXPECT_EQ(XuControlBarShow(&bar_, s.show), s.result) << s.show;
    EXPECT_EQ(XuControlBarPosition(&bar_, 400, 0), s.height) << s.show;
    EXPECT_EQ(isWindowVisible(bar_.bar), s.visible) << s.show;
  }
  // The handle is copied first, so the check after the destroy doesn't depend on the block.
  HWND control = bar_.control;
  XuControlBarDestroy(&bar_);
  EXPECT_FALSE(isWindow(control));
}

}  // namespace
