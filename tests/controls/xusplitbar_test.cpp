// The split bar: placement along its owner, its two dark edges, dragging with the real
// pointer (one XUM_SPLITMOVED at the release, none for a click) and showing.
#include <gtest/gtest.h>

#include <vector>

#include "controls/xuharness.h"
#include "controls/xusplitbar.h"
#include "platform/system.h"

using namespace pm;
using xutest::Msg;

namespace {

// Gives each test an owner of 600 by 400 and a zeroed bar, whose window handle stays 0 until
// XuSplitBarCreate fills it in.
class XuSplitBarTest : public testing::Test {
 protected:
  XuSplitBarTest() : owner_(600, 400) {}
  ~XuSplitBarTest() override {
    // This runs before the members are destroyed, so the bar goes while its owner still exists.
    if (bar_.split) XuSplitBarDestroy(&bar_);
  }
  // Position and size within the owner. y counts from the owner's bottom edge upwards.
  std::vector<int> rect() {
    SWP s = xutest::posOf(bar_.split);
    return {s.x, s.y, s.cx, s.cy};
  }

  xutest::Owner owner_;
  XuSplitBar bar_{};
};

TEST_F(XuSplitBarTest, PlacedAlongTheOwnerLessTheMargins) {
  // Orientation 1 is a vertical bar, 0 a horizontal one. The length is the owner's less both
  // margins: 400 - 20 - 60 = 320 for the vertical bar, 600 - 10 - 30 = 560 for the horizontal one.
  // The start margin is also the bar's offset, from the bottom or from the left.
  struct Case { int32_t orientation, start, end, position; std::vector<int> rect; int sv; } cases[] = {
      {1, 20, 60, 300, {300, 20, 4, 320}, SV_CXSIZEBORDER},
      {0, 10, 30, 150, {10, 150, 560, 4}, SV_CYSIZEBORDER}};
  for (const Case& c : cases) {
    XuSplitBarCreate(owner_.hwnd, c.orientation, &bar_);
    // A new bar stays hidden until it is first placed.
    EXPECT_FALSE(isWindowVisible(bar_.split));
    EXPECT_EQ(XuSplitBarPosition(&bar_, c.start, c.end, c.position), querySysValue(c.sv));
    EXPECT_EQ(querySysValue(c.sv), 4);
    EXPECT_EQ(rect(), c.rect) << c.orientation;
    EXPECT_TRUE(isWindowVisible(bar_.split));
    EXPECT_EQ((std::vector<int>{bar_.startMargin, bar_.endMargin}), (std::vector<int>{c.start, c.end}));
    XuSplitBarDestroy(&bar_);
  }
}

TEST_F(XuSplitBarTest, DarkEdgesOnTheLongSides) {
  struct Px { int32_t x, y, color; };
  // Of the four pixels across the bar the outer two, 0 and 3, are dark and the inner ones pale.
  // The last point of each row lies on a short end and is pale, so no edge is drawn there.
  struct Case { int32_t orientation; std::vector<Px> pels; } cases[] = {
      {1, {{0, 100, CLR_DARKGRAY}, {3, 100, CLR_DARKGRAY}, {1, 100, CLR_PALEGRAY}, {2, 0, CLR_PALEGRAY}}},
      {0, {{100, 0, CLR_DARKGRAY}, {100, 3, CLR_DARKGRAY}, {100, 1, CLR_PALEGRAY}, {0, 2, CLR_PALEGRAY}}}};
  for (const Case& c : cases) {
    XuSplitBarCreate(owner_.hwnd, c.orientation, &bar_);
    XuSplitBarPosition(&bar_, 0, 0, 200);
    xutest::Pixels shown(bar_.split);
    ASSERT_TRUE(shown.ok);
    for (const Px& p : c.pels)
      EXPECT_EQ(shown.at(p.x, p.y), xutest::rgb(p.color)) << c.orientation << " " << p.x << "," << p.y;
    XuSplitBarDestroy(&bar_);
  }
}

TEST_F(XuSplitBarTest, DragFollowsThePointerAndReportsOnceAtTheRelease) {
  XuSplitBarCreate(owner_.hwnd, 1, &bar_);
  XuSplitBarPosition(&bar_, 20, 60, 300);
  // The press is one pixel inside the bar, which stands at 300. The bar still ends at the
  // pointer's own coordinate, 350, so the distance from its edge to the press is not kept.
  xutest::pointerOver(owner_.hwnd, 301, 200);
  xutest::button1(true);
  for (int32_t x = 310; x <= 350; x += 10) xutest::pointerOver(owner_.hwnd, x, 200);
  EXPECT_TRUE(xutest::pumpUntil([&] { return rect()[0] == 350; })) << rect()[0];
  EXPECT_EQ(rect()[1], 20);  // the start margin
  // While the button is down the bar holds the capture, and its owner hears nothing yet.
  EXPECT_EQ(queryCapture(), bar_.split);
  EXPECT_TRUE(xutest::received().empty());
  // The release comes at a new place, so the report must carry 360 and not the 350 last seen. The
  // height of 180 plays no part for a vertical bar.
  xutest::pointerOver(owner_.hwnd, 360, 180);
  xutest::button1(false);
  EXPECT_TRUE(xutest::pumpUntil([] { return !xutest::received().empty(); }));
  // Pumping on after the first message gives a second one time to arrive and fail the test.
  xutest::pumpFor(50);
  EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_SPLITMOVED, 360, 0}}));
  EXPECT_EQ(queryCapture(), 0u);
}

TEST_F(XuSplitBarTest, ClickWithoutMovingPostsNothing) {
  XuSplitBarCreate(owner_.hwnd, 1, &bar_);
  XuSplitBarPosition(&bar_, 20, 60, 300);
  xutest::pointerOver(owner_.hwnd, 301, 200);
  xutest::button1(true);
  xutest::button1(false);
  // Both messages that can end a drag are sent although none was begun, and neither may report a
  // move.
  sendMsg(bar_.split, WM_ENDDRAG, 0, 1);
  sendMsg(bar_.split, WM_BUTTON1MOTIONEND, 0, 0);
  xutest::pumpFor(100);
  EXPECT_TRUE(xutest::received().empty());
  EXPECT_EQ(rect()[0], 300);
}

// A press that is the second of a double click may start a drag too; its release ends it.
TEST_F(XuSplitBarTest, DragStartedByTheSecondPressOfADoubleClickEnds) {
  XuSplitBarCreate(owner_.hwnd, 1, &bar_);
  XuSplitBarPosition(&bar_, 20, 60, 300);
  xutest::pointerOver(owner_.hwnd, 301, 200);
  // A press, a release and a press at the same spot make the last press the second of a double
  // click.
  xutest::button1(true);
  xutest::button1(false);
  xutest::button1(true);
  for (int32_t x = 310; x <= 340; x += 10) xutest::pointerOver(owner_.hwnd, x, 200);
  EXPECT_TRUE(xutest::pumpUntil([&] { return rect()[0] == 340; })) << rect()[0];
  xutest::button1(false);
  EXPECT_TRUE(xutest::pumpUntil([] { return !xutest::received().empty(); }));
  xutest::pumpFor(50);
  EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_SPLITMOVED, 340, 0}}));
  EXPECT_EQ(queryCapture(), 0u);
  // With the button up the bar no longer follows the pointer.
  xutest::pointerOver(owner_.hwnd, 380, 200);
  EXPECT_EQ(rect()[0], 340);
}

// The layer's two ways of starting and ending a drag, synthesized: the coordinate is the
// pointer's, signed, so that a release below or left of the owner reads as negative.
TEST_F(XuSplitBarTest, HorizontalBarReportsThePointersHeight) {
  XuSplitBarCreate(owner_.hwnd, 0, &bar_);
  XuSplitBarPosition(&bar_, 10, 10, 100);
  xutest::pointerOver(owner_.hwnd, 200, 150);
  sendMsg(bar_.split, WM_BEGINDRAG, 0, 1);
  // The message carries 0 as its position, yet the bar goes to 150: the place is read from the
  // pointer itself.
  sendMsg(bar_.split, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(rect()[1], 150);
  EXPECT_EQ(rect()[0], 10);
  xutest::pointerTo(10, 10);  // below the owner: a negative height
  // Two endings for one drag. The first reports, and the second finds no drag left, so a single
  // message is expected.
  sendMsg(bar_.split, WM_BUTTON1MOTIONEND, 0, 0);
  sendMsg(bar_.split, WM_ENDDRAG, 0, 1);
  xutest::pumpFor(50);
  POINTL below{10, 10};
  // The report is in the owner's coordinates, so the screen point is mapped before comparing. The
  // assertion after it makes sure that the owner really lies above that point.
  mapWindowPoints(HWND_DESKTOP, owner_.hwnd, &below, 1);
  ASSERT_LT(below.y, 0);
  EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_SPLITMOVED, below.y, 0}}));
  // Left of the owner, with a vertical bar.
  XuSplitBarDestroy(&bar_);
  // The first bar's report has to go, or it would be counted with the second's.
  xutest::received().clear();
  XuSplitBarCreate(owner_.hwnd, 1, &bar_);
  XuSplitBarPosition(&bar_, 10, 10, 100);
  xutest::pointerOver(owner_.hwnd, 100, 150);
  sendMsg(bar_.split, WM_BEGINDRAG, 0, 1);
  // Thirty pixels left of the owner, mapped to the screen because pointerTo takes screen
  // coordinates. Read as unsigned, -30 would come out as a large positive number.
  POINTL left{-30, 150};
  mapWindowPoints(owner_.hwnd, HWND_DESKTOP, &left, 1);
  xutest::pointerTo(left.x, left.y);
  sendMsg(bar_.split, WM_ENDDRAG, 0, 1);
  xutest::pumpFor(50);
  EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_SPLITMOVED, -30, 0}}));
}

TEST_F(XuSplitBarTest, ShowReportsTheChangeAndHiddenBarsHaveNoThickness) {
  // A zeroed bar has no window, and both calls answer 0 for it.
  XuSplitBar none{};
  EXPECT_EQ(XuSplitBarShow(&none, 1), 0);
  EXPECT_EQ(XuSplitBarPosition(&none, 0, 0, 0), 0);
  XuSplitBarCreate(owner_.hwnd, 1, &bar_);
  // The steps build on each other. 1 shows the bar, while 0, 2 and -1 hide it. Hiding a shown bar
  // gives 1, hiding a hidden one gives back the value passed, as 2 does, and showing a hidden one
  // gives 0. A newly created bar answers 1 to its first show.
  struct Step { int32_t show, result; bool visible; int32_t thickness; } steps[] = {
      {1, 1, true, 4}, {0, 1, false, 0}, {0, 0, false, 0}, {1, 0, true, 4},
      {2, 1, false, 0}, {2, 2, false, 0}, {1, 0, true, 4}, {-1, 1, false, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(XuSplitBarShow(&bar_, s.show), s.result) << s.show;
    // Placed before visibility is checked, because a new bar's window appears with its first
    // placement. A hidden bar takes no thickness and stays hidden.
    EXPECT_EQ(XuSplitBarPosition(&bar_, 0, 0, 100), s.thickness) << s.show;
    EXPECT_EQ(isWindowVisible(bar_.split), s.visible) << s.show;
  }
}

}  // namespace
