// The main window's layout: the two top bars with the animation square beside them, the page
// with the QuickList docked left or right behind the split bar, the status bar; the commands
// that show, hide and move these, the floating QuickList window, and presentation mode.
#include "mainwindow/layout.h"

#include <algorithm>

#include "controls/xubuttonbar.h"
#include "controls/xucontrolbar.h"
#include "controls/xucontrolwindow.h"
#include "controls/xumenu.h"
#include "controls/xusplitbar.h"
#include "controls/xustatusbar.h"
#include "controls/xuwindow.h"
#include "mainwindow/focus.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"

namespace {

BrowserState& state = browserState;

constexpr int32_t kAnimationSide = 45;
constexpr int32_t QL_LEFT = 0, QL_RIGHT = 1, QL_FLOATING = 2;
constexpr uint16_t CMD_QLTOTOP = 3010, CMD_QLLEFT = 4090, CMD_QLRIGHT = 4091, CMD_QLFLOATING = 4092;
constexpr uint16_t CMD_BUTTONBAR = 4240, CMD_STATUSBAR = 4250, CMD_URLBAR = 4260, CMD_ANIMATION = 4270;
constexpr uint16_t CMD_SHOWQUICKLIST = 5020;
constexpr int32_t BUTTON_SHOWQUICKLIST = 120, BUTTON_QLWINDOW = 121;
constexpr const char* kQuickListTitle = "Korvid - QuickList";
constexpr uint32_t kPlaceShown = pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_ZORDER | pm::SWP_SHOW;

pm::HWND frameMenu() { return state.clientWindow ? XuFrameMenu(state.clientWindow) : 0; }

void checkItem(uint16_t id, bool on) {
  if (pm::HWND menu = frameMenu()) XuCheckMenuItem(menu, id, on);
}

// Menu item 3010 and button 121 go together.
void enableQuickListToTop(bool on) {
  if (pm::HWND menu = frameMenu()) XuEnableMenuItem(menu, CMD_QLTOTOP, on);
  if (state.buttonBar.bar) XuButtonBarEnableButton(&state.buttonBar, BUTTON_QLWINDOW, on);
}

pm::SWP framePosition(pm::HWND frame) {
  pm::SWP swp{};
  if (frame) pm::queryWindowPos(frame, &swp);
  return swp;
}

void place(pm::HWND window, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  if (window) pm::setWindowPos(window, pm::HWND_TOP, x, y, std::max(cx, 0), std::max(cy, 0), kPlaceShown);
}

// The floating window with its task-list entry, at its remembered place.
void showFloatingWindow() {
  pm::HWND frame = state.quickListFrame;
  if (!frame) return;
  XuAddSwitchEntry(frame, kQuickListTitle);
  const pm::SWP& at = settings.FreeFloatPosition;
  pm::setWindowPos(frame, pm::HWND_TOP, at.x, at.y, at.cx, at.cy, kPlaceShown);
  pm::RECTL client{};
  pm::queryWindowRect(state.quickListClient, &client);
  pm::postMsg(state.quickListClient, pm::WM_SIZE, 0, pm::mpFrom2Short(client.xRight, client.yTop));
}

// The floating window's place is kept before it goes from the screen and the task list.
void hideFloatingWindow() {
  pm::HWND frame = state.quickListFrame;
  if (!frame) return;
  settings.FreeFloatPosition = framePosition(frame);
  XuRemoveSwitchEntry(frame);
  pm::showWindow(frame, false);
}

// The tree lives in exactly one window at a time, which also receives its notifications.
void moveTreeTo(pm::HWND parent) {
  if (!state.quickListWindow || !parent) return;
  pm::setParent(state.quickListWindow, parent);
  pm::setOwner(state.quickListWindow, parent);
  state.quickList.owner = parent;
}

void layoutPresentation() {
  const int32_t width = pm::desktopWidth(), height = pm::desktopHeight();
  pm::setFullScreen(state.frameWindow, true);
  pm::setWindowPos(state.frameWindow, pm::HWND_TOP, 0, 0, width, height, kPlaceShown);
  pm::RECTL client{};
  pm::queryWindowRect(state.clientWindow, &client);
  place(state.viewWindow, 0, 0, client.xRight, client.yTop);
}

// The view and the docked tree side by side over the page area, the split bar between.
void layoutDocked(int32_t wc, int32_t y, int32_t h, int32_t statusHeight, int32_t topHeight) {
  if (settings.SplitPos == 0) settings.SplitPos = wc / 2;
  const int32_t thickness = state.splitBar.split ? pm::querySysValue(pm::SV_CXSIZEBORDER) : 0;
  // A split position beyond this client (the frame was made smaller) keeps the bar inside it.
  const int32_t split = std::clamp(settings.SplitPos, 0, std::max(wc - thickness, 0));
  const int32_t t = XuSplitBarPosition(&state.splitBar, statusHeight, topHeight, split);
  pm::HWND left = state.quickListPosition == QL_LEFT ? state.quickListWindow : state.viewWindow;
  pm::HWND right = state.quickListPosition == QL_LEFT ? state.viewWindow : state.quickListWindow;
  place(left, 0, y, split, h);
  place(right, split + t, y, wc - split - t, h);
}

void layoutWindows() {
  pm::RECTL client{};
  pm::queryWindowRect(state.clientWindow, &client);
  const int32_t wc = client.xRight, hc = client.yTop;
  const int32_t s = XuStatusBarPosition(&state.statusBar, 0);
  if (state.animationSize == 0) {
    const int32_t b = XuButtonBarPosition(&state.buttonBar, 0);
    state.animationSize = b + XuControlBarPosition(&state.urlBar, hc - b, 0);
  }
  if (state.showAnimWindow == 0) state.animationSize = 0;
  const int32_t side = state.animationSize;
  const int32_t b = XuButtonBarPosition(&state.buttonBar, wc - side);
  const int32_t u = XuControlBarPosition(&state.urlBar, hc - b, wc - side);
  if (state.showAnimWindow == 1 && state.animation.window)
    XuControlWindowPosition(&state.animation, hc - side + (side - kAnimationSide) / 2,
                            wc - side + (side - kAnimationSide) / 2, kAnimationSide, kAnimationSide);
  const int32_t h = hc - b - u - s;
  if (state.quickListShown == 1 && (state.quickListPosition == QL_LEFT || state.quickListPosition == QL_RIGHT)) {
    layoutDocked(wc, s, h, s, b + u);
    return;
  }
  if (state.splitBarWindow) pm::showWindow(state.splitBarWindow, false);
  if (state.quickListShown != 1 && state.quickListWindow) pm::showWindow(state.quickListWindow, false);
  place(state.viewWindow, 0, s, wc, h);
}

void hideBarsForPresentation() {
  XuStatusBarShow(&state.statusBar, 0);
  XuButtonBarShow(&state.buttonBar, 0);
  if (state.quickListWindow) pm::showWindow(state.quickListWindow, false);
  XuControlWindowShow(&state.animation, 0);
  if (state.splitBarWindow) pm::showWindow(state.splitBarWindow, false);
  XuControlBarShow(&state.urlBar, 0);
}

void showBarsAfterPresentation() {
  if (state.showStatusBar == 1) XuStatusBarShow(&state.statusBar, 1);
  if (state.showButtonBar == 1) XuButtonBarShow(&state.buttonBar, 1);
  if (state.showUrlBar == 1) XuControlBarShow(&state.urlBar, 1);
  if (state.showAnimWindow == 1) XuControlWindowShow(&state.animation, 1);
  if (state.quickListShown == 1 && state.quickListWindow) pm::showWindow(state.quickListWindow, true);
}

void enterPresentation(bool pointer) {
  state.presentationMode = 1;
  if (pointer) state.savedFramePosition = framePosition(state.frameWindow);
  else state.savedFramePosition.cy = 0;
  hideBarsForPresentation();
  pm::setFrameControls(state.frameWindow, false);
  FocusView();
  // Without its controls the frame formats itself anew, which lays the client out.
  LayoutMainWindow();
}

void leavePresentation() {
  state.presentationMode = 0;
  showBarsAfterPresentation();
  pm::setFrameControls(state.frameWindow, true);
  pm::setFullScreen(state.frameWindow, false);
  const pm::SWP& saved = state.savedFramePosition;
  if (saved.cy != 0) {
    pm::setWindowPos(state.frameWindow, pm::HWND_TOP, saved.x, saved.y, saved.cx, saved.cy, kPlaceShown);
  } else {
    // A frame maximised before (option -W2) goes back to the stored rectangle, not to the
    // maximised one, which it would keep.
    if (pm::queryWindowStyle(state.frameWindow) & pm::WS_MAXIMIZED)
      pm::setWindowPos(state.frameWindow, 0, 0, 0, 0, 0, pm::SWP_RESTORE);
    const pm::SWP& at = settings.WindowPosition;
    pm::setWindowPos(state.frameWindow, 0, at.x, at.y, at.cx, at.cy,
                     pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW);
  }
  LayoutMainWindow();
}

// An element shown or hidden through its library control. In presentation mode the bars stay
// away; leaving it shows those whose working copy says so.
void showBar(uint16_t command, bool show) {
  const int32_t on = show ? 1 : 0;
  if (state.presentationMode == 1 && on) return;
  switch (command) {
    case CMD_BUTTONBAR: XuButtonBarShow(&state.buttonBar, on); break;
    case CMD_STATUSBAR: XuStatusBarShow(&state.statusBar, on); break;
    case CMD_URLBAR: XuControlBarShow(&state.urlBar, on); break;
    case CMD_ANIMATION: XuControlWindowShow(&state.animation, on); break;
    default: break;
  }
}

void setBar(uint16_t command, int32_t BrowserState::*copy, int32_t value) {
  state.*copy = value;
  checkItem(command, value == 1);
  showBar(command, value == 1);
}

}  // namespace

void LayoutMainWindow() {
  if (!state.clientWindow) return;
  if (state.presentationMode == 1) layoutPresentation();
  else layoutWindows();
}

void PresentationMode(bool pointer) {
  if (state.presentationMode == 0) enterPresentation(pointer);
  else leavePresentation();
}

void PlaceQuickList(uint16_t command, bool pointer) {
  if (command < CMD_QLLEFT || command > CMD_QLFLOATING) return;
  const int32_t from = state.quickListPosition, to = command - CMD_QLLEFT;
  for (uint16_t id = CMD_QLLEFT; id <= CMD_QLFLOATING; ++id) checkItem(id, id == command);
  const int32_t frameWidth = framePosition(state.frameWindow).cx;
  if (from != QL_LEFT && to == QL_LEFT) settings.SplitPos = frameWidth / 5;
  if (from != QL_RIGHT && to == QL_RIGHT) settings.SplitPos = frameWidth / 5 * 4;
  if (from == QL_FLOATING && to != QL_FLOATING) {
    enableQuickListToTop(false);
    state.quickListPosition = to;
    moveTreeTo(state.clientWindow);
    hideFloatingWindow();
  }
  if (from != QL_FLOATING && to == QL_FLOATING) {
    state.quickListPosition = QL_FLOATING;
    enableQuickListToTop(state.quickListShown == 1);
    moveTreeTo(state.quickListClient);
    if (state.quickListShown == 1) showFloatingWindow();
  }
  state.quickListPosition = to;
  if (pointer) LayoutMainWindow();
}

void ShowQuickList(bool pointer) {
  const bool floating = state.quickListPosition == QL_FLOATING;
  if (state.quickListShown == 1) {
    checkItem(CMD_SHOWQUICKLIST, false);
    if (state.buttonBar.bar) XuButtonBarSetLatched(&state.buttonBar, BUTTON_SHOWQUICKLIST, 0);
    if (floating) {
      enableQuickListToTop(false);
      hideFloatingWindow();
    }
    state.quickListShown = 0;
  } else {
    checkItem(CMD_SHOWQUICKLIST, true);
    if (state.buttonBar.bar) XuButtonBarSetLatched(&state.buttonBar, BUTTON_SHOWQUICKLIST, 1);
    if (floating) {
      enableQuickListToTop(true);
      showFloatingWindow();
    } else {
      enableQuickListToTop(false);
      hideFloatingWindow();
      // In presentation mode the frame covers the desktop: that is no place to go back to.
      if (state.presentationMode == 0) settings.WindowPosition = framePosition(state.frameWindow);
    }
    state.quickListShown = 1;
  }
  (void)pointer;   // the layout runs either way
  LayoutMainWindow();
}

void QuickListToTop() {
  if (state.quickListPosition != QL_FLOATING || state.quickListShown != 1 || !state.quickListFrame) return;
  pm::showWindow(state.quickListFrame, true);
  XuRestoreWindow(state.quickListFrame);
  pm::setActiveWindow(state.quickListFrame);
}

void ToggleBar(uint16_t command, bool pointer) {
  switch (command) {
    case CMD_BUTTONBAR:
      setBar(CMD_BUTTONBAR, &BrowserState::showButtonBar, state.showButtonBar == 1 ? 0 : 1);
      if (state.showButtonBar == 0) setBar(CMD_ANIMATION, &BrowserState::showAnimWindow, 0);
      break;
    case CMD_STATUSBAR:
      setBar(CMD_STATUSBAR, &BrowserState::showStatusBar, state.showStatusBar == 1 ? 0 : 1);
      break;
    case CMD_URLBAR:
      setBar(CMD_URLBAR, &BrowserState::showUrlBar, state.showUrlBar == 1 ? 0 : 1);
      if (state.showUrlBar == 0) setBar(CMD_ANIMATION, &BrowserState::showAnimWindow, 0);
      break;
    case CMD_ANIMATION:
      setBar(CMD_ANIMATION, &BrowserState::showAnimWindow, state.showAnimWindow == 1 ? 0 : 1);
      if (state.showAnimWindow == 1) {
        setBar(CMD_BUTTONBAR, &BrowserState::showButtonBar, 1);
        setBar(CMD_URLBAR, &BrowserState::showUrlBar, 1);
      }
      break;
    default:
      return;
  }
  if (pointer) LayoutMainWindow();
}

void SplitMoved(int32_t position) {
  pm::RECTL client{};
  pm::queryWindowRect(state.clientWindow, &client);
  // A drop beyond either edge of the client leaves the bar at that edge; 0 would mean a
  // position never set, which the layout replaces by half the client.
  settings.SplitPos = std::clamp(position, 1, std::max(int32_t(client.xRight), 1));
  LayoutMainWindow();
}
