// The layout of the main window: the docked QuickList and its split position, the bars and
// their side effects, the floating window, and presentation mode by keyboard and by mouse.
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>

#include "controls/xubuttonbar.h"
#include "controls/xusplitbar.h"
#include "controls/xuwindow.h"
#include "mainwindow/browser.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/displaypoint.h"

namespace mwtest {
namespace {

class Layout : public BrowserTest {
 protected:
  int32_t clientWidth() const { return position(browserState.clientWindow).cx; }
  int32_t splitThickness() const { return pm::querySysValue(pm::SV_CXSIZEBORDER); }
  // A key on the main frame, as the user presses it.
  void key(const std::string& keys) {
    const std::string command = "timeout 10 xdotool search --all --onlyvisible --pid " + std::to_string(getpid()) +
                                " --name '^Korvid - ' windowfocus --sync key " + keys;
    ASSERT_EQ(system(command.c_str()), 0);
    pumpFor(300);
  }
  // Whether the frame shows its menu bar: the layer hides the bar's widget in presentation mode.
  static bool menuBarShown() {
    GtkWidget* bar = nullptr;
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next)
      if (GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(l->data), "pm-hwnd")) == browserState.frameWindow)
        bar = findMenuBar(GTK_WIDGET(l->data));
    g_list_free(tops);
    return bar && gtk_widget_get_visible(bar);
  }
  static GtkWidget* findMenuBar(GtkWidget* widget) {
    if (GTK_IS_MENU_BAR(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = findMenuBar(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
  }
  void placeFrame(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    pm::setWindowPos(browserState.frameWindow, 0, x, y, cx, cy, pm::SWP_MOVE | pm::SWP_SIZE);
    pumpFor(300);
  }
  void expectFrameAt(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    const pm::SWP frame = position(browserState.frameWindow);
    EXPECT_EQ(frame.x, x);
    EXPECT_EQ(frame.y, y);
    EXPECT_EQ(frame.cx, cx);
    EXPECT_EQ(frame.cy, cy);
  }
};

// The first time the docked QuickList shows, with no split position yet, the client is cut
// into two equal halves.
TEST_F(Layout, TheFirstDockSplitsTheClientInHalves) {
  writeProfile([] {
    settings.SplitPos = 0;
    settings.ShowQuickList = 0;
    settings.QuickListPosition = 0;
  });
  ASSERT_TRUE(start());
  EXPECT_FALSE(pm::isWindowVisible(browserState.quickListWindow));
  EXPECT_EQ(settings.SplitPos, 0);
  command(5020);
  const int32_t wc = clientWidth(), t = splitThickness();
  EXPECT_EQ(settings.SplitPos, wc / 2);
  EXPECT_TRUE(pm::isWindowVisible(browserState.quickListWindow));
  EXPECT_EQ(position(browserState.quickListWindow).x, 0);
  EXPECT_EQ(position(browserState.quickListWindow).cx, wc / 2);
  EXPECT_EQ(position(browserState.viewWindow).x, wc / 2 + t);
  EXPECT_EQ(position(browserState.viewWindow).cx, wc - wc / 2 - t);
  EXPECT_EQ(position(browserState.splitBarWindow).x, wc / 2);
}

// On a frame 1000 pixels wide: right-aligned from the left gives 800, left-aligned again
// 200, and the place already chosen keeps the position.
TEST_F(Layout, ThePlacementCommandsSetTheSplitPositionFromTheFrameWidth) {
  ASSERT_TRUE(start());
  placeFrame(50, 100, 1000, 700);
  ASSERT_EQ(browserState.quickListPosition, 0);
  command(4091, true);
  EXPECT_EQ(settings.SplitPos, 800);
  EXPECT_TRUE(menuChecked(4091));
  EXPECT_FALSE(menuChecked(4090));
  const int32_t t = splitThickness();
  EXPECT_EQ(position(browserState.viewWindow).x, 0);
  EXPECT_EQ(position(browserState.viewWindow).cx, 800);
  EXPECT_EQ(position(browserState.quickListWindow).x, 800 + t);
  command(4090, true);
  EXPECT_EQ(settings.SplitPos, 200);
  EXPECT_EQ(position(browserState.quickListWindow).cx, 200);
  command(4090, true);
  EXPECT_EQ(settings.SplitPos, 200);
}

// The split bar dropped beyond the client's left edge stays at that edge, a pixel in: a
// position of 0 would stand for none and put the bar back in the middle.
TEST_F(Layout, ASplitBarDroppedBeyondTheEdgeStaysInTheClient) {
  ASSERT_TRUE(start());
  placeFrame(300, 200, 800, 600);
  const pm::SWP split = position(browserState.splitBarWindow);
  pm::POINTL grip{split.cx / 2, split.cy / 2};
  pm::mapWindowPoints(browserState.splitBarWindow, pm::HWND_DESKTOP, &grip, 1);
  // Pressed on the bar, moved left past the client's edge and released there.
  const std::string drag = "xdotool mousemove --sync " + testsupport::displayPoint(grip.x, grip.y) +
                           " mousedown 1 mousemove --sync " + testsupport::displayPoint(grip.x - 100, grip.y) +
                           " mousemove --sync " + testsupport::displayPoint(20, grip.y) + " mouseup 1";
  ASSERT_EQ(system(drag.c_str()), 0);
  ASSERT_TRUE(pumpUntil([] { return settings.SplitPos == 1; }, 3000)) << settings.SplitPos;
  EXPECT_EQ(position(browserState.quickListWindow).cx, 1);
  EXPECT_EQ(position(browserState.viewWindow).x, 1 + splitThickness());
  EXPECT_EQ(position(browserState.viewWindow).cx, clientWidth() - 1 - splitThickness());
}

// The animation window shows only with both top bars: hiding one hides it, showing it brings
// both back; a hidden button bar stays hidden through presentation mode.
TEST_F(Layout, TheAnimationWindowGoesWithBothTopBars) {
  ASSERT_TRUE(start());
  BrowserState& s = browserState;
  ASSERT_TRUE(pm::isWindowVisible(s.animationWindow));
  const int32_t hc = position(s.clientWindow).cy;
  command(4260, true);
  EXPECT_EQ(s.showUrlBar, 0);
  EXPECT_EQ(s.showAnimWindow, 0);
  EXPECT_FALSE(menuChecked(4270));
  EXPECT_FALSE(pm::isWindowVisible(s.animationWindow));
  EXPECT_FALSE(pm::isWindowVisible(s.urlBarWindow));
  EXPECT_EQ(s.animationSize, 0);
  // The button bar now runs to the right edge; the page starts under it.
  EXPECT_EQ(position(s.buttonBar.bar).cx, clientWidth());
  const pm::SWP view = position(s.viewWindow);
  EXPECT_EQ(view.y + view.cy, hc - position(s.buttonBar.bar).cy);
  command(4270, true);
  EXPECT_EQ(s.showUrlBar, 1);
  EXPECT_EQ(s.showButtonBar, 1);
  EXPECT_TRUE(menuChecked(4240));
  EXPECT_TRUE(menuChecked(4260));
  EXPECT_TRUE(pm::isWindowVisible(s.animationWindow));
  EXPECT_TRUE(pm::isWindowVisible(s.urlBarWindow));
  EXPECT_GT(s.animationSize, 0);
  EXPECT_EQ(s.animationSize, position(s.buttonBar.bar).cy + position(s.urlBarWindow).cy);

  command(4240, true);
  EXPECT_FALSE(pm::isWindowVisible(s.animationWindow));
  command(3060);
  command(3060);
  EXPECT_EQ(s.presentationMode, 0);
  EXPECT_FALSE(pm::isWindowVisible(s.buttonBar.bar));
  EXPECT_FALSE(pm::isWindowVisible(s.animationWindow));
  EXPECT_TRUE(pm::isWindowVisible(s.statusBar.bar));
  EXPECT_TRUE(pm::isWindowVisible(s.urlBarWindow));
}

// Ctrl+P in and out puts the frame back at the stored window position; in and out with the
// mouse (the pointer flag), back where it was. The menu bar afterwards
// shows the marks and disabled items it had.
TEST_F(Layout, PresentationModeByKeyboardAndByMouse) {
  writeProfile([] {
    settings.WindowPosition.x = 100;
    settings.WindowPosition.y = 120;
    settings.WindowPosition.cx = 700;
    settings.WindowPosition.cy = 500;
  });
  ASSERT_TRUE(start());
  BrowserState& s = browserState;
  command(4250);   // the status bar hidden, without a new layout
  placeFrame(300, 200, 800, 600);
  key("ctrl+p");
  ASSERT_EQ(s.presentationMode, 1);
  expectFrameAt(0, 0, pm::desktopWidth(), pm::desktopHeight());
  EXPECT_EQ(position(s.viewWindow).cx, clientWidth());
  EXPECT_EQ(position(s.viewWindow).cy, position(s.clientWindow).cy);
  for (pm::HWND w : {s.buttonBar.bar, s.urlBarWindow, s.animationWindow, s.quickListWindow, s.splitBarWindow})
    EXPECT_FALSE(pm::isWindowVisible(w));
  EXPECT_FALSE(menuBarShown());
  key("ctrl+P");
  ASSERT_EQ(s.presentationMode, 0);
  expectFrameAt(100, 120, 700, 500);

  placeFrame(300, 200, 800, 600);
  // Chosen from the menu with the mouse, the command carries the pointer flag.
  command(3060, true);
  ASSERT_EQ(s.presentationMode, 1);
  EXPECT_EQ(s.savedFramePosition.cx, 800);
  command(3060, true);
  pumpFor(300);
  ASSERT_EQ(s.presentationMode, 0);
  expectFrameAt(300, 200, 800, 600);
  EXPECT_TRUE(menuBarShown());
  EXPECT_FALSE(pm::isWindowVisible(s.statusBar.bar));
  EXPECT_TRUE(pm::isWindowVisible(s.buttonBar.bar));
  EXPECT_FALSE(menuChecked(4250));
  EXPECT_TRUE(menuChecked(4240));
  EXPECT_FALSE(menuEnabled(2010));
  EXPECT_TRUE(menuEnabled(4300));
}

// Floating, the QuickList has its window at the remembered place with its task-list title;
// the window follows the main window into and out of the minimised state while it shows,
// and stays hidden once the user hid it. Its own close hides the QuickList.
TEST_F(Layout, TheFloatingWindowFollowsTheMainWindow) {
  writeProfile([] {
    settings.FreeFloatPosition.x = 40;
    settings.FreeFloatPosition.y = 60;
    settings.FreeFloatPosition.cx = 250;
    settings.FreeFloatPosition.cy = 400;
  });
  ASSERT_TRUE(start());
  BrowserState& s = browserState;
  EXPECT_FALSE(menuEnabled(3010));
  command(4092, true);
  ASSERT_EQ(s.quickListPosition, 2);
  EXPECT_TRUE(pm::isWindowVisible(s.quickListFrame));
  EXPECT_EQ(pm::queryWindowText(s.quickListFrame), "Korvid - QuickList");
  EXPECT_EQ(pm::queryWindow(s.quickListWindow, pm::QW_PARENT), s.quickListClient);
  EXPECT_EQ(s.quickList.owner, s.quickListClient);
  const pm::SWP floating = position(s.quickListFrame);
  EXPECT_EQ(floating.x, 40);
  EXPECT_EQ(floating.cx, 250);
  EXPECT_TRUE(menuEnabled(3010));
  EXPECT_FALSE(pm::isWindowVisible(s.splitBarWindow));
  EXPECT_EQ(position(s.viewWindow).cx, clientWidth());
  pumpFor(100);
  const pm::SWP tree = position(s.quickListWindow);
  EXPECT_EQ(tree.x, 0);
  EXPECT_EQ(tree.cx, position(s.quickListClient).cx);
  EXPECT_EQ(tree.y, position(s.quickListStatusBar.bar).cy);

  XuMinimizeWindow(s.frameWindow);
  pumpFor(200);
  EXPECT_NE(pm::queryWindowStyle(s.quickListFrame) & pm::WS_MINIMIZED, 0u);
  XuRestoreWindow(s.frameWindow);
  pumpFor(200);
  EXPECT_EQ(pm::queryWindowStyle(s.quickListFrame) & pm::WS_MINIMIZED, 0u);
  EXPECT_TRUE(pm::isWindowVisible(s.quickListFrame));

  pm::sendMsg(s.quickListFrame, pm::WM_CLOSE, 0, 0);
  pumpFor(200);
  EXPECT_EQ(s.quickListShown, 0);
  EXPECT_FALSE(pm::isWindowVisible(s.quickListFrame));
  EXPECT_FALSE(menuEnabled(3010));
  XuMinimizeWindow(s.frameWindow);
  pumpFor(100);
  XuRestoreWindow(s.frameWindow);
  pumpFor(200);
  EXPECT_FALSE(pm::isWindowVisible(s.quickListFrame));
  EXPECT_TRUE(pm::isWindow(s.frameWindow));

  // Docked again: the tree is the main window's, and the floating window's place is kept.
  command(5020);
  command(4090, true);
  EXPECT_EQ(pm::queryWindow(s.quickListWindow, pm::QW_PARENT), s.clientWindow);
  EXPECT_EQ(s.quickList.owner, s.clientWindow);
  EXPECT_FALSE(pm::isWindowVisible(s.quickListFrame));
  EXPECT_EQ(settings.FreeFloatPosition.x, 40);
  EXPECT_TRUE(pm::isWindowVisible(s.quickListWindow));
}

}  // namespace
}  // namespace mwtest
