// The engine's first paint: a frame of 800 x 600 at the top left whose client holds one
// view of the engine library loading argv[1], run by the window layer's message loop.
#include <cstring>

#include "engine/wxview.h"
#include "platform/queue.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  if (argc < 2 || !pm::initialize()) return 2;
  uint32_t flags = pm::FCF_TITLEBAR | pm::FCF_SIZEBORDER;
  pm::HWND client = 0;
  pm::registerClass("BenchClient", pm::defWindowProc, 0, 0);
  pm::HWND frame = pm::createStdWindow(pm::HWND_DESKTOP, 0, &flags, "BenchClient", "engine",
                                       0, 0, 0, &client);
  pm::setWindowPos(frame, 0, 0, pm::desktopHeight() - 600, 800, 600,
                   pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW);
  WXInitData init{8, 4, 0};
  pm::HWND view = pm::createWindow(client, WXVIEW_CLASS, "", pm::WS_VISIBLE, 0, 0, 800, 600,
                                   client, pm::HWND_TOP, 0, &init);
  wxViewLoadURL(view, argv[1], 0, nullptr);
  pm::QMSG q;
  while (pm::getMsg(&q)) pm::dispatchMsg(&q);
  return 0;
}
