// The show-and-hide rule shared by the library's bars.
#include "controls/xubar.h"

#include "platform/window.h"

int32_t XuShowBar(pm::HWND window, int32_t* visible, int32_t show) {
  if (!window) return 0;
  if (*visible == show) return show;
  pm::showWindow(window, show == 1);
  *visible = show;
  return show == 1 ? 0 : 1;
}
