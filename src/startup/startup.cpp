// The browser's start-up in its order, the message loop and the shut-down in its order.
// A start with -A tries the hand-off before it opens the display, so that a second start that
// hands its address over never needs one; everything else keeps the order of the steps.
#include "startup/startup.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "controls/xubuttonbar.h"
#include "controls/xucontainer.h"
#include "controls/xucontrolbar.h"
#include "controls/xucontrolwindow.h"
#include "controls/xuhelp.h"
#include "controls/xuhoverbox.h"
#include "controls/xumsgbox.h"
#include "controls/xupath.h"
#include "controls/xusplitbar.h"
#include "controls/xustatusbar.h"
#include "controls/xuwindow.h"
#include "engine/wxview.h"
#include "followed/followed.h"
#include "mainwindow/commands.h"
#include "mainwindow/layout.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/pagestatus.h"
#include "mainwindow/popups.h"
#include "platform/ctl_combo.h"
#include "platform/ctl_entry.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "quicklist/quicklist.h"
#include "quicklist/quicklistfile.h"
#include "quicklist/quicklistwindow.h"
#include "settings/datahome.h"
#include "settings/settings.h"
#include "startup/handoff.h"
#include "state/browserstate.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

BrowserState& state = browserState;

constexpr uint16_t kResMain = 256, kResQuickList = 257;
constexpr const char* kFont = "8.Helv";
constexpr uint16_t ANIMATION_ID = 1107, URLBAR_ID = 1106;
constexpr uint32_t kAnimationPeriodMs = 100, kAnimationTimer = 124;
// What the URL bar takes of typing; the entry reads at most 511 characters.
constexpr uint32_t kUrlBarLimit = 511;

// The address from the command line, once the options are read; "" for none.
std::string commandLineAddress;
// The profile's trouble was told at start: the exit does not tell it again.
bool profileReported = false;

// --- Command line -------------------------------------------------------------------------

// Step 1: a record as new, whatever an earlier start in this process left in it.
void clearState() {
  state.~BrowserState();
  new (&state) BrowserState{};
  settings = Settings{};
}

// Options begin with "-" (a "/" begins a path here, never an option); "--" ends them, so that
// an address beginning with "-" is never taken for one. The last address counts. *profile
// gets the name that -I gives.
void readOptions(int argc, char** argv, std::string* profile) {
  state.startWindowMode = '0';
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && strcmp(arg, "--") == 0) {
      options = false;
      continue;
    }
    if (!options || arg[0] != '-' || !arg[1]) {
      commandLineAddress = arg;
      continue;
    }
    switch (arg[1] | 0x20) {
      case 'a': state.handOff = 1; break;
      case 'f': state.startPresentation = 1; break;
      case 'i': *profile = arg + 2; break;
      case 'w': state.startWindowMode = arg[2]; break;
      default: break;   // -P, -Q, -T<n> and unknown letters have no effect
    }
  }
}

// False when the profile's name does not fit its field: cut, it would name another file.
bool readCommandLine(int argc, char** argv) {
  state.argumentCount = argc;
  for (int i = 0; i < argc && i < BROWSER_ARGUMENTS; ++i) CopyToField(state.arguments[i], argv[i]);
  commandLineAddress.clear();
  std::string profile;
  readOptions(argc, argv, &profile);
  CopyToField(state.programPath, state.arguments[0]);
  if (profile.empty())
    if (const char* home = DataHomeDirectory()) profile = std::string(home) + XuPathName(state.programPath) + ".INI";
  if (profile.size() >= sizeof state.profileFile) {
    std::fprintf(stderr, "korvid: the profile name is longer than %zu characters: %s\n",
                 sizeof state.profileFile - 1, profile.c_str());
    return false;
  }
  CopyToField(state.profileFile, profile.c_str());
  return true;
}

// --- The windows --------------------------------------------------------------------------

struct ButtonLetter {
  char letter;
  int32_t id;
  uint16_t state;
  const char* hover;
  const char* latchedHover;
};

const ButtonLetter kButtonLetters[] = {
    {'A', 100, XU_BUTTON_DISABLED, "Previous", ""},
    {'B', 101, XU_BUTTON_DISABLED, "Next", ""},
    {'C', 102, XU_BUTTON_NORMAL, "Homepage", ""},
    {'D', 106, XU_BUTTON_NORMAL, "Open file", ""},
    {'E', 107, XU_BUTTON_DISABLED, "Save as file", ""},
    {'F', 108, XU_BUTTON_DISABLED, "Save to disk", ""},
    {'G', 119, XU_BUTTON_DISABLED, "Print", ""},
    {'H', 103, XU_BUTTON_DISABLED, "Reload", ""},
    {'I', 122, XU_BUTTON_NORMAL, "Load graphics now", ""},
    {'J', 104, XU_BUTTON_DISABLED, "Stop loading", ""},
    {'K', 120, XU_BUTTON_NORMAL, "Show QuickList", "Hide QuickList"},
    {'L', 121, XU_BUTTON_DISABLED, "QuickList window", ""},
    {'M', 105, XU_BUTTON_DISABLED, "Add to QuickList", ""},
    {'N', 114, XU_BUTTON_DISABLED, "Find in document", ""},
    {'O', 125, XU_BUTTON_NORMAL, "Mailto", ""},
    {'P', 123, XU_BUTTON_NORMAL, "Show hover on links", "Hide hover on links"},
    {'Q', 124, XU_BUTTON_NORMAL, "Fontsize", ""},
};

// Step 15: one entry per letter of the order, a separator for any other character.
void createButtonBar() {
  const char* order = state.buttonBarOrder;
  const auto count = uint16_t(strlen(order));
  state.buttonBarWindow = XuButtonBarCreate(state.clientWindow, &state.buttonBar, 1, count, 0, 0);
  for (int32_t i = 0; i < count; ++i) {
    const ButtonLetter* letter = nullptr;
    for (const ButtonLetter& l : kButtonLetters)
      if (l.letter == order[i]) letter = &l;
    if (letter)
      XuButtonBarSetItem(&state.buttonBar, i, letter->id, XU_ITEM_BUTTON, 0, letter->id, letter->id + 100,
                         letter->state, letter->hover, letter->latchedHover);
    else
      XuButtonBarSetItem(&state.buttonBar, i, 0, XU_ITEM_SEPARATOR, 0, 0, 0, XU_BUTTON_NORMAL, "", "");
  }
  XuButtonBarCreateButtons(&state.buttonBar, 0);
}

// Steps 12 and 13: the engine's view, and its document area.
void createView() {
  settings.WXInitData.size = sizeof(WXInitData);
  state.viewWindow = pm::createWindow(state.clientWindow, WXVIEW_CLASS, "", pm::WS_SYNCPAINT, 0, 0, 0, 0,
                                      state.clientWindow, pm::HWND_TOP, 0, &settings.WXInitData);
  state.pageWindow = state.viewWindow ? pm::queryWindow(state.viewWindow, pm::QW_TOP) : 0;
  if (state.pageWindow) state.pagePreviousProc = pm::subclassWindow(state.pageWindow, PageWindowProc);
}

void createStatusBar() {
  XuStatusBarCreate(state.clientWindow, &state.statusBar, 1, 1, 2);
  XuStatusBarSetFont(&state.statusBar, kFont);
  XuStatusBarSetSplit(&state.statusBar, 7);
}

void createAnimation() {
  state.animationWindow =
      XuControlWindowCreate(state.clientWindow, &state.animation, XU_CONTROL_CYCLER, 0, ANIMATION_ID, 0, 0, 8);
  XuControlWindowSetPeriod(&state.animation, kAnimationPeriodMs);
  XuControlWindowSetTimerId(&state.animation, kAnimationTimer);
  LoadDefaultAnimation();
}

void createQuickListTree() { QuickListCreate(state.clientWindow); }

void createUrlBar() {
  state.urlBarWindow = XuControlBarCreate(state.clientWindow, &state.urlBar, pm::WC_COMBOBOX, pm::CBS_DROPDOWN, URLBAR_ID);
  state.urlCombo = state.urlBar.control;
  XuControlBarSetMetrics(&state.urlBar, 0, 0, 5);
  pm::setPresParamFont(state.urlBarWindow, kFont);
  pm::sendMsg(state.urlCombo, pm::EM_SETTEXTLIMIT, kUrlBarLimit, 0);
}

// Steps 20 and 21: the floating QuickList window, hidden, with its status line.
void createQuickListWindow() {
  uint32_t flags = pm::FCF_TITLEBAR | pm::FCF_MENU | pm::FCF_SIZEBORDER | pm::FCF_MINMAX | pm::FCF_ICON |
                   pm::FCF_SHELLPOSITION;
  state.quickListFrame = pm::createStdWindow(pm::HWND_DESKTOP, 0, &flags, QUICKLIST_WINDOW_CLASS,
                                             "Korvid - QuickList", 0, 0, kResQuickList, &state.quickListClient);
  XuStatusBarCreate(state.quickListClient, &state.quickListStatusBar, 0, 1, 1);
  XuStatusBarSetFont(&state.quickListStatusBar, kFont);
}

void createHoverBox() {
  XuHoverBoxCreate(state.pageWindow, &state.hoverBox);
  XuHoverBoxSetFont(&state.hoverBox, kFont);
  XuHoverBoxSetColors(&state.hoverBox, -1, 6);
  XuHoverBoxSetAlignment(&state.hoverBox, 1);
  XuHoverBoxSetPlacement(&state.hoverBox, 1);
}

void createHelp() {
  XuHelpCreate(&state.help, state.frameWindow, 0, "Korvid - Help", "KORVID.HLP", nullptr);
  const int32_t w = pm::desktopWidth() / 8, h = pm::desktopHeight() / 8;
  XuHelpSetCoverPage(&state.help, w, h, 7 * w, 7 * h);
}

// Steps 10 to 23: everything of the window below the frame.
void createChildren() {
  state.engineLibrarySize = XuQueryModuleFile("WEBEXWIN.DLL", state.engineLibraryPath, sizeof state.engineLibraryPath);
  ReadEarlySettings();
  createView();
  createStatusBar();
  createButtonBar();
  createAnimation();
  state.splitBarWindow = XuSplitBarCreate(state.clientWindow, 1, &state.splitBar);
  createQuickListTree();
  createUrlBar();
  createQuickListWindow();
  createHoverBox();
  createHelp();
}

// Step 26: the address of the command line, else the home page when the settings ask for
// it, else no document.
void startFirstDocument() {
  if (!commandLineAddress.empty()) {
    LoadAddress(DocumentAddress(commandLineAddress).c_str(), 0, 0);
    state.firstLoadSeen = 1;
  } else if (settings.ReloadHome == 1) {
    LoadAddress(settings.HomePage, 0, 0);
  } else {
    PageDone();
  }
}

void endStartedFrame() {
  pm::destroyWindow(state.frameWindow);
  state.frameWindow = state.clientWindow = 0;
  pm::destroyMsgQueue();
}

bool hasKnownScheme(const std::string& text) {
  static constexpr const char* kSchemes[] = {"file:", "http:", "https:", "ftp:", "newsrc:", "telnet:", "gopher:"};
  for (const char* scheme : kSchemes)
    if (strncasecmp(text.c_str(), scheme, strlen(scheme)) == 0) return true;
  return false;
}

}  // namespace

std::string DocumentAddress(const std::string& argument) {
  if (argument.empty() || hasKnownScheme(argument)) return argument;
  std::string path = argument;
  if (path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + (cwd[1] ? "/" : "") + path;
  }
  // Characters that would end the path of the address stand for themselves.
  std::string url = "file://";
  for (char c : path) {
    if (c == '%') url += "%25";
    else if (c == '#') url += "%23";
    else if (c == '?') url += "%3F";
    else url += c;
  }
  return url;
}

int BrowserStart(int argc, char** argv, const EngineBinding& engine) {
  clearState();
  if (!readCommandLine(argc, argv)) return 2;
  const std::string address = DocumentAddress(commandLineAddress);
  const HandOff early = state.handOff ? HandOffToRunningInstance(address.c_str()) : HandOff::noInstance;
  if (early == HandOff::taken) return 0;
  std::string failure;
  // The program cannot run without its engine: refused before any window shows.
  if (engine.available && !engine.available(&failure)) {
    std::fprintf(stderr, "korvid: %s\n", failure.c_str());
    return 127;
  }
  if (!pm::initialize()) {
    std::fprintf(stderr, "korvid: cannot open the display\n");
    return 0;
  }
  pm::createMsgQueue();
  pm::registerClass(MAIN_WINDOW_CLASS, MainWindowProc, pm::CS_CLIPCHILDREN | pm::CS_SIZEREDRAW, 0);
  pm::registerClass(QUICKLIST_WINDOW_CLASS, QuickListWindowProc, pm::CS_CLIPCHILDREN | pm::CS_SIZEREDRAW, 0);
  uint32_t flags = pm::FCF_TITLEBAR | pm::FCF_SYSMENU | pm::FCF_MENU | pm::FCF_SIZEBORDER | pm::FCF_MINMAX |
                   pm::FCF_ICON | pm::FCF_ACCELTABLE | pm::FCF_SHELLPOSITION | pm::FCF_NOBYTEALIGN;
  state.frameWindow = pm::createStdWindow(pm::HWND_DESKTOP, pm::WS_VISIBLE, &flags, MAIN_WINDOW_CLASS, "", 0, 0,
                                          kResMain, &state.clientWindow);
  SubclassMainFrame(state.frameWindow);
  XuAddSwitchEntry(state.frameWindow, "Korvid");
  // An instance that started meanwhile is given the address too; one that did not answer
  // is not asked again.
  if (RegisterOrHandOff(state.frameWindow, state.handOff == 1 && early == HandOff::noInstance, address.c_str())) {
    endStartedFrame();
    return 0;
  }
  // The frame is on the screen; the engine's libraries load now.
  if (engine.bind && !engine.bind(&failure)) {
    std::fprintf(stderr, "korvid: %s\n", failure.c_str());
    endStartedFrame();
    return 127;
  }
  createChildren();
  LoadSettings();
  // A profile that cannot be read or written is said once, now, rather than only as a
  // failed save at exit.
  profileReported = *ProfileMessage() != 0;
  if (profileReported) XuMessageBox(state.frameWindow, 0, "Korvid - Profile", ProfileMessage());
  QuickListLoad();
  FollowedLinksLoad();
  startFirstDocument();
  LayoutMainWindow();
  return -1;
}

void BrowserRun() {
  pm::QMSG qmsg;
  while (pm::getMsg(&qmsg)) pm::dispatchMsg(&qmsg);
}

void BrowserStop() {
  state.documentEvent.post();
  if (!SaveOnExit() && !profileReported)
    std::fprintf(stderr, "korvid: the latest files could not be saved in %s\n", state.profileFile);
  // A save that fails says so itself.
  QuickListSave();
  if (!FollowedLinksSave()) std::fprintf(stderr, "korvid: the followed links could not be saved\n");
  XuHoverBoxDestroy(&state.hoverBox);
  XuControlBarDestroy(&state.urlBar);
  XuControlWindowDestroy(&state.animation);
  XuContainerDestroy(&state.quickList);
  XuSplitBarDestroy(&state.splitBar);
  XuHelpDestroy(&state.help);
  pm::destroyWindow(state.viewWindow);
  XuButtonBarDestroy(&state.buttonBar);
  XuStatusBarDestroy(&state.statusBar);
  pm::destroyWindow(state.frameWindow);
  XuStatusBarDestroy(&state.quickListStatusBar);
  pm::destroyWindow(state.quickListFrame);
  state.frameWindow = state.clientWindow = state.viewWindow = state.pageWindow = 0;
  state.quickListFrame = state.quickListClient = state.quickListWindow = state.quickListListWindow = 0;
  state.urlCombo = state.urlBarWindow = state.animationWindow = state.splitBarWindow = state.buttonBarWindow = 0;
  pm::destroyMsgQueue();
}

int BrowserMain(int argc, char** argv, const EngineBinding& engine) {
  const int status = BrowserStart(argc, argv, engine);
  if (status >= 0) return status;
  BrowserRun();
  BrowserStop();
  return 0;
}
