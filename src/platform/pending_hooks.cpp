// Weak stand-ins for hooks of modules still being written, so the layer links meanwhile.
// The real definitions override them; this file goes once they have all landed.
#include "platform/internal.h"

namespace pm::detail {
__attribute__((weak)) HWND createFrameMenu(HWND, uint32_t, uint16_t, GtkWidget** bar) {
  *bar = nullptr;
  return 0;
}
__attribute__((weak)) void setFrameAccelTable(HWND, uint32_t, uint16_t) {}
__attribute__((weak)) bool translateAccel(HWND, uint16_t, uint16_t, uint16_t) { return false; }
}  // namespace pm::detail
