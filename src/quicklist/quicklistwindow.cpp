// The floating QuickList window's client: the layout of its status line and the tree, its
// help panel, and the way the QuickList goes back into hiding.
#include "quicklist/quicklistwindow.h"

#include "controls/xucontainer.h"
#include "controls/xuhelp.h"
#include "controls/xustatusbar.h"
#include "mainwindow/popups.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "quicklist/quicklistcommands.h"
#include "state/browserstate.h"

namespace {

BrowserState& state = browserState;

constexpr int32_t QL_FLOATING = 2;
constexpr uint16_t CMD_SHOWQUICKLIST = 5020;
constexpr int32_t HELP_GENERAL = 1010;

bool floatingAndShown() { return state.quickListPosition == QL_FLOATING && state.quickListShown == 1; }

// The status line's height follows its font; the tree takes the rest.
pm::MRESULT onSize(pm::HWND hwnd) {
  if (!floatingAndShown()) return 0;
  pm::RECTL client{};
  pm::queryWindowRect(hwnd, &client);
  const int32_t status = XuStatusBarPosition(&state.quickListStatusBar, 0);
  if (state.quickListWindow)
    pm::setWindowPos(state.quickListWindow, pm::HWND_TOP, 0, status, client.xRight,
                     client.yTop > status ? client.yTop - status : 0,
                     pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_ZORDER | pm::SWP_SHOW);
  return 0;
}

pm::MRESULT onHelp() {
  XuHelpShowPanel(&state.help, HELP_GENERAL);
  return 0;
}

// "Hide Quicklist", and the window's own close: the main window hides the pane and takes the
// keyboard focus back.
pm::MRESULT onHide() {
  if (state.quickListPosition != QL_FLOATING) return 0;
  pm::postMsg(state.clientWindow, pm::WM_COMMAND, CMD_SHOWQUICKLIST, 0);
  pm::setActiveWindow(state.frameWindow);
  return 0;
}

pm::MRESULT onCommand(pm::HWND hwnd, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (pm::short1FromMp(mp1) == CMD_SHOWQUICKLIST) return onHide();
  if (QuickListCommand(hwnd, pm::short1FromMp(mp1))) return 0;
  return pm::defWindowProc(hwnd, pm::WM_COMMAND, mp1, mp2);
}

pm::MRESULT onInitMenu(pm::MPARAM mp1, pm::MPARAM mp2) {
  if (pm::short1FromMp(mp1) == QUICKLIST_SUBMENU) QuickListMenuStates(static_cast<pm::HWND>(mp2));
  return 0;
}

pm::MRESULT onMenuEnd(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (PopupMenuEnded(pm::HWND(mp2))) return 0;
  return pm::defWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

pm::MRESULT QuickListWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_SIZE: return onSize(hwnd);
    case pm::WM_HELP: return onHelp();
    case pm::WM_COMMAND: return onCommand(hwnd, mp1, mp2);
    case pm::WM_INITMENU: return onInitMenu(mp1, mp2);
    case XUM_CONTAINERNOTIFY: return QuickListNotify(hwnd, mp1, mp2);
    case pm::WM_CLOSE: return onHide();
    case pm::WM_MENUEND: return onMenuEnd(hwnd, msg, mp1, mp2);
    default: return pm::defWindowProc(hwnd, msg, mp1, mp2);
  }
}
