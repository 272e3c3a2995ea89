// The status bar driven through its operations: field frames and windows in both layouts,
// the 3-D frames' pixels, the split, texts (also from a worker), owner-drawn fields with
// XUM_DRAWSTATUSFIELD, alignment flags that are only added, colours, font and showing.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "controls/xuharness.h"
#include "controls/xustatusbar.h"
#include "platform/ctl_static.h"
#include "platform/system.h"

using namespace pm;
using xutest::Msg;

namespace {

// How often each field window was given a text.
std::map<HWND, int>& textsSet() {
  // A window that was given no text is not in the map yet. Reading its count with [] adds it as 0,
  // which is what the checks expect.
  static std::map<HWND, int> counts;
  return counts;
}
// The fields' own procedure, which subclassWindow returns. It must be set before a counted field
// gets its next message.
WndProc fieldProc = nullptr;
MRESULT countingProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  // A new text reaches a window as this message, so counting it shows whether a field was really
  // set again. The message still goes on to the field's own procedure.
  if (msg == WM_SETWINDOWPARAMS) ++textsSet()[hwnd];
  return fieldProc(hwnd, msg, mp1, mp2);
}

class XuStatusBarTest : public testing::Test {
 protected:
  // The id is set before the bar is created. It comes back as the first parameter of
  // XUM_DRAWSTATUSFIELD.
  XuStatusBarTest() : owner_(400, 200) { bar_.id = 42; }
  ~XuStatusBarTest() override {
    // The bar is destroyed ahead of owner_, which goes after this body has run.
    if (bar_.bar) XuStatusBarDestroy(&bar_);
  }
  // Layout 1 shows two fields and 0 just the first. Kind 1 is a text field, kind 0 one that the
  // owner draws.
  void make(int32_t layout, int32_t kind1, int32_t kind2) {
    XuStatusBarCreate(owner_.hwnd, &bar_, layout, kind1, kind2);
  }
  std::vector<int> rectOf(HWND hwnd) {
    SWP s = xutest::posOf(hwnd);
    return {s.x, s.y, s.cx, s.cy};
  }
  // The bar's height is the text height of its own font plus 14. The field windows are 12 lower
  // than the bar, 6 at the top and 6 at the bottom.
  int32_t height() { return xutest::baselineExtent("8.Helv") + 14; }

  xutest::Owner owner_;
  XuStatusBar bar_{};
};

TEST_F(XuStatusBarTest, TwoFieldsSplitInTenths) {
  make(1, 1, 1);
  XuStatusBarSetSplit(&bar_, 7);
  // The width is divided by ten before it is multiplied: 405 / 10 = 40 and 40 * 7 = 280, the same
  // as for 400. Field 2 therefore starts at 281 in both cases and takes the five spare pixels, 117
  // instead of 112. Width 0 stands for the owner's width.
  struct Case { int32_t width, x2, cx2; } cases[] = {{400, 281, 112}, {405, 281, 117}, {0, 281, 112}};
  for (const Case& c : cases) {
    EXPECT_EQ(XuStatusBarPosition(&bar_, c.width), height());
    int32_t h = height();
    EXPECT_EQ(rectOf(bar_.bar), (std::vector<int>{0, 0, c.width ? c.width : 400, h}));
    EXPECT_EQ(rectOf(bar_.field1), (std::vector<int>{6, 6, 268, h - 12})) << c.width;
    EXPECT_EQ(rectOf(bar_.field2), (std::vector<int>{c.x2, 6, c.cx2, h - 12})) << c.width;
    EXPECT_TRUE(isWindowVisible(bar_.field2));
  }
}

TEST_F(XuStatusBarTest, OneFieldTakesTheWholeBar) {
  make(0, 1, 1);
  int32_t h = XuStatusBarPosition(&bar_, 0);
  // The field ends at 6 + 387 = 393, just where field 2 ends in the other layout at this width.
  EXPECT_EQ(rectOf(bar_.field1), (std::vector<int>{6, 6, 387, h - 12}));
  EXPECT_TRUE(isWindowVisible(bar_.field1));
  // The second field's window exists in this layout too, but is hidden.
  EXPECT_FALSE(isWindowVisible(bar_.field2));
  EXPECT_EQ(queryWindow(bar_.field1, QW_PARENT), bar_.bar);
  EXPECT_EQ(queryWindow(bar_.field1, QW_OWNER), bar_.bar);
}

TEST_F(XuStatusBarTest, HeightComesFromTheBarsFontNotTheFields) {
  make(0, 1, 1);
  // The font goes to the fields and not to the bar, so height(), which measures 8.Helv, still
  // holds.
  XuStatusBarSetFont(&bar_, "20.Helv");
  EXPECT_EQ(XuStatusBarPosition(&bar_, 0), height());
  // QPF_NOINHERIT leaves out fonts taken over from other windows. An empty answer means that the
  // bar has none of its own.
  EXPECT_TRUE(queryPresParamFont(bar_.bar, QPF_NOINHERIT).empty());
}

struct Px { int32_t x, y; int32_t color; };

// y counts from the bottom, as in the window's own coordinates. The assertion leaves just this
// helper, so a caller goes on after a failed capture.
void expectPixels(HWND hwnd, const std::vector<Px>& pels) {
  xutest::Pixels shown(hwnd);
  ASSERT_TRUE(shown.ok);
  for (const Px& p : pels) EXPECT_EQ(shown.at(p.x, p.y), xutest::rgb(p.color)) << p.x << "," << p.y;
}

TEST_F(XuStatusBarTest, RaisedBarWithSunkenFields) {
  make(1, 1, 1);
  XuStatusBarSetSplit(&bar_, 7);
  // t - 1 is the top row and 0 the bottom one. mid is a row well away from the corners, where the
  // upright lines can be read.
  int32_t t = XuStatusBarPosition(&bar_, 0), mid = t / 2;
  // The bar is light at the left and top and dark at the bottom, and the fields have it the other
  // way round. Corner points fix which line wins: the left one at {0, 0} and {5, 5}, the top one
  // at {275, t - 6}. A field has a second, white line inside its dark one, at column 6 and row t -
  // 7.
  expectPixels(bar_.bar, {
      // the raised frame round the bar, filled pale grey
      {0, mid, CLR_WHITE}, {0, 0, CLR_WHITE}, {200, t - 1, CLR_WHITE}, {200, 0, CLR_DARKGRAY},
      {1, 0, CLR_DARKGRAY}, {1, mid, CLR_PALEGRAY}, {200, t - 2, CLR_PALEGRAY},
      {399, mid, CLR_PALEGRAY},
      // field 1 from 5 to 275, sunken
      {5, mid, CLR_DARKGRAY}, {5, 5, CLR_DARKGRAY}, {100, t - 6, CLR_DARKGRAY},
      {275, t - 6, CLR_DARKGRAY}, {275, mid, CLR_WHITE}, {100, 5, CLR_WHITE},
      {6, mid, CLR_WHITE}, {100, t - 7, CLR_WHITE}, {100, mid, CLR_PALEGRAY},
      {277, mid, CLR_PALEGRAY},
      // field 2 from 280 to 394
      {280, mid, CLR_DARKGRAY}, {300, t - 6, CLR_DARKGRAY}, {394, mid, CLR_WHITE},
      {300, 5, CLR_WHITE}, {396, mid, CLR_PALEGRAY}});
}

TEST_F(XuStatusBarTest, SplitMovesFramesAtOnceAndFieldsAtTheNextResize) {
  make(1, 1, 1);
  XuStatusBarSetSplit(&bar_, 7);
  int32_t t = XuStatusBarPosition(&bar_, 0), mid = t / 2;
  XuStatusBarSetSplit(&bar_, 5);
  EXPECT_EQ(bar_.split, 5);
  // With split 5 the boundary is 400 / 10 * 5 = 200: frame 1 now ends at 195 and frame 2 starts at
  // 200. The old frame lines at 275 and 280 have to be gone.
  expectPixels(bar_.bar, {{195, mid, CLR_WHITE}, {200, mid, CLR_DARKGRAY}, {275, mid, CLR_PALEGRAY},
                          {280, mid, CLR_PALEGRAY}});
  // The field window keeps its old width until the bar is placed again.
  EXPECT_EQ(rectOf(bar_.field1)[2], 268);
  // At 401 the boundary is still 40 * 5 = 200. Field 1 gets 200 - 12 = 188, and field 2 starts at
  // 201 and gets 401 - 200 - 8 = 193, the odd pixel included.
  XuStatusBarPosition(&bar_, 401);
  EXPECT_EQ(rectOf(bar_.field1), (std::vector<int>{6, 6, 188, t - 12}));
  EXPECT_EQ(rectOf(bar_.field2), (std::vector<int>{201, 6, 193, t - 12}));
}

TEST_F(XuStatusBarTest, TextsKeepTheirLeadingSpaceAndChangeOnlyWhenDifferent) {
  make(1, 1, 1);
  // One saved procedure serves both fields, so the value returned for field 2 is not kept.
  fieldProc = subclassWindow(bar_.field1, countingProc);
  subclassWindow(bar_.field2, countingProc);
  textsSet().clear();
  // Even without a text a field holds the leading space.
  EXPECT_EQ(queryWindowText(bar_.field1), " ");
  EXPECT_EQ(queryWindowText(bar_.field2), " ");
  std::string longText;
  // Changing letters would show a cut at the wrong place, which a run of one letter might hide.
  for (int i = 0; i < 200; ++i) longText += static_cast<char>('a' + i % 26);
  // The set counts add up from step to step. A field holds 127 characters, the space and 126 of
  // the text. The long text given twice counts once, so the comparison has to be made with the cut
  // text and not with the caller's.
  struct Step { const char *t1, *t2; std::string shown1, shown2; int sets1, sets2; } steps[] = {
      {"Hello", "", " Hello", " ", 1, 0},
      {"Hello", "x", " Hello", " x", 1, 1},
      {"Hello", "x", " Hello", " x", 1, 1},
      {longText.c_str(), "", " " + longText.substr(0, 126), " ", 2, 2},
      {longText.c_str(), "", " " + longText.substr(0, 126), " ", 2, 2},
      {"", "", " ", " ", 3, 2}};
  for (const Step& s : steps) {
    XuStatusBarSetTexts(&bar_, s.t1, s.t2);
    EXPECT_EQ(queryWindowText(bar_.field1), s.shown1);
    EXPECT_EQ(queryWindowText(bar_.field2), s.shown2);
    EXPECT_EQ(std::string(bar_.text1), s.shown1);
    EXPECT_EQ(textsSet()[bar_.field1], s.sets1) << s.t1;
    EXPECT_EQ(textsSet()[bar_.field2], s.sets2) << s.t2;
  }
}

TEST_F(XuStatusBarTest, WorkerThreadSetsTexts) {
  make(1, 1, 0);
  XuStatusBarPosition(&bar_, 0);
  // Static, because the thread function and the waiting condition are lambdas without captures. It
  // is reset separately since a static is initialized only once.
  static std::atomic<bool> done;
  done = false;
  int tid = beginThread(
      [](void* arg) {
        // The worker gets its own message queue before it touches windows that belong to another
        // thread.
        createMsgQueue();
        XuStatusBarSetTexts(static_cast<XuStatusBar*>(arg), "Scanning page", "marks");
        destroyMsgQueue();
        done = true;
      },
      &bar_, 8192);
  ASSERT_GT(tid, 0);
  // The main thread keeps its message loop running while it waits, so that anything the worker
  // sends to the windows can be answered. It joins the thread only after done is set.
  EXPECT_TRUE(xutest::pumpUntil([] { return done.load(); }));
  waitThread(tid);
  EXPECT_EQ(queryWindowText(bar_.field1), " Scanning page");
  // Field 2 is owner-drawn here and keeps its text all the same.
  EXPECT_EQ(queryWindowText(bar_.field2), " marks");
}

// The owner paints the field red into the space the block names.
TEST_F(XuStatusBarTest, OwnerDrawnFieldAsksOncePerInvalidation) {
  // field names the one of kind 0, which the owner has to draw. The other is a text field.
  struct Case { int32_t kind1, kind2, field; } cases[] = {{1, 0, 2}, {0, 1, 1}};
  for (const Case& c : cases) {
    make(1, c.kind1, c.kind2);
    XuStatusBarPosition(&bar_, 0);
    HWND field = c.field == 1 ? bar_.field1 : bar_.field2;
    HWND text = c.field == 1 ? bar_.field2 : bar_.field1;
    // Lets the first painting finish, so that its draw requests are not counted with the one under
    // test.
    xutest::pumpFor(50);
    updateWindow(field);
    HWND painted = 0;
    // Runs while the owner handles the request. The block then names the window, the field and the
    // presentation space to paint into.
    xutest::onDrawField() = [&] {
      painted = bar_.paintWindow;
      EXPECT_EQ(bar_.paintingField, c.field);
      SWP s = xutest::posOf(bar_.paintWindow);
      fillRect(bar_.paintPS, RECTL{0, 0, s.cx, s.cy}, CLR_RED);
    };
    xutest::received().clear();
    XuStatusBarInvalidateField(&bar_, c.field);
    updateWindow(field);
    xutest::pumpFor(50);
    EXPECT_EQ(xutest::received(), (std::vector<Msg>{{XUM_DRAWSTATUSFIELD, 42, c.field}}));
    // Also proves that the callback ran at all, since painted starts as 0.
    EXPECT_EQ(painted, field);
    expectPixels(field, {{3, 3, CLR_RED}});
    xutest::received().clear();
    // The counterpart: a text field paints itself, so invalidating it sends the owner nothing.
    XuStatusBarInvalidateField(&bar_, c.field == 1 ? 2 : 1);
    updateWindow(text);
    xutest::pumpFor(50);
    EXPECT_TRUE(xutest::received().empty());
    // The callback refers to locals of this loop and must be gone before they are.
    xutest::onDrawField() = nullptr;
    XuStatusBarDestroy(&bar_);
  }
}

TEST_F(XuStatusBarTest, AlignmentFlagsAreOnlyEverAdded) {
  make(1, 1, 1);
  auto styleBits = [](HWND h) { return queryWindowStyle(h) & (DT_CENTER | DT_RIGHT); };
  // The steps build on each other. The flags in the block follow the latest value, while the
  // window style gathers them: centre and then right leaves both bits set. 7 and -1 are no
  // alignments and leave the flags as they were.
  struct Step { int32_t a1, a2; uint32_t flags1, flags2, style1, style2; } steps[] = {
      {1, 2, DT_CENTER, DT_RIGHT, DT_CENTER, DT_RIGHT},
      {2, 0, DT_RIGHT, DT_LEFT, DT_CENTER | DT_RIGHT, DT_RIGHT},
      {7, -1, DT_RIGHT, DT_LEFT, DT_CENTER | DT_RIGHT, DT_RIGHT}};
  for (const Step& s : steps) {
    XuStatusBarSetAlignment(&bar_, s.a1, s.a2);
    EXPECT_EQ(bar_.alignFlags1, s.flags1) << s.a1;
    EXPECT_EQ(bar_.alignFlags2, s.flags2) << s.a2;
    EXPECT_EQ(styleBits(bar_.field1), s.style1) << s.a1;
    EXPECT_EQ(styleBits(bar_.field2), s.style2) << s.a2;
    // The number is stored as given, even when it is out of range.
    EXPECT_EQ(bar_.alignment1, s.a1);
  }
  // Adding alignment bits must not disturb the field's kind or its vertical centring.
  EXPECT_EQ(queryWindowStyle(bar_.field1) & SS_KINDMASK, SS_TEXT);
  EXPECT_TRUE(queryWindowStyle(bar_.field1) & DT_VCENTER);
}

TEST_F(XuStatusBarTest, ColoursAndFontGoToTheFields) {
  make(1, 1, 0);
  auto param = [](HWND h, uint32_t id) {
    // 999 shows through if the window has no such setting. Inherited values are left out, so each
    // colour has to be set on the field itself.
    int32_t v = 999;
    queryPresParam(h, id, &v, QPF_NOINHERIT);
    return v;
  };
  // This and the three checks after it read the defaults, before anything is set.
  EXPECT_EQ(bar_.split, 5);
  EXPECT_EQ((std::vector<int>{bar_.textColor1, bar_.textColor2}), (std::vector<int>{CLR_BLACK, CLR_BLACK}));
  EXPECT_EQ(param(bar_.field2, PP_BACKGROUNDCOLORINDEX), CLR_PALEGRAY);
  EXPECT_STREQ(bar_.font, "8.Helv");
  XuStatusBarSetTextColors(&bar_, CLR_RED, CLR_BLUE);
  XuStatusBarSetBackColors(&bar_, CLR_GREEN, CLR_CYAN);
  XuStatusBarSetFont(&bar_, "10.Courier");
  EXPECT_EQ((std::vector<int>{param(bar_.field1, PP_FOREGROUNDCOLORINDEX), param(bar_.field2, PP_FOREGROUNDCOLORINDEX),
                              param(bar_.field1, PP_BACKGROUNDCOLORINDEX), param(bar_.field2, PP_BACKGROUNDCOLORINDEX)}),
            (std::vector<int>{CLR_RED, CLR_BLUE, CLR_GREEN, CLR_CYAN}));
  EXPECT_EQ((std::vector<int>{bar_.textColor1, bar_.textColor2}), (std::vector<int>{CLR_RED, CLR_BLUE}));
  EXPECT_STREQ(bar_.font, "10.Courier");
  EXPECT_EQ(queryPresParamFont(bar_.field1, QPF_NOINHERIT), "10.Courier");
  EXPECT_EQ(queryPresParamFont(bar_.field2, QPF_NOINHERIT), "10.Courier");
}

TEST_F(XuStatusBarTest, ShowReportsTheChangeAndHiddenBarsHaveNoHeight) {
  XuStatusBar none{};
  EXPECT_EQ(XuStatusBarShow(&none, 1), 0);
  EXPECT_EQ(XuStatusBarPosition(&none, 0), 0);
  make(0, 1, 1);
  EXPECT_FALSE(isWindowVisible(bar_.bar));
  int32_t h = XuStatusBarPosition(&bar_, 0);
  // The steps build on each other and follow the split bar's results: 1 for a change from shown to
  // hidden, the passed value for hiding a hidden bar, 0 for showing a hidden one. Here visibility
  // is checked before the bar is placed again, so XuStatusBarShow alone must have changed it.
  struct Step { int32_t show, result; bool visible; int32_t height; } steps[] = {
      {1, 1, true, h}, {0, 1, false, 0}, {0, 0, false, 0}, {1, 0, true, h},
      {2, 1, false, 0}, {2, 2, false, 0}, {1, 0, true, h}};
  for (const Step& s : steps) {
    EXPECT_EQ(XuStatusBarShow(&bar_, s.show), s.result) << s.show;
    EXPECT_EQ(isWindowVisible(bar_.bar), s.visible) << s.show;
    EXPECT_EQ(XuStatusBarPosition(&bar_, 0), s.height) << s.show;
  }
  // The handles are copied first, so that the check does not depend on what the destroyed block
  // still holds.
  HWND f1 = bar_.field1, f2 = bar_.field2, b = bar_.bar;
  XuStatusBarDestroy(&bar_);
  EXPECT_FALSE(isWindow(f1) || isWindow(f2) || isWindow(b));
}

}  // namespace
