// Drawing into memory presentation spaces and windows, checked pixel by pixel; the
// registered bitmaps and pointers.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "platform/gpi.h"
#include "platform/internal.h"
#include "platform/pointer.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "support/pump.h"

using namespace pm;

namespace {

// Draws through the layer into memory spaces and windows, reads the pixels back and compares them
// with exact colours or with bounds. Space owns a memory space and converts to HPS, so it goes
// straight into the drawing calls while at() and the helpers built on it look at the result. Rows
// count from the bottom, so a larger y is higher up. The window tests copy a window into a Space
// first and then check it in the same way. Resource tests load by number and compare sizes, pixels
// and hot spots.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// A memory space that is freed with the test.
class Space {
 public:
  // The tests expect white wherever they have not drawn, without filling first, so they rely on
  // createMemoryPS handing out a white surface.
  Space(int32_t cx, int32_t cy) : ps_(createMemoryPS(cx, cy)), cx_(cx), cy_(cy) {}
  ~Space() { destroyMemoryPS(ps_); }
  operator HPS() const { return ps_; }
  // Outside the space the result is 0xFFFFFFFF, which no 24-bit colour equals, so a coordinate
  // that is off by one cannot pass for white.
  uint32_t at(int32_t x, int32_t y) const { return queryPel(ps_, x, y); }
  // The columns and rows holding pixels darker than mid grey; false when there are none.
  bool darkBounds(RECTL* r) const {
    *r = RECTL{cx_, cy_, -1, -1};
    // The rectangle starts inside out, so the first dark pixel sets all four sides. Darkness is
    // judged by the green byte alone: black counts and white or yellow does not, but pure red or
    // blue would count as dark too. The sides found are inclusive, unlike the right and top of a
    // rectangle given to fillRect.
    for (int32_t y = 0; y < cy_; ++y)
      for (int32_t x = 0; x < cx_; ++x)
        if (((at(x, y) >> 8) & 0xFF) < 0x80)
          *r = RECTL{std::min(r->xLeft, x), std::min(r->yBottom, y), std::max(r->xRight, x),
                     std::max(r->yTop, y)};
    // xRight is still -1 if no pixel was dark, since a pixel found has a column of at least 0.
    return r->xRight >= 0;
  }
  // Every other pixel of the n x n block at (x, y) differs from its right neighbour and
  // equals its diagonal one.
  bool checkerboard(int32_t x, int32_t y, int32_t n) const {
    // The comparisons reach one column and one row past the block: n = 4 reads 5 x 5 pixels. The
    // whole of that area has to lie inside the pattern.
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        if (at(x + i, y + j) == at(x + i + 1, y + j) ||
            at(x + i, y + j) != at(x + i + 1, y + j + 1))
          return false;
    return true;
  }

 private:
  HPS ps_;
  int32_t cx_, cy_;
};

TEST(GpiColors, IndexesHaveTheirValuesOnTheSurface) {
  struct Case {
    int32_t index;
    uint32_t rgb;
  } cases[] = {
      {CLR_WHITE, 0xFFFFFF},    {CLR_BLACK, 0x000000},     {CLR_BACKGROUND, 0xFFFFFF},
      {CLR_BLUE, 0x0000FF},     {CLR_RED, 0xFF0000},       {CLR_PINK, 0xFF00FF},
      {CLR_GREEN, 0x00FF00},    {CLR_CYAN, 0x00FFFF},      {CLR_YELLOW, 0xFFFF00},
      {CLR_NEUTRAL, 0x000000},  {CLR_DARKGRAY, 0x808080},  {CLR_DARKBLUE, 0x000080},
      {CLR_DARKRED, 0x800000},  {CLR_DARKPINK, 0x800080},  {CLR_DARKGREEN, 0x008000},
      {CLR_DARKCYAN, 0x008080}, {CLR_BROWN, 0x808000},     {CLR_PALEGRAY, 0xCCCCCC},
  };
  Space ps(4, 4);
  for (const Case& c : cases) {
    // The lookup and the drawn pixel are checked apart, so a wrong table entry can be told from a
    // fault in filling.
    EXPECT_EQ(colorRgb(c.index), c.rgb) << c.index;
    ASSERT_TRUE(fillRect(ps, RECTL{0, 0, 4, 4}, c.index));
    EXPECT_EQ(ps.at(2, 2), c.rgb) << c.index;
  }
  // An index without a colour is refused with false, by setting the colour as well as by filling.
  EXPECT_FALSE(setColor(ps, 16));
  EXPECT_FALSE(fillRect(ps, RECTL{0, 0, 1, 1}, -4));
}

TEST(GpiShapes, OutlineTouchesBothCornersInclusively) {
  Space ps(12, 12);
  setColor(ps, CLR_BLACK);
  move(ps, POINTL{0, 0});
  ASSERT_TRUE(box(ps, DRO_OUTLINE, POINTL{9, 9}));
  // From (0, 0) to (9, 9) with both corners included, each side is 10 pixels long. Column 10 and
  // row 10 are the first outside and must stay white.
  for (int32_t i = 0; i <= 9; ++i) {
    EXPECT_EQ(ps.at(i, 0), kBlack) << i;
    EXPECT_EQ(ps.at(i, 9), kBlack) << i;
    EXPECT_EQ(ps.at(0, i), kBlack) << i;
    EXPECT_EQ(ps.at(9, i), kBlack) << i;
    EXPECT_EQ(ps.at(10, i), kWhite) << i;
    EXPECT_EQ(ps.at(i, 10), kWhite) << i;
  }
  // The pixels diagonally inside two corners show that the line is one pixel wide and the inside
  // is not filled.
  EXPECT_EQ(ps.at(1, 1), kWhite);
  EXPECT_EQ(ps.at(8, 8), kWhite);
}

TEST(GpiShapes, LinesDrawBothEnds) {
  Space ps(12, 12);
  setColor(ps, CLR_RED);
  move(ps, POINTL{1, 2});
  line(ps, POINTL{8, 2});    // horizontal, then on to a diagonal from the end point
  line(ps, POINTL{3, 7});
  EXPECT_EQ(ps.at(1, 2), 0xFF0000u);
  EXPECT_EQ(ps.at(8, 2), 0xFF0000u);
  EXPECT_EQ(ps.at(0, 2), kWhite);
  EXPECT_EQ(ps.at(9, 2), kWhite);
  // The second line starts where the first ended, at (8, 2), and takes five diagonal steps: i = 5
  // gives (3, 7), its end. The next pixel on that diagonal, (2, 8), stays white.
  for (int32_t i = 0; i <= 5; ++i) EXPECT_EQ(ps.at(8 - i, 2 + i), 0xFF0000u) << i;
  EXPECT_EQ(ps.at(2, 8), kWhite);
}

TEST(GpiShapes, FilledRectangleExcludesRightAndTop) {
  Space ps(12, 12);
  // Columns 2 to 6 and rows 3 to 7 are filled, 5 x 5 pixels; 7 and 8 are the first column and row
  // left out.
  ASSERT_TRUE(fillRect(ps, RECTL{2, 3, 7, 8}, CLR_BLUE));
  EXPECT_EQ(ps.at(2, 3), 0x0000FFu);
  EXPECT_EQ(ps.at(6, 7), 0x0000FFu);
  EXPECT_EQ(ps.at(7, 5), kWhite);
  EXPECT_EQ(ps.at(4, 8), kWhite);
  EXPECT_EQ(ps.at(1, 5), kWhite);
  EXPECT_EQ(ps.at(4, 2), kWhite);
  EXPECT_EQ(ps.at(-1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ps.at(0, 12), 0xFFFFFFFFu);
}

TEST(GpiShapes, InvertingDrawsTheComplementOfWhatIsBelow) {
  Space ps(10, 10);
  fillRect(ps, RECTL{0, 0, 10, 10}, CLR_RED);
  fillRect(ps, RECTL{0, 5, 10, 10}, CLR_PALEGRAY);
  // The left half covers both colours: red 0xFF0000 becomes 0x00FFFF, and pale grey 0xCCCCCC
  // becomes 0x333333.
  ASSERT_TRUE(invertRect(ps, RECTL{0, 0, 5, 10}));
  EXPECT_EQ(ps.at(2, 2), 0x00FFFFu);
  EXPECT_EQ(ps.at(2, 7), 0x333333u);
  EXPECT_EQ(ps.at(7, 2), 0xFF0000u);
  // An inverting mix ignores the colour; the outline's corners are inverted once only.
  setColor(ps, CLR_GREEN);
  ASSERT_TRUE(setMix(ps, FM_INVERT));
  move(ps, POINTL{5, 0});
  box(ps, DRO_OUTLINE, POINTL{9, 9});
  // A corner drawn by two sides would be inverted twice and be red again, so the complement here
  // proves a single pass.
  EXPECT_EQ(ps.at(5, 0), 0x00FFFFu);
  EXPECT_EQ(ps.at(9, 9), 0x333333u);
  EXPECT_EQ(ps.at(7, 4), 0xFF0000u);
}

class GpiText : public testing::Test {
 protected:
  Space ps{300, 30};
  RECTL rect{0, 0, 300, 30};
};

TEST_F(GpiText, AlignmentPutsTheTextInItsThird) {
  struct Case {
    uint32_t flags;
    int32_t from, to;
  } cases[] = {{DT_LEFT, 0, 100}, {DT_CENTER, 100, 200}, {DT_RIGHT, 200, 300}};
  for (const Case& c : cases) {
    // Without this the text of the round before would remain and widen the dark bounds.
    fillRect(ps, rect, CLR_WHITE);
    RECTL r = rect;
    drawText(ps, "WWW", -1, &r, CLR_BLACK, CLR_WHITE, c.flags | DT_VCENTER);
    RECTL dark;
    ASSERT_TRUE(ps.darkBounds(&dark)) << c.flags;
    EXPECT_GE(dark.xLeft, c.from) << c.flags;
    EXPECT_LT(dark.xRight, c.to) << c.flags;
    EXPECT_GT(dark.yBottom, 4) << c.flags;   // vertically centred
    EXPECT_LT(dark.yTop, 26) << c.flags;
  }
}

TEST_F(GpiText, VerticalFlagsAndQueryExtent) {
  int32_t cx = 0, cy = 0;
  ASSERT_TRUE(queryTextBox(ps, "Wide", &cx, &cy));
  FontMetrics fm;
  ASSERT_TRUE(queryFontMetrics(ps, &fm));
  EXPECT_EQ(fm.maxBaselineExt, fm.maxAscender + fm.maxDescender);
  EXPECT_GT(cx, 0);
  EXPECT_GE(cy, fm.maxBaselineExt);
  RECTL r = rect;
  // With DT_QUERYEXTENT the rectangle is both input and output: it shrinks to the text's box at
  // the aligned corner, here the lower right. The result is the number of characters, 4 for
  // "Wide".
  EXPECT_EQ(drawText(ps, "Wide", -1, &r, CLR_BLACK, CLR_WHITE, DT_QUERYEXTENT | DT_RIGHT | DT_BOTTOM), 4);
  EXPECT_EQ(r.xRight, 300);
  EXPECT_EQ(r.xLeft, 300 - cx);
  EXPECT_EQ(r.yBottom, 0);
  EXPECT_EQ(r.yTop, cy);
  RECTL dark;
  EXPECT_FALSE(ps.darkBounds(&dark));   // measuring draws nothing
  // The measuring call has overwritten r, so the whole rectangle is put back before drawing.
  r = rect;
  drawText(ps, "Wide", -1, &r, CLR_BLACK, CLR_WHITE, DT_TOP);
  ASSERT_TRUE(ps.darkBounds(&dark));
  // A text box of height cy at the top takes rows 30 - cy to 29, so no dark pixel may lie below
  // row 30 - cy.
  EXPECT_GT(dark.yBottom, 30 - cy - 1);
}

TEST_F(GpiText, EraseHalftoneAndMnemonic) {
  setFont(ps, "24.Helv");
  RECTL r{0, 0, 150, 30};
  // A row of full blocks in halftone is a checkerboard.
  drawText(ps, "\u2588\u2588\u2588", -1, &r, CLR_BLACK, CLR_YELLOW,
           DT_ERASERECT | DT_HALFTONE | DT_VCENTER);
  RECTL dark;
  ASSERT_TRUE(ps.darkBounds(&dark));
  // The middle of the blocks keeps the area read, x - 2 to x + 2 and likewise in y, away from
  // their edges.
  int32_t y = (dark.yBottom + dark.yTop) / 2, x = (dark.xLeft + dark.xRight) / 2;
  EXPECT_TRUE(ps.checkerboard(x - 2, y - 2, 4));
  // Which of the two neighbours is black depends on where the pattern starts; or-ing them gives
  // yellow either way.
  EXPECT_EQ(ps.at(x, y) | ps.at(x + 1, y), 0xFFFF00u);   // black and the yellow erased
  EXPECT_EQ(ps.at(149, 1), 0xFFFF00u);
  EXPECT_EQ(ps.at(151, 1), kWhite);

  // "~" is not shown; it underlines the letter after it.
  Space plain(150, 30), marked(150, 30);
  RECTL a{0, 0, 150, 30}, b = a;
  drawText(plain, "File", -1, &a, CLR_BLACK, CLR_WHITE, DT_MNEMONIC);
  drawText(marked, "~File", -1, &b, CLR_BLACK, CLR_WHITE, DT_MNEMONIC);
  RECTL p, m;
  ASSERT_TRUE(plain.darkBounds(&p));
  ASSERT_TRUE(marked.darkBounds(&m));
  // An equal right edge means that "~" takes up no width. "File" has no letter reaching below the
  // baseline, so the lower bottom edge of the marked text comes from the underline.
  EXPECT_EQ(m.xRight, p.xRight);
  EXPECT_LT(m.yBottom, p.yBottom);
}

TEST_F(GpiText, WordBreakDrawsOneLineAndCountsIt) {
  RECTL r{0, 0, 60, 30};
  int32_t n = drawText(ps, "one two three four", -1, &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK);
  // The text has 18 characters and does not fit into 60 pixels, so the count must stop short of
  // its end.
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 18);
  RECTL dark;
  ASSERT_TRUE(ps.darkBounds(&dark));
  EXPECT_LT(dark.xRight, 60);
  r = RECTL{0, 0, 300, 30};
  // The count takes in the line break: 5 letters and 2 control characters make 7, the offset at
  // which "second" starts.
  EXPECT_EQ(drawText(ps, "first\r\nsecond", -1, &r, CLR_BLACK, CLR_WHITE, DT_WORDBREAK), 7);
}

TEST(GpiFonts, FacesAndSizes) {
  Space ps(10, 10);
  FontMetrics small, large;
  setFont(ps, "8.Helv");
  queryFontMetrics(ps, &small);
  setFont(ps, "16.Tms Rmn");
  queryFontMetrics(ps, &large);
  EXPECT_EQ(small.faceName, "Helv");
  EXPECT_EQ(large.faceName, "Tms Rmn");
  EXPECT_GT(large.maxBaselineExt, small.maxBaselineExt);
  EXPECT_GT(large.emHeight, small.emHeight);
  setFont(ps, "10.Courier");
  int32_t narrow = 0, wide = 0;
  queryTextBox(ps, "iiii", &narrow, nullptr);
  queryTextBox(ps, "WWWW", &wide, nullptr);
  // Courier gives all letters the same width, so four narrow ones measure as much as four wide
  // ones.
  EXPECT_EQ(narrow, wide);
  setFont(ps, "10.Helvetica Bold");
  queryTextBox(ps, "iiii", &narrow, nullptr);
  // wide still holds the Courier measurement, so the bold face's "iiii" is compared with four
  // Courier cells.
  EXPECT_LT(narrow, wide);
}

// A 2 x 2 picture: red, green over blue, yellow.
const char* const kQuad[] = {"2 2 4 1", "r c #FF0000", "g c #00FF00", "b c #0000FF",
                             "y c #FFFF00", "rg", "by"};
// Runs during static initialisation, before the tests start; the result is kept so that the test
// can check it. The number 99 keeps the picture apart from those loaded under 0 further down.
const bool quadRegistered = registerBitmap(99, 1, kQuad);

TEST(GpiBitmaps, NaturalSizeStretchedInvertedHalftone) {
  ASSERT_TRUE(quadRegistered);
  EXPECT_FALSE(registerBitmap(99, 1, kQuad));   // an id is taken once
  Space ps(20, 20);
  HBITMAP bm = loadBitmap(ps, 99, 1);
  ASSERT_NE(bm, nullptr);
  int32_t cx = 0, cy = 0;
  queryBitmapSize(bm, &cx, &cy);
  EXPECT_EQ(cx, 2);
  EXPECT_EQ(cy, 2);
  ASSERT_TRUE(drawBitmap(ps, bm, POINTL{3, 4}, DBM_NORMAL));
  // The picture's rows are listed from the top, so its last row, blue and yellow, lands on y = 4
  // and red and green on y = 5.
  EXPECT_EQ(ps.at(3, 4), 0x0000FFu);
  EXPECT_EQ(ps.at(4, 4), 0xFFFF00u);
  EXPECT_EQ(ps.at(3, 5), 0xFF0000u);
  EXPECT_EQ(ps.at(4, 5), 0x00FF00u);
  EXPECT_EQ(ps.at(5, 5), kWhite);
  ASSERT_TRUE(drawBitmapStretched(ps, bm, RECTL{10, 10, 18, 18}, DBM_NORMAL));
  EXPECT_EQ(ps.at(10, 10), 0x0000FFu);
  // Stretched from 2 to 8 pixels, each picture pixel becomes a 4 x 4 block: columns 10 to 13 are
  // blue and 14 to 17 yellow, with no blending at the border.
  EXPECT_EQ(ps.at(13, 13), 0x0000FFu);
  EXPECT_EQ(ps.at(14, 13), 0xFFFF00u);
  EXPECT_EQ(ps.at(17, 17), 0x00FF00u);
  EXPECT_EQ(ps.at(18, 17), kWhite);
  EXPECT_EQ(ps.at(17, 18), kWhite);
  drawBitmap(ps, bm, POINTL{0, 0}, DBM_INVERT);
  // The picture's own colours are complemented, not the white below: blue becomes yellow, and
  // green at (1, 1) becomes pink.
  EXPECT_EQ(ps.at(0, 0), 0xFFFF00u);
  EXPECT_EQ(ps.at(1, 1), 0xFF00FFu);
  drawBitmapStretched(ps, bm, RECTL{0, 10, 8, 18}, DBM_HALFTONE);
  // The blue quarter is columns 0 to 3 and rows 10 to 13. A block of 3 reads up to column 3 and
  // row 13; a block of 4 would run into the other colours.
  EXPECT_TRUE(ps.checkerboard(0, 10, 3));   // within the blue quarter
  EXPECT_EQ(ps.at(1, 11) & ps.at(2, 11), 0x0000FFu);   // blue and white
  EXPECT_TRUE(deleteBitmap(bm));

  HBITMAP sized = loadBitmap(ps, 99, 1, 6, 4);
  ASSERT_TRUE(queryBitmapSize(sized, &cx, &cy));
  EXPECT_EQ(cx, 6);
  EXPECT_EQ(cy, 4);
  deleteBitmap(sized);
  EXPECT_EQ(loadBitmap(ps, 99, 2), nullptr);
}

TEST(GpiResources, EveryBitmapLoadsAtItsSize) {
  // Both ends of a range belong to it, and a single id has first equal to last. Ids in the gaps,
  // such as 109 to 113, are not checked.
  struct Range {
    uint32_t first, last;
    int32_t cx, cy;
  } ranges[] = {
      {100, 108, 34, 28}, {114, 114, 34, 28}, {119, 125, 34, 28},   // buttons
      {200, 208, 34, 28}, {214, 214, 34, 28}, {219, 225, 34, 28},   // pressed buttons
      {140, 147, 45, 45},                                           // globe frames
      {148, 149, 10, 10}, {150, 154, 16, 16}, {160, 163, 24, 24},   // tree marks, icons, marks
      {256, 256, 32, 32},                                           // program icon
  };
  Space ps(45, 45);
  for (const Range& r : ranges) {
    for (uint32_t id = r.first; id <= r.last; ++id) {
      HBITMAP bm = loadBitmap(ps, 0, id);
      ASSERT_NE(bm, nullptr) << id;
      int32_t cx = 0, cy = 0;
      queryBitmapSize(bm, &cx, &cy);
      EXPECT_EQ(cx, r.cx) << id;
      EXPECT_EQ(cy, r.cy) << id;
      deleteBitmap(bm);
    }
  }
}

// The pixels of a bitmap drawn at its natural size into a fresh space.
std::vector<uint32_t> pixelsOf(uint32_t id) {
  // The bitmap is loaded without a space because its size, which the space is made from, is not
  // known yet.
  HBITMAP bm = loadBitmap(nullptr, 0, id);
  int32_t cx = 0, cy = 0;
  queryBitmapSize(bm, &cx, &cy);
  Space ps(cx, cy);
  drawBitmap(ps, bm, POINTL{0, 0}, DBM_NORMAL);
  deleteBitmap(bm);
  std::vector<uint32_t> pixels;
  // Rows are stored from the bottom up, so pixel (x, y) is found at y * cx + x.
  for (int32_t y = 0; y < cy; ++y)
    for (int32_t x = 0; x < cx; ++x) pixels.push_back(ps.at(x, y));
  return pixels;
}

TEST(GpiResources, GlobeTurnsAndButtonsPressIn) {
  for (uint32_t id = 140; id < 147; ++id) EXPECT_NE(pixelsOf(id), pixelsOf(id + 1)) << id;
  // Pressed: the picture one pixel right and down, dark above and left, white below and right.
  std::vector<uint32_t> up = pixelsOf(102), down = pixelsOf(202);
  // 34 is the width of a button picture; the index is right for those pictures alone.
  auto at = [](const std::vector<uint32_t>& p, int x, int y) { return p[y * 34 + x]; };
  EXPECT_EQ(at(up, 0, 27), kWhite);
  EXPECT_EQ(at(down, 0, 27), 0x808080u);
  EXPECT_EQ(at(down, 33, 0), kWhite);
  int differing = 0;
  // The two outermost pixels on each side are left out, as the edges change colour when pressed.
  // This also keeps x - 1 and y + 1 inside the picture.
  for (int y = 2; y < 26; ++y)
    for (int x = 2; x < 32; ++x) {
      // Down is towards smaller y, so the pressed pixel (10, 10) must be the raised pixel (9, 11).
      EXPECT_EQ(at(down, x, y), at(up, x - 1, y + 1)) << x << "," << y;
      // Counts the places where the shift can be seen at all; a picture of one colour would pass
      // the comparison above without having moved.
      differing += at(up, x, y) != at(up, x - 1, y + 1);
    }
  EXPECT_GT(differing, 0);
}

TEST(GpiResources, PointersLoadWithTheirHotSpots) {
  struct Case {
    uint32_t id;
    int hotX, hotY;
  } cases[] = {{300, 1, 29}, {310, 4, 31}, {320, 1, 29}};
  for (const Case& c : cases) {
    // -1 is no expected hot spot, so a value that findPointer left unset would show.
    int x = -1, y = -1;
    ASSERT_NE(findPointer(0, c.id, &x, &y), nullptr) << c.id;
    EXPECT_EQ(x, c.hotX) << c.id;
    EXPECT_EQ(y, c.hotY) << c.id;
    HPOINTER p = loadPointer(0, c.id);
    ASSERT_NE(p, nullptr) << c.id;
    EXPECT_TRUE(destroyPointer(p));
  }
  EXPECT_EQ(loadPointer(0, 301), nullptr);
  for (uint32_t sptr : {SPTR_ARROW, SPTR_TEXT, SPTR_WAIT, SPTR_MOVE, SPTR_SIZEWE, SPTR_SIZENS}) {
    HPOINTER p = querySysPointer(sptr);
    ASSERT_NE(p, nullptr) << sptr;
    // A system pointer is shared: asking again gives the same handle, and destroying it is
    // refused, while a loaded pointer belongs to the caller.
    EXPECT_EQ(querySysPointer(sptr), p);
    EXPECT_FALSE(destroyPointer(p));
  }
  POINTL pt{-1, -1};
  EXPECT_TRUE(queryPointerPos(&pt));
  EXPECT_GE(pt.x, 0);
  EXPECT_LT(pt.y, desktopHeight());
}

MRESULT paintBlueProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return defWindowProc(hwnd, msg, mp1, mp2);
  RECTL r;
  // beginPaint reports the area to be painted in r, and the blue fill keeps to it. The black dot
  // at (0, 0), a box whose two corners coincide, is drawn whatever that area is.
  HPS ps = beginPaint(hwnd, &r);
  fillRect(ps, r, CLR_BLUE);
  setColor(ps, CLR_BLACK);
  move(ps, POINTL{0, 0});
  box(ps, DRO_OUTLINE, POINTL{0, 0});
  endPaint(ps);
  return 0;
}

TEST(GpiWindows, PaintAndGetPSDrawIntoTheWindow) {
  ASSERT_TRUE(registerClass("GpiTestPaint", paintBlueProc, 0, 0));
  HWND hwnd = createWindow(HWND_DESKTOP, "GpiTestPaint", "", WS_VISIBLE, 100, 100, 40, 30, 0,
                           HWND_TOP, 1);
  ASSERT_NE(hwnd, 0u);
  RECTL top{0, 20, 40, 30};
  invalidateRect(hwnd, &top, false);
  updateWindow(hwnd);
  Space shot(40, 30);
  ASSERT_TRUE(copyWindowToPS(hwnd, shot));
  // (5, 25) lies in rows 20 to 29, which were just invalidated; (0, 0) lies outside them and shows
  // the dot.
  EXPECT_EQ(shot.at(5, 25), 0x0000FFu);
  EXPECT_EQ(shot.at(0, 0), kBlack);
  HPS ps = getPS(hwnd);
  ASSERT_NE(ps, nullptr);
  fillRect(ps, RECTL{30, 0, 40, 10}, CLR_RED);
  releasePS(ps);
  // shot is a copy of an earlier moment, so it has to be taken again to show the red drawn outside
  // WM_PAINT.
  copyWindowToPS(hwnd, shot);
  EXPECT_EQ(shot.at(35, 5), 0xFF0000u);
  EXPECT_EQ(shot.at(5, 25), 0x0000FFu);
  destroyWindow(hwnd);
  // Once the window is destroyed its handle is refused by both calls, with false and with null.
  EXPECT_FALSE(copyWindowToPS(hwnd, shot));
  EXPECT_EQ(getPS(hwnd), nullptr);
}

TEST(GpiWindows, PointerPositionAndShapeOverAWindow) {
  // The class was registered by the test before, so this one needs that test to have run in the
  // same process.
  HWND hwnd = createWindow(HWND_DESKTOP, "GpiTestPaint", "", WS_VISIBLE, 200, 300, 60, 40, 0,
                           HWND_TOP, 1);
  ASSERT_NE(hwnd, 0u);
  GtkWidget* widget = detail::find(hwnd)->widget;
  // The window is not on the screen until events have been handled, and the pointer can only be
  // over it after that.
  ASSERT_TRUE(testsupport::pumpUntil([&] { return gtk_widget_get_mapped(widget); }));
  SWP swp;
  queryWindowPos(hwnd, &swp);
  GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  // GDK counts rows from the top and the layer from the bottom. On a desktop 768 high, row 305 of
  // the layer is 768 - 1 - 305 = 462 for GDK.
  gdk_device_warp(device, gdk_screen_get_default(), swp.x + 10, desktopHeight() - 1 - (swp.y + 5));
  gdk_display_sync(gdk_display_get_default());
  POINTL pt;
  ASSERT_TRUE(queryPointerPos(&pt));
  EXPECT_EQ(pt.x, swp.x + 10);
  EXPECT_EQ(pt.y, swp.y + 5);

  GdkWindow* shown = gtk_widget_get_window(widget);
  ASSERT_TRUE(setPointer(querySysPointer(SPTR_WAIT)));
  GdkCursor* wait = gdk_window_get_cursor(shown);
  ASSERT_NE(wait, nullptr);
  HPOINTER own = loadPointer(0, 300);
  ASSERT_TRUE(setPointer(own));
  EXPECT_NE(gdk_window_get_cursor(shown), wait);
  ASSERT_TRUE(setPointer(nullptr));
  EXPECT_EQ(gdk_window_get_cursor(shown), nullptr);   // its own cursor again: none

  // A wait pointer left behind when the pointer moves to another window goes with the
  // next shape set there.
  HWND other = createWindow(HWND_DESKTOP, "GpiTestPaint", "", WS_VISIBLE, 400, 300, 60, 40, 0,
                            HWND_TOP, 2);
  GtkWidget* otherWidget = detail::find(other)->widget;
  ASSERT_TRUE(testsupport::pumpUntil([&] { return gtk_widget_get_mapped(otherWidget); }));
  ASSERT_TRUE(setPointer(querySysPointer(SPTR_WAIT)));
  EXPECT_NE(gdk_window_get_cursor(shown), nullptr);
  // 10 pixels right and 5 up from the lower left corner of the second window, well clear of the
  // first, which ends at column 260.
  gdk_device_warp(device, gdk_screen_get_default(), 410, desktopHeight() - 1 - 305);
  gdk_display_sync(gdk_display_get_default());
  ASSERT_TRUE(setPointer(nullptr));
  // The pointer is no longer over this window, so clearing the shape has to reach back to the
  // window where it was set.
  EXPECT_EQ(gdk_window_get_cursor(shown), nullptr);
  EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(otherWidget)), nullptr);
  // By now the shape has been taken off the windows, so none of them still shows the pointer being
  // destroyed.
  destroyPointer(own);
  destroyWindow(other);
  destroyWindow(hwnd);
}

}  // namespace
