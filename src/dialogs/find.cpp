// The find dialog: the kept search state, Find first from the top, Find next from the match
// found last with its wrap-around.
#include "dialogs/find.h"

#include <vector>

#include "controls/xuhelp.h"
#include "controls/xuwindow.h"
#include "dialogs/dialog.h"
#include "engine/wxview.h"
#include "mainwindow/pagestatus.h"
#include "platform/ctl_button.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "state/browserstate.h"
#include "webview/textfield.h"

namespace {

constexpr int32_t kTypingLimit = 64;

// The search state of the run, shared by every find dialog.
char searchText[64];
WXTextPos lastMatch;
// A search runs the loop while the engine looks: a press of a find button meanwhile is done
// once the search is over, as is the Cancel of the dialog searching.
bool searching = false;
struct Press {
  pm::HWND dlg;
  uint16_t id;
};
std::vector<Press> pressesWaiting;

pm::MRESULT findInit(pm::HWND dlg) {
  XuSetEntryLimit(dlg, DID_FIND_TEXT, kTypingLimit);
  pm::setDlgItemText(dlg, DID_FIND_TEXT, searchText);
  pm::sendDlgItemMsg(dlg, DID_FIND_WRAP, pm::BM_SETCHECK, browserState.findWrap == 1 ? 1 : 0);
  pm::sendDlgItemMsg(dlg, DID_FIND_FORWARD, pm::BM_SETCHECK, browserState.findForward == 1 ? 1 : 0);
  pm::sendDlgItemMsg(dlg, DID_FIND_BACKWARD, pm::BM_SETCHECK, browserState.findForward == 1 ? 0 : 1);
  XuCenterWindow(dlg);
  pm::setFocus(pm::windowFromId(dlg, DID_FIND_TEXT));
  XuSelectEntryText(dlg, DID_FIND_TEXT);
  return 1;
}

// The text of the field becomes the kept text; false, with a word in the status line,
// when there is nothing to look for.
bool takeSearchText(pm::HWND dlg) {
  CopyToField(searchText, pm::queryDlgItemText(dlg, DID_FIND_TEXT).c_str(), sizeof searchText - 1);
  if (searchText[0]) return true;
  ShowStatusText("Find: type the text to look for first.");
  return false;
}

int32_t findFromTop(int32_t backward) {
  return wxViewFind(browserState.viewWindow, backward, nullptr, &lastMatch, searchText);
}

void findFirst(pm::HWND dlg) {
  if (!takeSearchText(dlg)) return;
  findFromTop(browserState.findForward == 1 ? 0 : 1);
}

void findNext(pm::HWND dlg) {
  if (!takeSearchText(dlg)) return;
  const int32_t backward = browserState.findForward == 1 ? 0 : 1;
  const WXTextPos from = lastMatch;
  if (wxViewFind(browserState.viewWindow, backward, &from, &lastMatch, searchText) == -1 &&
      wxViewQueryStatus(browserState.viewWindow) == WXSTATUS_END && browserState.findWrap == 1)
    findFromTop(backward);
}

void runPress(pm::HWND dlg, uint16_t id) {
  switch (id) {
    case pm::DID_OK: findFirst(dlg); break;
    case DID_FIND_NEXT: findNext(dlg); break;
    case pm::DID_CANCEL: pm::destroyWindow(dlg); break;
    default: break;
  }
}

pm::MRESULT findCommand(pm::HWND dlg, uint16_t id) {
  if (searching) {
    pressesWaiting.push_back(Press{dlg, id});
    return 0;
  }
  if (id == pm::DID_CANCEL || !browserState.viewWindow) {
    if (id == pm::DID_CANCEL) pm::destroyWindow(dlg);
    return 0;
  }
  searching = true;
  runPress(dlg, id);
  while (!pressesWaiting.empty()) {
    const Press next = pressesWaiting.front();
    pressesWaiting.erase(pressesWaiting.begin());
    if (pm::isWindow(next.dlg)) runPress(next.dlg, next.id);
  }
  searching = false;
  return 0;
}

pm::MRESULT findControl(uint16_t id, uint16_t code) {
  if (code != pm::BN_CLICKED) return 0;
  if (id == DID_FIND_FORWARD) browserState.findForward = 1;
  if (id == DID_FIND_BACKWARD) browserState.findForward = 0;
  if (id == DID_FIND_WRAP) browserState.findWrap = browserState.findWrap == 1 ? 0 : 1;
  return 0;
}

pm::MRESULT findProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG: return findInit(dlg);
    case pm::WM_COMMAND: return findCommand(dlg, pm::short1FromMp(mp1));
    case pm::WM_CONTROL: return findControl(pm::short1FromMp(mp1), pm::short2FromMp(mp1));
    case pm::WM_HELP: XuHelpShowPanel(&browserState.help, HELP_FIND); return 0;
    default: return pm::defDlgProc(dlg, msg, mp1, mp2);
  }
}

}  // namespace

void OpenFindDialog(pm::HWND owner) {
  if (pm::HWND dlg = pm::loadDlg(pm::HWND_DESKTOP, owner, findProc, 0, DLG_FIND, nullptr))
    pm::showWindow(dlg, true);
}
