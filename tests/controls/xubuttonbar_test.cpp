// The button bar driven through its operations and the real pointer: button places, the
// bar's thickness, showing, the state machine, the painting table with the hover frame,
// clicks released inside or outside, and the shared hover box following the latch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/xubuttonbar.h"
#include "controls/xuhoverbox.h"
#include "controls/xuharness.h"
#include "platform/ctl_button.h"
#include "platform/resources.h"

using namespace pm;
using xutest::Msg;

namespace {

// Builds button bars in a 400 by 300 owner window and checks their geometry, states, painted pels,
// posted clicks and hover box. Tests fill a bar through make and drive it with the bar's functions
// or the display's real pointer; XuButtonBarPosition places the bar and returns its thickness.
// Coordinates start at the lower left corner, so y grows upwards. Pointer actions arrive through
// the message loop, so tests wait with pumpUntil before they look or act again. Expected pels come
// from Reference, which draws the same 34 by 28 images by itself.
constexpr uint32_t kModule = 7;
// Image numbers start at 1 because an Entry gives 0 as its down image to say that it has none.
constexpr int32_t kRed = 1, kBlue = 2;

// The registered images serve the whole test run, so they are registered once. A failure leaves
// done false, and the next fixture tries again.
void registerImages() {
  static bool done = false;
  if (done) return;
  done = registerBitmap(kModule, kRed, xutest::solidXpm("#FF0000", 34, 28)) &&
         registerBitmap(kModule, kBlue, xutest::solidXpm("#0000FF", 34, 28));
}

// One row for XuButtonBarSetItem. The field down is the image for a pressed or latched button, 0
// for none; state is the starting state: 0 normal, 1 latched, 2 disabled.
struct Entry {
  int32_t id, kind, down;
  uint16_t state;
  const char* hover;
  const char* latched;
};

// The layer cannot list the desktop's windows; handles are handed out in order, so the
// shared box's client lies between the bar window and its first button.
XuHoverBox* sharedHoverBox(HWND bar, HWND firstButton) {
  // This relies on creation order: first the bar, then the hover box, then the buttons. Pass the
  // button that was created first, or the range may take in other buttons as well.
  for (HWND h = bar + 1; h < firstButton; ++h)
    if (queryClassName(h) == "XuHoverBoxClass")
      return reinterpret_cast<XuHoverBox*>(queryWindowPtr(h, QWL_USER));
  return nullptr;
}

// The bar is a zeroed structure until make fills it, so bar_.bar also tells whether there is
// something to destroy.
class XuButtonBarTest : public testing::Test {
 protected:
  XuButtonBarTest() : owner_(400, 300) { registerImages(); }
  ~XuButtonBarTest() override {
    // The destructor body runs before the members are destroyed, so the bar goes while its owner
    // window still exists.
    if (bar_.bar) XuButtonBarDestroy(&bar_);
  }

  // The order matters: the bar is created with its number of entries, the entries are set, and the
  // buttons are made from them last. An extent of 0 takes the length from the owner. A failed
  // ASSERT here leaves make alone; the calling test goes on.
  void make(int32_t orientation, const std::vector<Entry>& entries, int32_t extent = 0) {
    XuButtonBarCreate(owner_.hwnd, &bar_, orientation, static_cast<uint16_t>(entries.size()), 0, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      ASSERT_EQ(XuButtonBarSetItem(&bar_, static_cast<int32_t>(i), e.id, e.kind, kModule, kRed,
                                   e.down, e.state, e.hover, e.latched), 1);
    }
    XuButtonBarCreateButtons(&bar_, extent);
  }
  HWND button(int32_t id) { return windowFromId(bar_.bar, static_cast<uint16_t>(id)); }
  // Counts the real child windows, which shows whether an entry got a window of its own.
  int childCount() {
    int n = 0;
    HWND henum = beginEnumWindows(bar_.bar);
    while (getNextWindow(henum)) ++n;
    endEnumWindows(henum);
    return n;
  }

  xutest::Owner owner_;
  XuButtonBar bar_{};
};

const Entry kA{100, XU_ITEM_BUTTON, 0, 0, "A", ""};
const Entry kB{101, XU_ITEM_BUTTON, 0, 0, "B", ""};
const Entry kC{102, XU_ITEM_BUTTON, 0, 0, "C", ""};
const Entry kGap{0, XU_ITEM_SEPARATOR, 0, 0, "", ""};

TEST_F(XuButtonBarTest, HorizontalButtonsStartFiveInAndGapsTakeAQuarterWidth) {
  make(1, {kA, kB, kGap, kC});
  // The thickness is the image height of 28 with 5 on both sides. The bar sits at the top of the
  // owner, so its y is 300 - 38 = 262.
  EXPECT_EQ(XuButtonBarPosition(&bar_, 0), 38);
  SWP bar = xutest::posOf(bar_.bar);
  EXPECT_EQ((std::vector<int>{bar.x, bar.y, bar.cx, bar.cy}), (std::vector<int>{0, 262, 400, 38}));
  EXPECT_TRUE(isWindowVisible(bar_.bar));
  // The second button follows without a gap at 5 + 34 = 39. The separator adds 34 / 4, cut to 8,
  // so the third starts at 39 + 34 + 8 = 81.
  struct Want { int32_t id, x; } wants[] = {{100, 5}, {101, 39}, {102, 81}};
  for (const Want& w : wants) {
    SWP b = xutest::posOf(button(w.id));
    EXPECT_EQ((std::vector<int>{b.x, b.y, b.cx, b.cy}), (std::vector<int>{w.x, 5, 34, 28})) << w.id;
  }
  EXPECT_EQ(childCount(), 3);  // the separator has no window
  // A length of 250 replaces the owner's width of 400, which the 0 above had selected; the
  // thickness stays the same.
  EXPECT_EQ(XuButtonBarPosition(&bar_, 250), 38);
  EXPECT_EQ(xutest::posOf(bar_.bar).cx, 250);
}

TEST_F(XuButtonBarTest, EmptyBarStillTakesItsThickness) {
  make(1, {});
  EXPECT_EQ(XuButtonBarPosition(&bar_, 0), 38);
  EXPECT_EQ(xutest::posOf(bar_.bar).cy, 38);
  EXPECT_EQ(childCount(), 0);
}

// The first button hangs 5 below the top end, at 300 - 28 - 5 = 267. The separator takes 28 / 4 =
// 7, which puts the next at 267 - 28 - 7 = 232. The thickness is now the image width, 34 + 10 =
// 44.
TEST_F(XuButtonBarTest, VerticalButtonsRunDownFromTheExtent) {
  make(0, {kA, kGap, kB});
  EXPECT_EQ(xutest::posOf(button(100)).y, 300 - 28 - 5);
  EXPECT_EQ(xutest::posOf(button(100)).x, 5);
  EXPECT_EQ(xutest::posOf(button(101)).y, 267 - 28 - 7);
  EXPECT_EQ(XuButtonBarPosition(&bar_, 0), 44);
  SWP bar = xutest::posOf(bar_.bar);
  EXPECT_EQ((std::vector<int>{bar.x, bar.y, bar.cx, bar.cy}), (std::vector<int>{0, 0, 44, 300}));
  // The structure is used again after its destruction. With an extent of 200 the first button lies
  // at 200 - 28 - 5 = 167, whatever the owner's height.
  XuButtonBarDestroy(&bar_);
  make(0, {kA}, 200);
  EXPECT_EQ(xutest::posOf(button(100)).y, 167);
}

TEST_F(XuButtonBarTest, ShowReportsTheChangeAndHiddenBarsHaveNoThickness) {
  // A zeroed structure without a window is accepted: both calls answer 0.
  XuButtonBar none{};
  EXPECT_EQ(XuButtonBarShow(&none, 1), 0);
  EXPECT_EQ(XuButtonBarPosition(&none, 0), 0);
  make(1, {kA});
  XuButtonBarPosition(&bar_, 0);
  // The results for 1 and 0 are the visibility before the call. A 2 hides the bar too, but given
  // again on the hidden bar it answers 2, where a repeated 0 answers 0. The steps build on one
  // another, so their order matters.
  struct Step { int32_t show, result; bool visible; int32_t thickness; } steps[] = {
      {1, 1, true, 38}, {0, 1, false, 0}, {0, 0, false, 0}, {1, 0, true, 38},
      {2, 1, false, 0}, {2, 2, false, 0}, {1, 0, true, 38}};
  for (const Step& s : steps) {
    EXPECT_EQ(XuButtonBarShow(&bar_, s.show), s.result) << s.show;
    EXPECT_EQ(isWindowVisible(bar_.bar), s.visible) << s.show;
    EXPECT_EQ(XuButtonBarPosition(&bar_, 0), s.thickness) << s.show;
  }
}

TEST_F(XuButtonBarTest, StatesFollowLatchAndEnable) {
  make(1, {kA, kB});
  // A bar made for two entries has the indexes 0 and 1, so index 2 is refused.
  EXPECT_EQ(XuButtonBarSetItem(&bar_, 2, 1, XU_ITEM_BUTTON, 0, 0, 0, 0, "", ""), 0);
  EXPECT_EQ(XuButtonBarFindItem(&bar_, 101), 1);
  EXPECT_EQ(XuButtonBarFindItem(&bar_, 555), -1);
  enum Op { Latch, Enable };
  // Both operations return the old state and put a new one in its place. Just the argument 1
  // latches or enables; 7 unlatches and 5 disables. A state holds one value, so latching a
  // disabled button ends its disabling, and enabling a latched one ends its latch. The unknown id
  // 555 answers 0 and leaves the first entry as it was.
  struct Step { Op op; int32_t id, arg, previous; uint16_t state; } steps[] = {
      {Latch, 100, 1, 0, 1},  {Latch, 100, 7, 1, 0},  {Enable, 100, 0, 0, 2},
      {Latch, 100, 0, 2, 0},  {Latch, 100, 1, 0, 1},  {Enable, 100, 1, 1, 0},
      {Enable, 100, 5, 0, 2}, {Latch, 100, 1, 2, 1},  {Latch, 555, 1, 0, 1},
      {Enable, 555, 0, 0, 1}};
  for (const Step& s : steps) {
    int32_t previous = s.op == Latch ? XuButtonBarSetLatched(&bar_, s.id, s.arg)
                                     : XuButtonBarEnableButton(&bar_, s.id, s.arg);
    EXPECT_EQ(previous, s.previous) << s.op << " " << s.arg;
    EXPECT_EQ(bar_.items[0].state, s.state) << s.op << " " << s.arg;
    EXPECT_EQ(XuButtonBarIsLatched(&bar_, 100), s.state == 1);
    EXPECT_EQ(XuButtonBarIsEnabled(&bar_, 100), s.state != 2);
  }
  EXPECT_EQ(XuButtonBarIsLatched(&bar_, 555), 0);
  EXPECT_EQ(XuButtonBarIsEnabled(&bar_, 555), 0);
}

// Pixels of an image drawn on pale grey in a space of its own, the way a button shows it.
struct Reference {
  // An object owns its drawing space and bitmap. Refer to it by pointer, as the tables below do,
  // since a copy would destroy the same handles a second time.
  explicit Reference(int32_t bitmap, uint32_t mode) {
    ps = createMemoryPS(34, 28);
    fillRect(ps, RECTL{0, 0, 34, 28}, CLR_PALEGRAY);
    hbm = loadBitmap(ps, kModule, static_cast<uint32_t>(bitmap));
    drawBitmap(ps, hbm, POINTL{0, 0}, mode);
  }
  ~Reference() {
    deleteBitmap(hbm);
    destroyMemoryPS(ps);
  }
  HPS ps;
  HBITMAP hbm;
};

TEST_F(XuButtonBarTest, PaintingFollowsPressAndEntryState) {
  // Button 1 has an image of its own for the down look; button 2 has none and shows its normal
  // image inverted instead.
  make(1, {{1, XU_ITEM_BUTTON, kBlue, 0, "", ""}, {2, XU_ITEM_BUTTON, 0, 0, "", ""}});
  XuButtonBarPosition(&bar_, 0);
  enum Look { Normal, Down, Inverted, Halftone };
  Reference normal(kRed, DBM_NORMAL), down(kBlue, DBM_NORMAL), inverted(kRed, DBM_INVERT),
      halftone(kRed, DBM_HALFTONE);
  // Look is the index into this array, so both must keep the same order.
  const Reference* refs[] = {&normal, &down, &inverted, &halftone};
  // Pressed and latched cancel each other: one of them gives the down look, both together the
  // normal one. State 2 and a disabled window each give the halftone, whatever else is set.
  struct Case { int32_t id; uint16_t state; bool pressed, disabled; Look look; } cases[] = {
      {1, 0, false, false, Normal},   {1, 1, false, false, Down},     {1, 0, true, false, Down},
      {1, 1, true, false, Normal},    {1, 2, false, false, Halftone}, {1, 2, true, false, Halftone},
      {2, 1, false, false, Inverted}, {2, 0, true, false, Inverted},  {2, 1, true, false, Normal},
      {1, 0, false, true, Halftone},  {1, 1, false, true, Halftone},  {2, 0, false, false, Normal}};
  for (const Case& c : cases) {
    HWND b = button(c.id);
    // Setting the latch also replaces a state of 2 left by an earlier case, so no separate
    // enabling is needed.
    if (c.state == 2) XuButtonBarEnableButton(&bar_, c.id, 0);
    else XuButtonBarSetLatched(&bar_, c.id, c.state);
    sendMsg(b, BM_SETHILITE, c.pressed, 0);
    enableWindow(b, !c.disabled);
    // The repaint is requested here so that the case does not depend on which of the calls above
    // cause one.
    invalidateRect(b, nullptr, false);
    xutest::Pixels shown(b);
    ASSERT_TRUE(shown.ok);
    // Two neighbouring pels are compared because a halftone can differ from one pel to the next.
    // The corner would be black if the button wrongly had a hover frame.
    for (POINTL p : {POINTL{10, 10}, POINTL{11, 10}, POINTL{0, 0}})
      EXPECT_EQ(shown.at(p.x, p.y), queryPel(refs[c.look]->ps, p.x, p.y))
          << "button " << c.id << " state " << c.state << " pressed " << c.pressed
          << " disabled " << c.disabled << " at " << p.x << "," << p.y;
    sendMsg(b, BM_SETHILITE, 0, 0);
    enableWindow(b, true);
  }
  // An image that cannot be loaded leaves the button empty.
  EXPECT_EQ(XuButtonBarSetItem(&bar_, 1, 2, XU_ITEM_BUTTON, kModule, 99, 0, 0, "", ""), 1);
  // Setting the entry succeeds although no image 99 is registered. The entry then has a null
  // bitmap, and the existing button shows just its pale grey ground.
  EXPECT_EQ(bar_.items[1].normalBitmap, nullptr);
  invalidateRect(button(2), nullptr, false);
  xutest::Pixels shown(button(2));
  EXPECT_EQ(shown.at(10, 10), xutest::rgb(CLR_PALEGRAY));
}

TEST_F(XuButtonBarTest, HotButtonIsFramedUnlessHalftone) {
  make(1, {kA, kB});
  XuButtonBarPosition(&bar_, 0);
  HWND a = button(100);
  xutest::pointerOver(a, 10, 10);
  ASSERT_TRUE(xutest::pumpUntil([&] { return bar_.hotButton == a; }));
  {
    xutest::Pixels shown(a);
    // The frame is one pel wide and black: the four corners and a pel of the lower edge show it,
    // while the image inside stays red.
    for (POINTL p : {POINTL{0, 0}, POINTL{33, 0}, POINTL{33, 27}, POINTL{0, 27}, POINTL{16, 0}})
      EXPECT_EQ(shown.at(p.x, p.y), 0x000000u) << p.x << "," << p.y;
    EXPECT_EQ(shown.at(10, 10), 0xFF0000u);
  }
  // The pointer stays where it is, so the frame disappears because of the state and not because
  // the button was left.
  XuButtonBarEnableButton(&bar_, 100, 0);
  {
    Reference halftone(kRed, DBM_HALFTONE);
    xutest::Pixels shown(a);
    EXPECT_EQ(shown.at(0, 0), queryPel(halftone.ps, 0, 0));
    EXPECT_EQ(shown.at(1, 0), queryPel(halftone.ps, 1, 0));
  }
  XuButtonBarEnableButton(&bar_, 100, 1);
  xutest::pointerOver(owner_.hwnd, 200, 100);
  EXPECT_TRUE(xutest::pumpUntil([&] { return bar_.hotButton == 0; }));
  xutest::Pixels shown(a);
  EXPECT_EQ(shown.at(0, 0), 0xFF0000u);
}

// Button 101 starts in state 2 and still posts its click: that state changes the look of a button,
// not whether it reports.
TEST_F(XuButtonBarTest, ClickCountsOnlyWhenReleasedInside) {
  make(1, {kA, {101, XU_ITEM_BUTTON, 0, 2, "B", ""}});
  XuButtonBarPosition(&bar_, 0);
  struct Case { int32_t id; bool releaseInside; std::vector<Msg> posted; } cases[] = {
      {100, true, {{XUM_BUTTONCLICKED, 100, 0}}},
      {100, false, {}},
      {101, true, {{XUM_BUTTONCLICKED, 101, 0}}}};
  for (const Case& c : cases) {
    // Messages of the case before must not count for this one.
    xutest::received().clear();
    HWND b = button(c.id);
    xutest::pointerOver(b, 10, 10);
    ASSERT_TRUE(xutest::pumpUntil([&] { return bar_.hotButton == b; })) << c.id;
    xutest::button1(true);
    // The release waits until the button is highlighted; otherwise it could come before the button
    // has taken the press.
    ASSERT_TRUE(xutest::pumpUntil([&] { return sendMsg(b, BM_QUERYHILITE) == 1; }));
    if (c.releaseInside) xutest::pointerOver(b, 20, 12);
    else xutest::pointerOver(owner_.hwnd, 300, 100);
    xutest::button1(false);
    ASSERT_TRUE(xutest::pumpUntil([&] { return sendMsg(b, BM_QUERYHILITE) == 0; }));
    // For a release outside, this wait runs to its limit. That gives a wrongly posted click the
    // time to arrive before the list is compared.
    xutest::pumpUntil([] { return !xutest::received().empty(); }, 300);
    EXPECT_EQ(xutest::received(), c.posted) << c.id << " " << c.releaseInside;
  }
}

// A letter given twice makes two buttons of one id: each reports its own clicks, and the
// operations by id act on both.
TEST_F(XuButtonBarTest, TwoButtonsOfOneIdEachClickAndFollowTheState) {
  make(1, {kA, kB, kA});
  XuButtonBarPosition(&bar_, 0);
  // The handles come from the entries, since a lookup by id returns a single window and cannot
  // tell the two apart.
  HWND first = bar_.items[0].button, second = bar_.items[2].button;
  ASSERT_NE(first, second);
  for (HWND b : {second, first}) {
    xutest::received().clear();
    xutest::pointerOver(b, 10, 10);
    ASSERT_TRUE(xutest::pumpUntil([&] { return bar_.hotButton == b; }));
    xutest::button1(true);
    xutest::button1(false);
    xutest::pumpUntil([] { return !xutest::received().empty(); }, 300);
    EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_BUTTONCLICKED, 100, 0}})) << b;
  }
  // The pointer leaves the bar so that no button is hot while the looks are compared.
  xutest::pointerOver(owner_.hwnd, 200, 100);
  ASSERT_TRUE(xutest::pumpUntil([&] { return bar_.hotButton == 0; }));
  Reference normal(kRed, DBM_NORMAL), inverted(kRed, DBM_INVERT), halftone(kRed, DBM_HALFTONE);
  // One call by id changes both entries but returns a single old state. Without a down image the
  // latched look is the inverted one.
  struct Step { bool latch; int32_t arg, previous; uint16_t state; const Reference* look; } steps[] = {
      {true, 1, 0, 1, &inverted}, {false, 0, 1, 2, &halftone}, {false, 1, 2, 0, &normal}};
  for (const Step& s : steps) {
    int32_t previous = s.latch ? XuButtonBarSetLatched(&bar_, 100, s.arg)
                               : XuButtonBarEnableButton(&bar_, 100, s.arg);
    EXPECT_EQ(previous, s.previous);
    EXPECT_EQ(bar_.items[0].state, s.state);
    EXPECT_EQ(bar_.items[2].state, s.state);
    for (HWND b : {first, second}) {
      xutest::Pixels shown(b);
      EXPECT_EQ(shown.at(10, 10), queryPel(s.look->ps, 10, 10)) << "state " << s.state << " " << b;
    }
  }
}

TEST_F(XuButtonBarTest, HoverTextFollowsTheLatch) {
  make(1, {{120, XU_ITEM_BUTTON, 0, 0, "Show QuickList", "Hide QuickList"}});
  XuButtonBarPosition(&bar_, 0);
  XuHoverBox* box = sharedHoverBox(bar_.bar, button(120));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->placement, 0);
  // The text is awaited, because it changes when the pointer movement is handled and not when it
  // is made.
  auto shows = [&](const char* text) {
    return xutest::pumpUntil([&] { return strcmp(box->text, text) == 0; });
  };
  xutest::pointerOver(button(120), 10, 10);
  EXPECT_TRUE(shows("Show QuickList"));
  XuButtonBarSetLatched(&bar_, 120, 1);
  // The pointer moves on after the latch has changed, so the new text is expected at the next
  // movement, not at once.
  xutest::pointerOver(button(120), 12, 10);
  EXPECT_TRUE(shows("Hide QuickList"));
  XuButtonBarEnableButton(&bar_, 120, 0);  // disabled entries keep their hover text
  xutest::pointerOver(button(120), 14, 10);
  // Disabling replaced state 1 by 2, so the button is no longer latched and its first text comes
  // back.
  EXPECT_TRUE(shows("Show QuickList"));
  EXPECT_TRUE(isWindowVisible(box->frame));
}

// The box under A, then the first movement over B hides it and records B, the next one
// shows it under B.
TEST_F(XuButtonBarTest, HoverBoxMovesFromButtonToButton) {
  make(1, {kA, kB});
  XuButtonBarPosition(&bar_, 0);
  XuHoverBox* box = sharedHoverBox(bar_.bar, button(100));
  ASSERT_NE(box, nullptr);
  // With y growing upwards, the box's lower left corner lies 28 below that of the button.
  auto under = [](HWND target) {
    POINTL corner = xutest::onScreen(target, 0, 0);
    return std::vector<int>{corner.x, corner.y - 28};
  };
  auto boxAt = [&] {
    SWP swp = xutest::posOf(box->frame);
    return std::vector<int>{swp.x, swp.y};
  };
  xutest::pointerOver(button(100), 10, 10);
  ASSERT_TRUE(xutest::pumpUntil([&] { return isWindowVisible(box->frame); }));
  EXPECT_EQ(boxAt(), under(button(100)));
  EXPECT_EQ(box->targetId, 100);
  // The first movement already makes B hot and the target of the box, yet the box is hidden; it
  // takes the second one to show it.
  xutest::stepOver(button(101), 10, 10);
  ASSERT_TRUE(xutest::pumpUntil([&] { return bar_.hotButton == button(101); }));
  EXPECT_FALSE(isWindowVisible(box->frame));
  EXPECT_EQ(box->targetId, 101);
  xutest::stepOver(button(101), 12, 10);
  ASSERT_TRUE(xutest::pumpUntil([&] { return isWindowVisible(box->frame); }));
  EXPECT_EQ(boxAt(), under(button(101)));
  SWP swp = xutest::posOf(box->frame);
  EXPECT_EQ(swp.cx, box->width);
  EXPECT_EQ(swp.cy, box->height);
}

TEST_F(XuButtonBarTest, BarHasARaisedEdge) {
  make(1, {});
  XuButtonBarPosition(&bar_, 0);
  xutest::Pixels shown(bar_.bar);
  ASSERT_TRUE(shown.ok);
  uint32_t white = xutest::rgb(CLR_WHITE), dark = xutest::rgb(CLR_DARKGRAY), pale = xutest::rgb(CLR_PALEGRAY);
  // The light line on the left runs in column 1, while column 0 stays pale below the top row. At
  // the corners the dark lines win: the lower one at (1, 0), the right one at (399, 37).
  struct Px { int32_t x, y; uint32_t rgb; } pels[] = {
      {1, 20, white}, {200, 37, white}, {0, 37, white}, {200, 0, dark}, {1, 0, dark},
      {399, 20, dark}, {399, 37, dark}, {0, 20, pale}, {200, 20, pale}, {200, 36, pale}};
  for (const Px& p : pels) EXPECT_EQ(shown.at(p.x, p.y), p.rgb) << p.x << "," << p.y;
}

}  // namespace
