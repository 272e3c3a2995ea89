// The browser's entry: starts the window layer, opens the main frame and runs the
// message loop until the quit message.
#include <cstdio>

#include "platform/queue.h"
#include "platform/window.h"

namespace {

constexpr uint16_t kResMain = 256;
constexpr uint16_t CMD_EXIT = 1060;

pm::MRESULT mainCommand(pm::HWND hwnd, uint16_t cmd) {
  if (cmd == CMD_EXIT) pm::postMsg(hwnd, pm::WM_CLOSE, 0, 0);
  return 0;
}

pm::MRESULT mainWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_COMMAND: return mainCommand(hwnd, pm::short1FromMp(mp1));
    default: return pm::defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

int main() {
  if (!pm::initialize()) {
    std::fprintf(stderr, "korvid: cannot open the display\n");
    return 0;
  }
  pm::registerClass("Korvid 2.0", mainWindowProc, pm::CS_CLIPCHILDREN | pm::CS_SIZEREDRAW, 0);
  uint32_t flags = pm::FCF_TITLEBAR | pm::FCF_SYSMENU | pm::FCF_MENU | pm::FCF_SIZEBORDER |
                   pm::FCF_MINMAX | pm::FCF_ICON | pm::FCF_ACCELTABLE | pm::FCF_SHELLPOSITION |
                   pm::FCF_NOBYTEALIGN;
  pm::HWND client = 0;
  pm::HWND frame = pm::createStdWindow(pm::HWND_DESKTOP, pm::WS_VISIBLE, &flags, "Korvid 2.0",
                                       "", 0, 0, kResMain, &client);
  pm::setWindowText(frame, "Korvid - No URL loaded");
  pm::QMSG qmsg;
  while (pm::getMsg(&qmsg)) pm::dispatchMsg(&qmsg);
  pm::destroyWindow(frame);
  return 0;
}
