// The page popup with its enabling rules and the link of the last click, the QuickList popup,
// and the page's procedure that opens the one and lets the engine have everything else.
#include "mainwindow/popups.h"

#include <algorithm>
#include <vector>

#include "controls/xuhelp.h"
#include "controls/xuhoverbox.h"
#include "controls/xumenu.h"
#include "engine/wxview.h"
#include "launcher/browsermenu.h"
#include "mainwindow/commands.h"
#include "platform/menu.h"
#include "platform/pointer.h"
#include "platform/window.h"
#include "quicklist/quicklistcommands.h"
#include "state/browserstate.h"

namespace {

BrowserState& state = browserState;

constexpr uint16_t PAGE_MENU = 258, VIEW_MENU = 3000;
constexpr int32_t HELP_GENERAL = 1010;
constexpr uint16_t kLinkItems[] = {9010, 9011, 9031, 9040, 9050};
constexpr uint16_t kDocumentItems[] = {1014, 1015, 1040, 2015, 3080, 3070, 5010};
constexpr uint16_t CMD_BACKWARD = 2010, CMD_FORWARD = 2011, CMD_ADD_DOCUMENT = 5010;

// The popups open now or not yet closed; each is destroyed at its WM_MENUEND.
struct OpenPopup {
  pm::HWND menu;
  bool overPage;   // the hover box may come back once it has closed
};
std::vector<OpenPopup> openPopups;

// The pointer's position in window's coordinates.
pm::POINTL pointerIn(pm::HWND window) {
  pm::POINTL pt{0, 0};
  pm::queryPointerPos(&pt);
  pm::mapWindowPoints(pm::HWND_DESKTOP, window, &pt, 1);
  return pt;
}

// The link items stay only when the last click in the page was on a link whose address the
// engine still gives; lastClickUrl then holds it.
bool lastClickOnLink() {
  return state.lastClickLink.link != -1 &&
         wxViewQueryLinkURL(state.viewWindow, &state.lastClickLink, state.lastClickUrl, sizeof state.lastClickUrl) == 0;
}

void enable(pm::HWND menu, uint16_t id, bool on) { XuEnableMenuItem(menu, id, on ? 1 : 0); }

// Opened at the pointer with owner as its parent and owner, where its commands go; the
// menu is kept until it has closed.
bool showPopup(pm::HWND owner, pm::HWND menu, const pm::POINTL& at, bool overPage) {
  if (pm::popupMenu(owner, menu, at.x, at.y)) {
    openPopups.push_back(OpenPopup{menu, overPage});
    return true;
  }
  pm::destroyWindow(menu);
  return false;
}

// It comes back only while the pointer lies over the page.
void hoverBoxBack() { XuHoverBoxShowFor(&state.hoverBox, state.pageWindow, 0, 1); }

void pagePopup() {
  const pm::POINTL at = pointerIn(state.clientWindow);
  pm::HWND menu = pm::loadMenu(state.pageWindow, 0, PAGE_MENU);
  if (!menu) return;
  BuildBrowserMenu(menu, BROWSER_MENU_ITEM);
  const bool link = lastClickOnLink();
  for (uint16_t id : kLinkItems) enable(menu, id, link);
  enable(menu, CMD_BACKWARD, state.historyPosition >= 1);
  enable(menu, CMD_FORWARD, state.historyPosition < state.historyTop);
  for (uint16_t id : kDocumentItems) enable(menu, id, state.pageShown == 1);
  XuHoverBoxShowFor(&state.hoverBox, state.pageWindow, 0, 0);
  // The popup stays open after the call: the hover box comes back once it has closed, so
  // that it does not show beside the menu meanwhile.
  if (!showPopup(state.clientWindow, menu, at, true)) hoverBoxBack();
  if (state.clientWindow) BuildBrowserMenu(XuFrameMenu(state.clientWindow), VIEW_MENU);
}

pm::MRESULT passOn(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  return state.pagePreviousProc ? state.pagePreviousProc(hwnd, msg, mp1, mp2) : pm::defWindowProc(hwnd, msg, mp1, mp2);
}

pm::MRESULT pageScrolled(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  XuHoverBoxShowFor(&state.hoverBox, state.pageWindow, 0, 0);
  return passOn(hwnd, msg, mp1, mp2);
}

pm::MRESULT pageHelp() {
  XuHelpShowPanel(&state.help, HELP_GENERAL);
  return 0;
}

pm::MRESULT pageContextMenu() {
  pagePopup();
  return 1;
}

}  // namespace

pm::MRESULT PageWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    // Paints go on to the engine with the box left as it is: the page's paint notices
    // include the ones that showing the box over it causes, and the box never covers what
    // the page draws, so hiding it there would take it away as soon as it shows.
    case pm::WM_VSCROLL:
    case pm::WM_HSCROLL: return pageScrolled(hwnd, msg, mp1, mp2);
    case pm::WM_HELP: return pageHelp();
    case pm::WM_CONTEXTMENU: return pageContextMenu();
    default: return passOn(hwnd, msg, mp1, mp2);
  }
}

void ShowQuickListPopup(pm::HWND window, uint16_t menuId) {
  const pm::POINTL at = pointerIn(window);
  pm::HWND menu = pm::loadMenu(window, 0, menuId);
  if (!menu) return;
  QuickListMenuStates(menu);
  showPopup(window, menu, at, false);
}

bool PopupMenuEnded(pm::HWND menu) {
  auto open = std::find_if(openPopups.begin(), openPopups.end(), [menu](const OpenPopup& p) { return p.menu == menu; });
  if (open == openPopups.end()) return false;
  const bool overPage = open->overPage;
  openPopups.erase(open);
  pm::destroyWindow(menu);
  if (overPage) hoverBoxBack();
  return true;
}
