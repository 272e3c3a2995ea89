// Where the keyboard focus goes after a page and on request, and the page's font, size and
// image loading changed one field at a time with the Autoload graphics controls.
#include <cstring>

#include "controls/xumenu.h"
#include "mainwindow/focus.h"
#include "platform/ctl_entry.h"
#include "platform/menu.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/pump.h"
#include "webview/browser.h"
#include "webview/navigation.h"
#include "webview/pagefonts.h"

namespace webtest {
namespace {

using testsupport::pumpFor;
using testsupport::pumpUntil;

// Drives SetKeyboardFocus and FocusView through the values of settings.FocusWindow and checks
// which window ends up with the focus; a second fixture further down changes the engine's display
// options and reads them back. Focus changes arrive through the message queue, so the helpers pump
// messages before they look. SetUp puts text in the URL bar and the focus in the view, which gives
// the focus tests a known start.
class Focus : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    pm::setWindowText(browserState.urlCombo, "http://example.org/");
    focusOn(browserState.viewWindow);
  }
  static void focusOn(pm::HWND hwnd) {
    pm::setFocus(hwnd);
    // isChild also accepts a window inside the given one, such as the entry field of the URL bar's
    // combo box. The wait gives up silently after 2 seconds, so tests that depend on the starting
    // focus assert it themselves.
    pumpUntil([&] { return pm::isChild(pm::queryFocus(), hwnd); }, 2000);
  }
  static bool focusIn(pm::HWND hwnd) {
    pumpFor(50);
    return pm::isChild(pm::queryFocus(), hwnd);
  }
  // The reply packs both ends of the selection into one value, start in the low half and end in
  // the high half. Equal ends mean that nothing is marked.
  static std::pair<int, int> selection() {
    pumpFor(50);
    pm::MRESULT sel = pm::sendMsg(browserState.urlCombo, pm::EM_QUERYSEL, 0, 0);
    return {pm::short1FromMp(sel), pm::short2FromMp(sel)};
  }
};

// FocusWindow 1 picks the URL bar, 0 the page, and 2 leaves the focus alone. With markUrlText set
// the whole address is marked, here 0 to 19; without it the selection is empty at the start.
TEST_F(Focus, TheOptionChoosesThePageTheUrlBarOrNothing) {
  ASSERT_TRUE(focusIn(browserState.viewWindow));
  const int length = int(strlen("http://example.org/"));
  settings.FocusWindow = 1;
  browserState.markUrlText = 1;
  SetKeyboardFocus();
  EXPECT_TRUE(focusIn(browserState.urlCombo));
  EXPECT_EQ(selection(), std::make_pair(0, length));

  settings.FocusWindow = 0;
  SetKeyboardFocus();
  EXPECT_TRUE(focusIn(browserState.viewWindow));

  settings.FocusWindow = 1;
  browserState.markUrlText = 0;
  SetKeyboardFocus();
  EXPECT_TRUE(focusIn(browserState.urlCombo));
  EXPECT_EQ(selection(), std::make_pair(0, 0));

  settings.FocusWindow = 2;
  // The focus is still in the URL bar from the step before. FocusView moves it to the page even
  // under option 2, so the call after it can show that SetKeyboardFocus changes nothing.
  FocusView();
  ASSERT_TRUE(focusIn(browserState.viewWindow));
  SetKeyboardFocus();
  EXPECT_TRUE(focusIn(browserState.viewWindow));
}

// Started with a URL: the URL bar after the first page, the page afterwards; without one
// the home page counts as the first and the URL bar keeps the focus once more.
TEST_F(Focus, UrlBarFirstGivesTheUrlBarOnlyToTheFirstPage) {
  settings.FocusWindow = 3;
  browserState.firstLoadSeen = 0;
  SetKeyboardFocus();
  EXPECT_TRUE(focusIn(browserState.urlCombo));
  EXPECT_EQ(settings.FocusWindow, 3);
  // Once firstLoadSeen is set, the next call still picks the URL bar but also rewrites the option
  // from 3 to 0, which is why the third call goes to the page.
  browserState.firstLoadSeen = 1;
  SetKeyboardFocus();
  EXPECT_TRUE(focusIn(browserState.urlCombo));
  EXPECT_EQ(settings.FocusWindow, 0);
  SetKeyboardFocus();
  EXPECT_TRUE(focusIn(browserState.viewWindow));
}

TEST_F(Focus, AnotherWindowKeepsItsFocus) {
  pm::registerClass("FocusOther", pm::defWindowProc, 0, 0);
  pm::HWND client = 0;
  uint32_t flags = pm::FCF_TITLEBAR;
  pm::HWND otherFrame = pm::createStdWindow(pm::HWND_DESKTOP, 0, &flags, "FocusOther", "", 0, 0, 0, &client);
  pm::setWindowPos(otherFrame, pm::HWND_TOP, 300, 300, 200, 100, pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW | pm::SWP_ACTIVATE);
  pm::HWND other = pm::createWindow(client, pm::WC_ENTRYFIELD, "", pm::WS_VISIBLE, 5, 5, 150, 30, client, pm::HWND_TOP, 1);
  focusOn(other);
  // Without the focus really being in the other frame, the final check would prove nothing.
  ASSERT_TRUE(focusIn(other));
  // Option 1 would normally pull the focus to the URL bar, so this shows that both functions hold
  // back while a window outside the browser's frame has it.
  settings.FocusWindow = 1;
  SetKeyboardFocus();
  FocusView();
  EXPECT_TRUE(focusIn(other));
  // Destroying the frame takes its client and entry field along, so later tests don't meet a
  // foreign window holding the focus.
  pm::destroyWindow(otherFrame);
}

class PageFonts : public BrowserTest {
 protected:
  static WXDisplayOpts options() {
    WXDisplayOpts opts{};
    EXPECT_EQ(wxViewQueryDisplayOpts(browserState.viewWindow, &opts, sizeof opts), 0);
    return opts;
  }
  // Compares the two structures byte by byte outside the range from offset up to, but not
  // including, offset + size. A setter that disturbs a neighbouring field fails with the index of
  // the byte.
  static void expectOnly(const WXDisplayOpts& before, const WXDisplayOpts& after, size_t offset, size_t size) {
    auto* a = reinterpret_cast<const uint8_t*>(&before);
    auto* b = reinterpret_cast<const uint8_t*>(&after);
    for (size_t i = 0; i < sizeof before; ++i) {
      if (i < offset || i >= offset + size) {
        EXPECT_EQ(a[i], b[i]) << "byte " << i;
      }
    }
  }
};

TEST_F(PageFonts, EachChangeTouchesOneFieldOfTheEnginesOptions) {
  WXDisplayOpts start = options();
  // Sets several fields to known values first, so that a setter which rebuilt the options instead
  // of changing one field would show up in the comparison.
  start.size = 1;
  start.underline = 1;
  start.linkColor = 4;
  start.loadImages = 1;
  ASSERT_EQ(wxViewSetDisplayOpts(browserState.viewWindow, &start, sizeof start), 0);
  // Read back from the engine rather than taken from start, so both sides of the comparison are
  // what the engine reports.
  WXDisplayOpts before = options();
  SetPageFont(4182);
  WXDisplayOpts after = options();
  EXPECT_STREQ(after.face, "Courier");
  expectOnly(before, after, offsetof(WXDisplayOpts, face), sizeof after.face);
  // An id without a font leaves the face as it was; size 4 below is ignored in the same way and 3
  // stays.
  SetPageFont(4183);
  EXPECT_STREQ(options().face, "Courier");
  SetPageFont(4181);
  EXPECT_STREQ(options().face, "Times Roman");

  before = options();
  SetPageFontSize(3);
  after = options();
  EXPECT_EQ(after.size, 3);
  expectOnly(before, after, offsetof(WXDisplayOpts, size), sizeof after.size);
  SetPageFontSize(4);
  EXPECT_EQ(options().size, 3);

  before = options();
  SetImageLoading(0);
  after = options();
  EXPECT_EQ(after.loadImages, 0);
  expectOnly(before, after, offsetof(WXDisplayOpts, loadImages), sizeof after.loadImages);
}

TEST_F(PageFonts, AutoloadGraphicsSetsItsControlsAndTheNextLoad) {
  // The menu item and button for loading graphics by hand are enabled exactly when autoload is
  // off, and the check mark on 4210 follows the setting.
  const pm::HWND menu = XuFrameMenu(browserState.clientWindow);
  SetAutoloadGraphics(0);
  EXPECT_EQ(browserState.autoloadGraphics, 0);
  EXPECT_TRUE(menuEnabled(3040));
  EXPECT_TRUE(buttonEnabled(122));
  EXPECT_EQ(pm::menuQueryItemAttr(menu, 4210, pm::MIA_CHECKED), 0);
  // The engine hears of it only with the next load; Load graphics now forces the images.
  server->set("/p", testsupport::Answer{"text/html", "<title>P</title>"});
  ASSERT_EQ(load(server->url("/p")), 0);
  WXDisplayOpts opts{};
  wxViewQueryDisplayOpts(browserState.viewWindow, &opts, sizeof opts);
  EXPECT_EQ(opts.loadImages, 0);
  const size_t before = seen().loadsDone.size();
  // Loads the same page again with autoload still off; the images come on for this load through
  // the arguments, not the setting.
  LoadAddress(browserState.currentUrl, 1, 1);
  ASSERT_EQ(waitLoads(before + 1), 0);
  wxViewQueryDisplayOpts(browserState.viewWindow, &opts, sizeof opts);
  EXPECT_EQ(opts.loadImages, 1);

  SetAutoloadGraphics(1);
  EXPECT_EQ(browserState.autoloadGraphics, 1);
  EXPECT_FALSE(menuEnabled(3040));
  EXPECT_FALSE(buttonEnabled(122));
  EXPECT_NE(pm::menuQueryItemAttr(menu, 4210, pm::MIA_CHECKED), 0);
}

}  // namespace
}  // namespace webtest
