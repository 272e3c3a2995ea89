// The main window's procedure: one line per message, each message's work in a function of
// its own here or in the source pair of its subsystem (navigation, downloads, the page
// status, the layout, the commands).
#include "mainwindow/mainwindow.h"

#include "controls/xubuttonbar.h"
#include "controls/xucontainer.h"
#include "controls/xucontrolwindow.h"
#include "controls/xuhelp.h"
#include "controls/xumsgbox.h"
#include "controls/xustatusbar.h"
#include "controls/xusystem.h"
#include "platform/ctl_combo.h"
#include "controls/xuwindow.h"
#include "dialogs/askthreeway.h"
#include "engine/wxview.h"
#include "followed/followed.h"
#include "launcher/launcher.h"
#include "mainwindow/commands.h"
#include "mainwindow/layout.h"
#include "mainwindow/pagestatus.h"
#include "mainwindow/popups.h"
#include "platform/gpi.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"
#include "quicklist/quicklist.h"
#include "quicklist/quicklistcommands.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/address.h"
#include "webview/download.h"
#include "webview/navigation.h"
#include "webview/tagcheck.h"
#include "webview/textfield.h"

namespace {

BrowserState& state = browserState;

constexpr uint32_t kTagScanStack = 32768;
constexpr int32_t kEngineTextSize = 512;
constexpr uint16_t ANIMATION_ID = 1107;
constexpr uint16_t CMD_HALT = 1050;
constexpr int32_t HELP_GENERAL = 1010;
constexpr int32_t LOAD_COMPLETED = 0, LOAD_STOPPED = 1, LOAD_FAILED = -1;
constexpr int32_t QL_FLOATING = 2;
// The button bar's commands carry the menu as their source and the pointer flag.
constexpr pm::MPARAM kButtonCommandSource = 0x10002;

pm::WndProc framePreviousProc = nullptr;

// --- Creation, size, paint, help ----------------------------------------------------------

pm::MRESULT onCreate() {
  FollowedLinksReset();
  QuickListCopyBuffer.kind = QUICKLIST_EMPTY;
  state.currentVisit = state.historyTop = state.historyPosition = -1;
  state.historyNavigation = state.deferredPending = state.downloadUnderway = 0;
  state.presentationMode = state.pageShown = state.typedPending = state.suppressEngineMessage = 0;
  state.tagCheckPending = state.tagScanRunning = 0;
  state.foundAppletOrObject = state.foundFrameset = state.foundScript = 0;
  state.animationSize = 0;
  state.loadProgress = -1;
  state.pageOverTls = 0;
  state.findWrap = state.findForward = 1;
  state.documentEvent.reset();
  return 0;
}

pm::MRESULT onSize() {
  LayoutMainWindow();
  return 0;
}

// Pale grey behind the bars, and the frame of the animation square in the top right corner.
pm::MRESULT onPaint(pm::HWND hwnd) {
  pm::HPS hps = pm::beginPaint(hwnd, nullptr);
  pm::RECTL whole{};
  pm::queryWindowRect(hwnd, &whole);
  pm::fillRect(hps, whole, pm::CLR_PALEGRAY);
  const int32_t w = whole.xRight, h = whole.yTop, side = state.animationSize;
  pm::setColor(hps, pm::CLR_DARKGRAY);
  pm::move(hps, pm::POINTL{w - side - 1, h - side});
  pm::box(hps, pm::DRO_OUTLINE, pm::POINTL{w, h + 2});
  pm::endPaint(hps);
  return 0;
}

pm::MRESULT onHelp() {
  XuHelpShowPanel(&state.help, HELP_GENERAL);
  return 0;
}

// A program started with this window to be told has ended: a worker waiting for it goes on.
pm::MRESULT onProgramEnded() {
  state.documentEvent.post();
  return 0;
}

// The QuickList submenu shows Paste and Add current document as the copy buffer and the page allow.
pm::MRESULT onInitMenu(pm::MPARAM mp1, pm::MPARAM mp2) {
  if (pm::short1FromMp(mp1) == QUICKLIST_SUBMENU) QuickListMenuStates(static_cast<pm::HWND>(mp2));
  return 0;
}

// The floating QuickList window follows the main window into and out of the minimised state.
pm::MRESULT onFrameState(const pm::SWP* next) {
  if (!next || state.quickListPosition != QL_FLOATING || state.quickListShown != 1 || !state.quickListFrame)
    return 0;
  if (next->fl & pm::SWP_MINIMIZE) XuMinimizeWindow(state.quickListFrame);
  else if (next->fl & (pm::SWP_MAXIMIZE | pm::SWP_RESTORE)) XuRestoreWindow(state.quickListFrame);
  return 0;
}

pm::MRESULT onCommand(pm::HWND hwnd, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (RunMainCommand(hwnd, pm::short1FromMp(mp1), mp2)) return 0;
  return pm::defWindowProc(hwnd, pm::WM_COMMAND, mp1, mp2);
}

// --- The load cycle -------------------------------------------------------------------------

// The alarm of a load's end, unless a navigation waits or the end is the tag scan's save.
void loadAlarm(int kind) {
  if (state.deferredPending != 1 && state.beepAtLoad == 1 && state.tagScanRunning == 0) pm::alarm(kind);
}

pm::MRESULT onLoadDone(pm::HWND hwnd, pm::MPARAM mp1, pm::MPARAM mp2) {
  const int32_t result = int32_t(mp2);
  if (state.useAnimation == 1) XuControlWindowStop(&state.animation);
  state.loadProgress = -1;
  state.pageOverTls = wxViewQueryTLS(state.viewWindow) == 1 ? 1 : 0;
  LayoutMainWindow();
  if (result == LOAD_COMPLETED || result == LOAD_STOPPED) {
    loadAlarm(result == LOAD_COMPLETED ? pm::WA_NOTE : pm::WA_WARNING);
    SetViewPointers(0);
    state.downloadUnderway = 0;
    PageDone();
  } else if (result == LOAD_FAILED) {
    SetViewPointers(0);
    state.downloadUnderway = 0;
    loadAlarm(pm::WA_ERROR);
    state.historyNavigation = 0;
  }
  state.tagScanRunning = 0;
  pm::postMsg(hwnd, BRM_LOADENDED, mp1, mp2);
  return 0;
}

pm::MRESULT onLoadEnded(pm::HWND hwnd, pm::MPARAM mp2) {
  const int32_t result = int32_t(mp2);
  InvalidatePageStatus();
  state.documentEvent.post();
  if (result == LOAD_COMPLETED && settings.LookNonConfirm == 1 && state.tagCheckPending == 1) {
    if (IsHtmlAddress(state.currentUrl)) {
      pm::postMsg(hwnd, BRM_STARTTAGSCAN, 0, 0);
    } else {
      state.foundFrameset = state.foundAppletOrObject = state.foundScript = 0;
      InvalidatePageStatus();
    }
  }
  if (result == LOAD_STOPPED && state.deferredPending == 1) {
    state.deferredPending = 0;
    pm::postMsg(hwnd, BRM_FOLLOWPENDING, 0, 0);
  }
  state.tagCheckPending = 0;
  return 0;
}

pm::MRESULT onFollowDeferred() {
  LoadAddress(state.deferredUrl, 0, 0);
  return 0;
}

pm::MRESULT onStartTagScan() {
  pm::beginThread(TagScanThread, nullptr, kTagScanStack);
  return 0;
}

// A second start put its address into the shared block: this window comes to the front and
// shows it; an empty text only brings the window forward.
pm::MRESULT onHandOff() {
  pm::setActiveWindow(state.frameWindow);
  pm::setFocus(state.frameWindow);
  char text[HANDOFF_TEXT_SIZE] = "";
  if (XuShareGet(HANDOFF_BLOCK, text, sizeof text) != 0 && text[0]) LoadAddress(text, 0, 0);
  return 0;
}

// --- Engine notifications -----------------------------------------------------------------

pm::MRESULT onPointerMoved(pm::MPARAM position) {
  OnPointerMoved(position);
  return 0;
}

pm::MRESULT onClicked(pm::MPARAM click) {
  OnLinkClicked(reinterpret_cast<const WXClick*>(click));
  return 0;
}

pm::MRESULT onFollowPending() {
  OnFollowPending();
  return 0;
}

pm::MRESULT onProgress(pm::MPARAM records) {
  OnProgress(reinterpret_cast<const WXProgress*>(records));
  return 0;
}

pm::MRESULT onPrintDone() {
  XuSetBusy(state.viewWindow, 1);
  ShowStatusText(state.currentUrl);
  return 0;
}

// One box for each message of the engine, except the one that follows a refused download.
pm::MRESULT onEngineError(pm::HWND hwnd, pm::MPARAM reference) {
  if (state.suppressEngineMessage != 1) {
    char text[kEngineTextSize] = "";
    wxViewQueryMessage(state.viewWindow, reference, text, sizeof text);
    XuMessageBox(hwnd, 0, "Korvid - Information", text);
  }
  CopyToField(state.loadingUrl, state.currentUrl);
  state.suppressEngineMessage = 0;
  state.loadProgress = -1;
  return 0;
}

// The engine met a document it does not show: 1 has it saved into the save directory.
pm::MRESULT onDownloadQuery(pm::HWND hwnd, pm::MPARAM reference) {
  char text[kEngineTextSize] = "";
  wxViewQueryMessage(state.viewWindow, reference, text, sizeof text);
  state.downloadUnderway = 1;
  const int32_t choice = AskThreeWay(hwnd, 0, "Korvid - Download", text, "~OK", "Ext. ~download", "~Cancel");
  if (choice == 1) {
    EnterSaveDirectory();
    StartDownloadClock();
    state.downloadUnderway = 1;
    return 1;
  }
  if (choice == 2) {
    if (settings.ExtDLTool.exe[0]) {
      EnterSaveDirectory();
      StartExternalTool(hwnd, state.loadingUrl, TOOL_DOWNLOAD);
    } else {
      XuMessageBox(hwnd, 0, "Korvid - Information", "No external download program defined !");
    }
  }
  state.suppressEngineMessage = 1;
  return 0;
}

// --- Notifications of the controls --------------------------------------------------------

pm::MRESULT onUrlBar(pm::MPARAM code) {
  if (code == pm::CBN_ENTER) UrlBarEntry();
  return 0;
}

pm::MRESULT onDrawStatusField() {
  PaintPageStatus();
  return 0;
}

// Button 124 steps through the font sizes and starts again at Small after Extra large.
uint16_t buttonCommand(int32_t button) {
  struct Pair {
    int32_t button;
    uint16_t command;
  };
  static constexpr Pair kPairs[] = {
      {100, 2010}, {101, 2011}, {102, 2013}, {103, 1013}, {104, 1050}, {105, 5010},
      {106, 1012}, {107, 1014}, {108, 1015}, {114, 2015}, {119, 1040}, {120, 5020},
      {121, 3010}, {122, 3040}, {123, 4230}, {125, 2025},
  };
  if (button == 124) return state.fontSizeItem >= 4133 ? 4130 : uint16_t(state.fontSizeItem + 1);
  for (const Pair& p : kPairs)
    if (p.button == button) return p.command;
  return 0;
}

pm::MRESULT onButtonClicked(pm::HWND hwnd, pm::MPARAM button) {
  if (uint16_t command = buttonCommand(int32_t(button)))
    pm::postMsg(hwnd, pm::WM_COMMAND, command, kButtonCommandSource);
  return 0;
}

pm::MRESULT onSplitMoved(pm::MPARAM position) {
  SplitMoved(int32_t(position));
  return 0;
}

// A click on the animation window halts the load.
pm::MRESULT onControlNotify(pm::HWND hwnd, pm::MPARAM mp1, pm::MPARAM mp2) {
  const uint16_t mouse = pm::short1FromMp(mp2);
  if (pm::short1FromMp(mp1) == ANIMATION_ID && (mouse == pm::WM_BUTTON1CLICK || mouse == pm::WM_BUTTON1DBLCLK))
    pm::postMsg(hwnd, pm::WM_COMMAND, CMD_HALT, 0);
  return 0;
}

// A popup menu of this window has closed; its command, if one was chosen, comes next.
pm::MRESULT onMenuEnd(pm::HWND hwnd, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (PopupMenuEnded(pm::HWND(mp2))) return 0;
  return pm::defWindowProc(hwnd, pm::WM_MENUEND, mp1, mp2);
}

pm::MRESULT onAnimationCount(pm::MPARAM count) {
  OnAnimationCount(int32_t(count));
  return 0;
}

pm::MRESULT onAnimationFrame(pm::MPARAM frame) {
  OnAnimationFrame(reinterpret_cast<pm::HBITMAP>(frame));
  return 0;
}

// The hand-off arrives at the frame, where the second start found it.
pm::MRESULT mainFrameProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == BRM_HANDOFF) return pm::sendMsg(pm::frameClient(hwnd), msg, mp1, mp2);
  return framePreviousProc ? framePreviousProc(hwnd, msg, mp1, mp2) : pm::defWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

pm::MRESULT MainWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_CREATE: return onCreate();
    case pm::WM_SIZE: return onSize();
    case pm::WM_PAINT: return onPaint(hwnd);
    case pm::WM_HELP: return onHelp();
    case pm::WM_APPTERMINATENOTIFY: return onProgramEnded();
    case pm::WM_INITMENU: return onInitMenu(mp1, mp2);
    case pm::WM_MENUEND: return onMenuEnd(hwnd, mp1, mp2);
    case pm::WM_MINMAXFRAME: return onFrameState(reinterpret_cast<const pm::SWP*>(mp2));
    case pm::WM_COMMAND: return onCommand(hwnd, mp1, mp2);
    case WXM_LOADDONE: return onLoadDone(hwnd, mp1, mp2);
    case BRM_LOADENDED: return onLoadEnded(hwnd, mp2);
    case BRM_FOLLOWPENDING: return onFollowDeferred();
    case BRM_STARTTAGSCAN: return onStartTagScan();
    case BRM_HANDOFF: return onHandOff();
    case WXM_POINTERMOVED: return onPointerMoved(mp2);
    case WXM_CLICKED: return onClicked(mp2);
    case WXM_FOLLOWPENDING: return onFollowPending();
    case WXM_PROGRESS: return onProgress(mp2);
    case WXM_PRINTDONE: return onPrintDone();
    case WXM_ERROR: return onEngineError(hwnd, mp2);
    case WXM_DOWNLOADQUERY: return onDownloadQuery(hwnd, mp2);
    case XUM_CONTROLBARNOTIFY: return onUrlBar(mp1);
    case XUM_DRAWSTATUSFIELD: return onDrawStatusField();
    case XUM_BUTTONCLICKED: return onButtonClicked(hwnd, mp1);
    case XUM_SPLITMOVED: return onSplitMoved(mp1);
    case XUM_CONTROLNOTIFY: return onControlNotify(hwnd, mp1, mp2);
    case XUM_CONTAINERNOTIFY: return QuickListNotify(hwnd, mp1, mp2);
    case WXM_ANIMCOUNT: return onAnimationCount(mp2);
    case WXM_ANIMFRAME: return onAnimationFrame(mp2);
    default: return pm::defWindowProc(hwnd, msg, mp1, mp2);
  }
}

void SubclassMainFrame(pm::HWND frame) { framePreviousProc = pm::subclassWindow(frame, mainFrameProc); }
