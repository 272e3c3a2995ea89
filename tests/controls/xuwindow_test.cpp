// Window helpers on real windows: centring, entry fields of a dialog, the task-list entry,
// minimise and maximise, the frame title, text by rows and columns, the drop emphasis and
// the font metrics, read back from the windows and their pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "controls/xuharness.h"
#include "controls/xuwindow.h"
#include "platform/ctl_entry.h"
#include "platform/dialog.h"
#include "platform/system.h"

namespace {

using namespace pm;
using xutest::Owner;
using xutest::posOf;
using xutest::pumpFor;
using xutest::pumpUntil;

// A visible frame with a client of the harness's class.
class Frame {
 public:
  explicit Frame(const char* title, uint32_t style = WS_VISIBLE) {
    xutest::setUpLayer();
    uint32_t flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX;
    hwnd = createStdWindow(HWND_DESKTOP, style, &flags, "XuTestOwner", title, 0, 0, 0, &client);
    setWindowPos(hwnd, 0, 100, 100, 320, 240, SWP_MOVE | SWP_SIZE);
    pumpFor(50);
  }
  ~Frame() { destroyWindow(hwnd); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  HWND hwnd = 0, client = 0;
};

// What the X server knows of the top-level window with this title: one property.
std::string xprop(const std::string& title, const char* property) {
  std::string cmd = "xprop -name '" + title + "' " + property + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[512];
    while (fgets(line, sizeof line, p)) out += line;
    pclose(p);
  }
  return out;
}

TEST(XuCenterWindow, MovesToTheScreenMiddleKeepingTheSize) {
  const struct { int32_t cx, cy; } sizes[] = {{300, 200}, {301, 201}, {800, 600}};
  for (const auto& s : sizes) {
    Owner owner(10, 10, s.cx, s.cy);
    ASSERT_EQ(XuCenterWindow(owner.hwnd), 1);
    SWP swp = posOf(owner.hwnd);
    // Integer division: on an 800 x 600 screen a 300 x 200 window lands on (250, 200).
    EXPECT_EQ(swp.x, (desktopWidth() - s.cx) / 2) << s.cx;
    EXPECT_EQ(swp.y, (desktopHeight() - s.cy) / 2) << s.cy;
    EXPECT_EQ(swp.cx, s.cx);
    EXPECT_EQ(swp.cy, s.cy);
  }
  EXPECT_EQ(XuCenterWindow(0xFFFFFF), 0);
}

// Run by the test entry test_controls_800x600 on a screen of that size.
TEST(XuCenterWindowSmallScreen, ThreeHundredByTwoHundredLandsOn250By200) {
  if (desktopWidth() != 800 || desktopHeight() != 600)
    GTEST_SKIP() << "needs an 800 x 600 screen (the test entry test_controls_800x600)";
  Owner owner(10, 10, 300, 200);
  ASSERT_EQ(XuCenterWindow(owner.hwnd), 1);
  SWP swp = posOf(owner.hwnd);
  EXPECT_EQ(swp.x, 250);
  EXPECT_EQ(swp.y, 200);
}

constexpr uint16_t kEntryId = 10;
const DlgTemplate kEntryDialog{900, "Entry", 20, 20, 160, 40, WS_VISIBLE,
                               {{WC_ENTRYFIELD, "", kEntryId, WS_VISIBLE | WS_TABSTOP | ES_MARGIN,
                                 8, 16, 140, 12}}};

TEST(XuEntryHelpers, LimitBindsPastedTextAndSelectionCoversTheText) {
  xutest::setUpLayer();
  Owner owner(200, 100);
  HWND dlg = createDlg(HWND_DESKTOP, owner.hwnd, defDlgProc, &kEntryDialog, nullptr);
  ASSERT_NE(dlg, 0u);
  HWND entry = windowFromId(dlg, kEntryId);
  EXPECT_EQ(XuSetEntryLimit(dlg, kEntryId, 4), 1);
  ASSERT_TRUE(clipboardSetText("abcdefgh"));
  sendMsg(entry, EM_PASTE);
  EXPECT_TRUE(pumpUntil([&] { return !queryWindowText(entry).empty(); }, 1000));
  EXPECT_EQ(queryWindowText(entry), "abcd");

  setWindowText(entry, "hello world");
  EXPECT_EQ(XuSelectEntryText(dlg, kEntryId), 1);
  EXPECT_EQ(sendMsg(entry, EM_QUERYSEL), mpFrom2Short(0, 11));
  EXPECT_EQ(XuSetEntryLimit(dlg, 99, 4), 0);
  EXPECT_EQ(XuSelectEntryText(dlg, 99), 0);
  destroyWindow(dlg);
}

TEST(XuSwitchEntry, PutsTheWindowIntoTheTaskListAndTakesItOut) {
  // The desktop reads the entry when the window appears, so each change is made hidden.
  Frame frame("Switch test", 0);
  std::string title(70, 'k');
  ASSERT_EQ(XuAddSwitchEntry(frame.client, title.c_str()), 1);
  EXPECT_EQ(queryWindowText(frame.hwnd), title.substr(0, 63));
  showWindow(frame.hwnd, true);
  pumpFor(100);
  EXPECT_EQ(xprop(title.substr(0, 63), "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos);
  showWindow(frame.hwnd, false);
  pumpFor(50);
  ASSERT_EQ(XuRemoveSwitchEntry(frame.hwnd), 1);
  showWindow(frame.hwnd, true);
  pumpFor(100);
  EXPECT_NE(xprop(title.substr(0, 63), "_NET_WM_STATE").find("SKIP_TASKBAR"), std::string::npos);
}

TEST(XuFrameState, MinimiseMaximiseRestoreAndTitle) {
  Frame frame("State test");
  const struct {
    int32_t (*op)(HWND);
    uint32_t style;
  } steps[] = {
      {XuMinimizeWindow, WS_MINIMIZED}, {XuRestoreWindow, 0}, {XuMaximizeWindow, WS_MAXIMIZED},
      {XuRestoreWindow, 0},             {XuMaximizeWindow, WS_MAXIMIZED}, {XuMinimizeWindow, WS_MINIMIZED},
      {XuRestoreWindow, 0},
  };
  for (const auto& s : steps) {
    ASSERT_EQ(s.op(frame.hwnd), 1);
    pumpFor(50);
    EXPECT_EQ(queryWindowStyle(frame.hwnd) & (WS_MINIMIZED | WS_MAXIMIZED), s.style);
    if (s.style != WS_MINIMIZED) {
      EXPECT_TRUE(isWindowVisible(frame.hwnd));
    }
  }
  ASSERT_EQ(XuSetFrameTitle(frame.client, "Korvid - Page"), 1);
  EXPECT_EQ(queryWindowText(frame.hwnd), "Korvid - Page");
}

// The pixels of a window after drawing into its own space.
class Drawing : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = std::make_unique<Owner>(160, 100);
    pumpFor(50);
  }
  uint32_t pel(int32_t x, int32_t y) {
    xutest::Pixels p(owner->hwnd);
    EXPECT_TRUE(p.ok);
    return p.at(x, y);
  }
  std::unique_ptr<Owner> owner;
};

TEST_F(Drawing, TextAtStartsAtItsRowAndColumn) {
  HPS hps = getPS(owner->hwnd);
  ASSERT_NE(hps, nullptr);
  setFont(hps, "12.Courier");
  FontMetrics fm;
  ASSERT_TRUE(queryFontMetrics(hps, &fm));
  setColor(hps, CLR_BLACK);
  XuTextAt(owner->hwnd, hps, 2, 3, "WWWW");
  releasePS(hps);
  int32_t x0 = 3 * fm.maxCharInc, base = 100 - 2 * fm.maxBaselineExt;
  xutest::Pixels p(owner->hwnd);
  ASSERT_TRUE(p.ok);
  int inside = 0, outside = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 160; ++x) {
      if (p.at(x, y) != xutest::rgb(CLR_BLACK)) continue;
      bool in = x >= x0 && x < x0 + 4 * fm.maxCharInc && y >= base - fm.maxDescender &&
                y <= base + fm.maxAscender;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  // Something stands on the baseline row itself, nothing left of the column.
  bool onBaseline = false;
  for (int32_t x = x0; x < x0 + 4 * fm.maxCharInc; ++x)
    onBaseline |= p.at(x, base + 1) == xutest::rgb(CLR_BLACK);
  EXPECT_TRUE(onBaseline);
}

TEST_F(Drawing, DropEmphasisDrawsAndErasesInPairs) {
  HWND w = owner->hwnd;
  const uint32_t bg = pel(5, 5), middle = pel(80, 50);
  // The layer's inverting mix turns every colour into its opposite, whatever the pen.
  const uint32_t drawn = bg ^ 0xFFFFFF;
  XuDrawDropEmphasis(w, 1);   // nothing drawn yet: nothing to remove
  EXPECT_EQ(pel(5, 5), bg);
  XuDrawDropEmphasis(w, 0);
  EXPECT_EQ(pel(5, 5), drawn);
  EXPECT_EQ(pel(155, 95), drawn);
  EXPECT_EQ(pel(5, 95), drawn);
  EXPECT_EQ(pel(80, 5), drawn);
  EXPECT_EQ(pel(4, 4), bg);
  EXPECT_EQ(pel(156, 96), bg);
  EXPECT_EQ(pel(80, 50), middle);
  XuDrawDropEmphasis(w, 1);
  EXPECT_EQ(pel(5, 5), bg);
  EXPECT_EQ(pel(155, 95), bg);
  XuDrawDropEmphasis(w, 1);   // already gone
  EXPECT_EQ(pel(5, 5), bg);
  XuDrawDropEmphasis(w, 0);
  XuDrawDropEmphasis(w, 0);   // the second draw erases the first
  EXPECT_EQ(pel(5, 5), bg);
  XuDrawDropEmphasis(w, 1);   // still noted as drawn: drawn again
  EXPECT_EQ(pel(5, 5), drawn);
}

TEST_F(Drawing, FontMetricsComeFromTheWindowsFont) {
  // A control inherits its owner's font.
  HWND entry = createWindow(owner->hwnd, WC_ENTRYFIELD, "", WS_VISIBLE, 10, 10, 80, 20,
                            owner->hwnd, HWND_TOP, 3);
  for (const char* font : {"8.Helv", "14.Courier"}) {
    setPresParamFont(owner->hwnd, font);
    HPS ref = createMemoryPS(10, 10);
    setFont(ref, font);
    FontMetrics fm;
    ASSERT_TRUE(queryFontMetrics(ref, &fm));
    destroyMemoryPS(ref);
    int32_t width = 0, height = 0;
    ASSERT_EQ(XuQueryFontMetrics(owner->hwnd, &width, &height), 1);
    EXPECT_EQ(width, fm.maxCharInc) << font;
    EXPECT_EQ(height, fm.maxBaselineExt) << font;
    width = height = 0;
    ASSERT_EQ(XuQueryFontMetrics(entry, &width, &height), 1);
    EXPECT_EQ(width, fm.maxCharInc) << font;
    EXPECT_EQ(height, fm.maxBaselineExt) << font;
  }
  int32_t width = -1;
  EXPECT_EQ(XuQueryFontMetrics(0xFFFFFF, &width, nullptr), 0);
  EXPECT_EQ(width, -1);
}

}  // namespace
