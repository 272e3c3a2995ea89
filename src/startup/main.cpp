// The browser's entry: reads the command line into the browser state, starts the window
// layer, opens the main frame with the engine's view, loads the settings and runs the
// message loop until the quit message; at the end the exit save.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "controls/xupath.h"
#include "engine/wxview.h"
#include "platform/msgbox.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/datahome.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "startup/enginebind.h"

namespace {

constexpr uint16_t kResMain = 256;
constexpr uint16_t CMD_EXIT = 1060;

template <size_t N>
void copyCut(char (&field)[N], const char* text) {
  size_t n = strnlen(text, N - 1);
  memcpy(field, text, n);
  field[n] = 0;
}

// The toggles whose working copies the settings replay and save: each command flips its copy.
struct ToggleCommand {
  uint16_t command;
  int32_t BrowserState::*workingCopy;
};
const ToggleCommand kToggleCommands[] = {
    {4210, &BrowserState::autoloadGraphics}, {4220, &BrowserState::beepAtLoad},
    {4225, &BrowserState::markUrlText},      {4230, &BrowserState::showHover},
    {4240, &BrowserState::showButtonBar},    {4250, &BrowserState::showStatusBar},
    {4260, &BrowserState::showUrlBar},       {4270, &BrowserState::showAnimWindow},
    {4280, &BrowserState::useAnimation},     {4290, &BrowserState::useWXAnimation},
    {5020, &BrowserState::quickListShown},
};

// The choices among neighbouring commands: the copy keeps the command chosen, or its
// place in the range.
struct ChoiceCommand {
  uint16_t first, last;
  int32_t BrowserState::*choice;
  bool place;
};
const ChoiceCommand kChoiceCommands[] = {
    {4130, 4133, &BrowserState::fontSizeItem, false},
    {4180, 4182, &BrowserState::fontItem, false},
    {4090, 4092, &BrowserState::quickListPosition, true},
};

pm::MRESULT mainCommand(pm::HWND hwnd, uint16_t cmd) {
  if (cmd == CMD_EXIT) pm::postMsg(hwnd, pm::WM_CLOSE, 0, 0);
  for (const ToggleCommand& t : kToggleCommands)
    if (t.command == cmd) browserState.*t.workingCopy = !(browserState.*t.workingCopy);
  for (const ChoiceCommand& c : kChoiceCommands)
    if (cmd >= c.first && cmd <= c.last) browserState.*c.choice = c.place ? cmd - c.first : cmd;
  return 0;
}

// The starting values that differ from zero.
pm::MRESULT mainCreate() {
  browserState.currentVisit = browserState.historyTop = browserState.historyPosition = -1;
  browserState.loadProgress = -1;
  browserState.findWrap = browserState.findForward = 1;
  return 0;
}

pm::MRESULT mainWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_CREATE: return mainCreate();
    case pm::WM_COMMAND: return mainCommand(hwnd, pm::short1FromMp(mp1));
    default: return pm::defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Options begin with "-"; a "/" begins a path here, never an option. False when the
// profile's name does not fit its field: cut, it would name another file.
bool readCommandLine(int argc, char** argv) {
  browserState.argumentCount = argc;
  for (int i = 0; i < argc && i < BROWSER_ARGUMENTS; ++i)
    copyCut(browserState.arguments[i], argv[i]);
  browserState.startWindowMode = '0';
  const char* profile = "";
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-' || !arg[1]) continue;
    switch (arg[1] | 0x20) {
      case 'a': browserState.handOff = 1; break;
      case 'f': browserState.startPresentation = 1; break;
      case 'i': profile = arg + 2; break;
      case 'w': browserState.startWindowMode = arg[2]; break;
      default: break;   // -P, -Q, -T<n> and unknown letters have no effect
    }
  }
  copyCut(browserState.programPath, browserState.arguments[0]);
  std::string file = *profile ? profile : "";
  if (file.empty())
    if (const char* home = DataHomeDirectory()) file = std::string(home) + XuPathName(browserState.programPath) + ".INI";
  if (file.size() >= sizeof browserState.profileFile) {
    std::fprintf(stderr, "korvid: the profile name is longer than %zu characters: %s\n",
                 sizeof browserState.profileFile - 1, file.c_str());
    return false;
  }
  copyCut(browserState.profileFile, file.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!readCommandLine(argc, argv)) return 2;
  // The program cannot run without its engine: refused before any window shows.
  if (access(EngineLibraryFile().c_str(), R_OK) != 0) {
    std::fprintf(stderr, "korvid: the engine library %s is missing\n", EngineLibraryFile().c_str());
    return 127;
  }
  if (!pm::initialize()) {
    std::fprintf(stderr, "korvid: cannot open the display\n");
    return 0;
  }
  pm::createMsgQueue();
  pm::registerClass("Korvid 2.0", mainWindowProc, pm::CS_CLIPCHILDREN | pm::CS_SIZEREDRAW, 0);
  uint32_t flags = pm::FCF_TITLEBAR | pm::FCF_SYSMENU | pm::FCF_MENU | pm::FCF_SIZEBORDER |
                   pm::FCF_MINMAX | pm::FCF_ICON | pm::FCF_ACCELTABLE | pm::FCF_SHELLPOSITION |
                   pm::FCF_NOBYTEALIGN;
  browserState.frameWindow =
      pm::createStdWindow(pm::HWND_DESKTOP, pm::WS_VISIBLE, &flags, "Korvid 2.0", "", 0, 0,
                          kResMain, &browserState.clientWindow);
  // The frame is on the screen; the engine's libraries load now.
  std::string failure;
  if (!BindEngine(&failure)) {
    std::fprintf(stderr, "korvid: %s\n", failure.c_str());
    pm::destroyWindow(browserState.frameWindow);
    pm::destroyMsgQueue();
    return 127;
  }
  browserState.engineLibrarySize =
      XuQueryModuleFile("WEBEXWIN.DLL", browserState.engineLibraryPath,
                        sizeof browserState.engineLibraryPath);
  ReadEarlySettings();
  settings.WXInitData.size = sizeof(WXInitData);
  browserState.viewWindow =
      pm::createWindow(browserState.clientWindow, WXVIEW_CLASS, "", pm::WS_SYNCPAINT, 0, 0, 0, 0,
                       browserState.clientWindow, pm::HWND_TOP, 0, &settings.WXInitData);
  LoadSettings();
  pm::setWindowText(browserState.frameWindow, "Korvid - No URL loaded");
  // A profile that cannot be read or written is said once, now, rather than only as a
  // failed save at exit.
  const bool profileReported = *ProfileMessage() != 0;
  if (profileReported)
    pm::messageBox(pm::HWND_DESKTOP, browserState.frameWindow, ProfileMessage(), "Korvid - Profile", 0,
                   pm::MB_OK | pm::MB_WARNING | pm::MB_MOVEABLE);
  pm::QMSG qmsg;
  while (pm::getMsg(&qmsg)) pm::dispatchMsg(&qmsg);
  browserState.documentEvent.post();
  if (!SaveOnExit() && !profileReported)
    std::fprintf(stderr, "korvid: the latest files could not be saved in %s\n", browserState.profileFile);
  pm::destroyWindow(browserState.viewWindow);
  pm::destroyWindow(browserState.frameWindow);
  pm::destroyMsgQueue();
  return 0;
}
