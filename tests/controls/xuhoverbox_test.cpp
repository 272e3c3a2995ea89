// The hover box on the desktop: its size from the text, both placements, the pointer test
// with the previous request's id, the 200 ms timer, painting and destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/xuharness.h"
#include "controls/xuhoverbox.h"
#include "platform/system.h"

using namespace pm;

namespace {

// Two targets with window ids 5 and 7 side by side in an owner whose lower left is the
// desktop's, so that desktop and owner coordinates agree.
class XuHoverBoxTest : public testing::Test {
 protected:
  // The owner comes first, since its constructor registers the class both targets use. The pointer
  // ends at (100, 100), over t5, which covers x from 0 to 149; t7 begins at 150.
  XuHoverBoxTest() : owner_(0, 0, 300, 300) {
    t5_ = createWindow(owner_.hwnd, "XuTestOwner", "", WS_VISIBLE, 0, 0, 150, 300, owner_.hwnd, HWND_TOP, 5);
    t7_ = createWindow(owner_.hwnd, "XuTestOwner", "", WS_VISIBLE, 150, 0, 150, 300, owner_.hwnd, HWND_TOP, 7);
    XuHoverBoxCreate(HWND_DESKTOP, &box_);
    XuHoverBoxSetFont(&box_, "8.Helv");
    XuHoverBoxSetColors(&box_, CLR_BLACK, CLR_YELLOW);
    XuHoverBoxSetText(&box_, "Reload");
    xutest::pointerTo(100, 100);
  }
  ~XuHoverBoxTest() override {
    // A test may have destroyed the box itself. Otherwise it goes here, while owner_ and its
    // targets still exist.
    if (isWindow(box_.frame)) XuHoverBoxDestroy(&box_);
  }
  bool shown() { return isWindowVisible(box_.frame); }
  std::vector<int> frameRect() {
    SWP swp = xutest::posOf(box_.frame);
    return {swp.x, swp.y, swp.cx, swp.cy};
  }

  xutest::Owner owner_;
  HWND t5_, t7_;
  XuHoverBox box_;
};

TEST_F(XuHoverBoxTest, CreationClearsTheBlockAndPlacesBesideThePointer) {
  XuHoverBox fresh;
  // Filled with a non-zero pattern, so that the zeros expected below can only come from
  // XuHoverBoxCreate.
  memset(&fresh, 0x5A, sizeof fresh);
  HWND frame = XuHoverBoxCreate(HWND_DESKTOP, &fresh);
  EXPECT_EQ(fresh.frame, frame);
  EXPECT_EQ(fresh.owner, HWND_DESKTOP);
  EXPECT_EQ(queryClassName(fresh.client), "XuHoverBoxClass");
  EXPECT_EQ(queryWindowPtr(fresh.client, QWL_USER), reinterpret_cast<MPARAM>(&fresh));
  EXPECT_EQ((std::vector<int>{fresh.placement, fresh.showing, fresh.spare, fresh.reserved, fresh.targetId}),
            (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_STREQ(fresh.text, "");
  EXPECT_NE(fresh.timer, 0u);
  EXPECT_FALSE(isWindowVisible(frame));
  XuHoverBoxDestroy(&fresh);
  EXPECT_FALSE(isWindow(frame));
  // The block belongs to the caller, so its handles can still be read after the windows are gone.
  EXPECT_FALSE(isWindow(fresh.client));
}

TEST_F(XuHoverBoxTest, TextSetsTheSizeFromItsDisplayForm) {
  HPS ps = createMemoryPS(100, 100);
  setFont(ps, "8.Helv");
  RECTL extent{0, 0, 100, 100};
  // The displayed form has a blank on each side, and DT_QUERYEXTENT has the rectangle set to the
  // text's size instead of drawing. The box is 10 pixels larger each way.
  drawText(ps, " Back ", -1, &extent, CLR_DEFAULT, CLR_DEFAULT, DT_QUERYEXTENT);
  destroyMemoryPS(ps);
  EXPECT_EQ(XuHoverBoxSetText(&box_, "Back"), 1);
  EXPECT_EQ(box_.width, extent.xRight - extent.xLeft + 10);
  EXPECT_EQ(box_.height, extent.yTop - extent.yBottom + 10);
  // 0 reports that the text is unchanged.
  EXPECT_EQ(XuHoverBoxSetText(&box_, "Back"), 0);
  std::string address(255, 'a');
  // The 255 characters are cut to 127. The comparison for an unchanged text must use the cut form
  // too, or the same long text would count as new each time.
  EXPECT_EQ(XuHoverBoxSetText(&box_, address.c_str()), 1);
  EXPECT_EQ(strlen(box_.text), 127u);
  EXPECT_EQ(XuHoverBoxSetText(&box_, address.c_str()), 0);  // the same text once cut
}

TEST_F(XuHoverBoxTest, BesideThePointerFollowsEveryRequest) {
  // The expected rectangles hold only for a pointer of 32 x 32.
  ASSERT_EQ(querySysValue(SV_CXPOINTER), 32);
  ASSERT_EQ(querySysValue(SV_CYPOINTER), 32);
  // A fixed size keeps the expected positions independent of the font.
  box_.width = 60;
  box_.height = 20;
  XuHoverBoxShowFor(&box_, t5_, 0, 1);
  ASSERT_TRUE(xutest::pumpUntil([&] { return shown(); }));
  // With the pointer at (100, 100) the box starts 2 pixels to its right, and its top, 64 + 20 =
  // 84, lies 16 below it. At (110, 150) the same offsets give 112 and 114.
  EXPECT_EQ(frameRect(), (std::vector<int>{102, 64, 60, 20}));
  xutest::pointerTo(110, 150);
  XuHoverBoxShowFor(&box_, t5_, 0, 1);
  EXPECT_EQ(frameRect(), (std::vector<int>{112, 114, 60, 20}));
}

TEST_F(XuHoverBoxTest, UnderTheTargetStaysWhileShowing) {
  XuHoverBoxSetPlacement(&box_, 0);
  XuHoverBoxShowFor(&box_, t5_, 0, 1);
  EXPECT_EQ(frameRect(), (std::vector<int>{0, -300, box_.width, box_.height}));
  EXPECT_TRUE(shown());
  // The new text changes the width in the block, while the frame keeps its old size until it is
  // placed again.
  XuHoverBoxSetText(&box_, "Longer text now");
  xutest::pointerTo(120, 200);
  // With this placement a request for a box already showing ends early: id 9 is not stored and
  // targetId stays 0.
  XuHoverBoxShowFor(&box_, t5_, 9, 1);
  EXPECT_EQ(xutest::posOf(box_.frame).x, 0);
  EXPECT_NE(xutest::posOf(box_.frame).cx, box_.width);  // not placed again
  EXPECT_EQ(box_.targetId, 0);
}

// Each request is tested with the id of the one before it.
TEST_F(XuHoverBoxTest, RequestsAreTestedWithThePreviousId) {
  // The steps form a chain, so their order matters. The id is stored even when the box is not
  // shown: the fourth step fails against 7 but leaves 5 behind, and that lets the same request
  // pass in the fifth.
  struct Step { HWND target; int32_t id, show; bool shown; int32_t storedId; } steps[] = {
      {t5_, 5, 1, true, 5},    // id 0 before: any window
      {t5_, 5, 1, true, 5},
      {t7_, 7, 1, false, 7},   // the pointer is not over t7
      {t5_, 5, 1, false, 5},   // t5 is not window 7
      {t5_, 5, 1, true, 5},
      {t5_, 5, 0, false, 5}};
  for (const Step& s : steps) {
    XuHoverBoxShowFor(&box_, s.target, s.id, s.show);
    EXPECT_EQ(shown(), s.shown) << &s - steps;
    EXPECT_EQ(box_.showing, s.shown ? 1 : 0) << &s - steps;
    EXPECT_EQ(box_.targetId, s.storedId) << &s - steps;
    EXPECT_EQ(box_.target, s.target);
  }
}

TEST_F(XuHoverBoxTest, TimerHidesTheBoxOnceThePointerHasLeft) {
  XuHoverBoxShowFor(&box_, t5_, 5, 1);
  ASSERT_TRUE(shown());
  // The box's own timer would fire while pointerTo pumps messages and hide the box early; from
  // here only the messages sent by hand count.
  stopTimer(box_.client, 100);
  xutest::pointerTo(200, 100);  // over t7
  // A timer id other than the box's 100 is ignored, although the pointer has left t5.
  sendMsg(box_.client, WM_TIMER, 55, 0);
  EXPECT_TRUE(shown());
  sendMsg(box_.client, WM_TIMER, 100, 0);
  EXPECT_FALSE(shown());
  EXPECT_EQ(box_.showing, 0);
  sendMsg(box_.client, WM_TIMER, 100, 0);  // nothing to hide
  EXPECT_FALSE(shown());

  xutest::pointerTo(100, 100);
  XuHoverBoxShowFor(&box_, t5_, 5, 1);  // restarts the timer
  ASSERT_TRUE(shown());
  // 250 ms is longer than the timer's 200, so it has fired at least once with the pointer still
  // over t5.
  xutest::pumpFor(250);
  EXPECT_TRUE(shown());
  xutest::pointerTo(200, 100);
  EXPECT_TRUE(xutest::pumpUntil([&] { return !shown(); }, 1000));
}

// The leftmost dark column of the painted text: further right when centred.
TEST_F(XuHoverBoxTest, PaintsTheTextOnItsBackgroundWithTheAlignment) {
  XuHoverBoxSetText(&box_, "W");
  // Far wider than one letter, so that the three alignments put it in clearly different places.
  box_.width = 120;
  XuHoverBoxShowFor(&box_, t5_, 0, 1);
  ASSERT_TRUE(xutest::pumpUntil([&] { return xutest::posOf(box_.client).cx == 120; }));
  // Sets the alignment, takes the pixels and scans column by column from the left, so the first
  // black pixel found gives the leftmost column; -1 if there is none. Only pure black counts,
  // which passes over blended edges of the letter.
  auto firstInk = [&](int32_t alignment) {
    XuHoverBoxSetAlignment(&box_, alignment);
    xutest::Pixels shown(box_.client);
    EXPECT_TRUE(shown.ok);
    SWP c = xutest::posOf(box_.client);
    EXPECT_EQ(shown.at(1, 1), xutest::rgb(CLR_YELLOW));
    for (int32_t x = 0; x < c.cx; ++x)
      for (int32_t y = 0; y < c.cy; ++y)
        if (shown.at(x, y) == 0x000000u) return x;
    return -1;
  };
  int32_t left = firstInk(0), centred = firstInk(1), right = firstInk(2);
  EXPECT_GE(left, 0);
  EXPECT_GT(centred, left + 20);
  EXPECT_GT(right, centred + 20);
  EXPECT_EQ(box_.alignFlags, DT_RIGHT);
  // An alignment out of range leaves the flags as they were.
  XuHoverBoxSetAlignment(&box_, 9);
  EXPECT_EQ(box_.alignFlags, DT_RIGHT);
  EXPECT_EQ(queryPresParamFont(box_.client, QPF_NOINHERIT), "8.Helv");
}

}  // namespace
