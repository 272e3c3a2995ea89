// Weak stand-ins for hooks of modules still being written, so the layer links meanwhile.
// The real definitions override them; this file goes once they have all landed.
#include "platform/internal.h"
#include "platform/resources.h"

namespace pm::detail {
__attribute__((weak)) HWND createFrameMenu(HWND, uint32_t, uint16_t, GtkWidget** bar) {
  *bar = nullptr;
  return 0;
}
__attribute__((weak)) void setFrameAccelTable(HWND, uint32_t, uint16_t) {}
__attribute__((weak)) bool translateAccel(HWND, uint16_t, uint16_t, uint16_t) { return false; }
__attribute__((weak)) GdkRGBA rgbaOf(int32_t) { return GdkRGBA{0.8, 0.8, 0.8, 1}; }
}  // namespace pm::detail
namespace pm {
__attribute__((weak)) bool registerAccelTable(uint32_t, uint32_t, const ACCEL*, int) { return false; }
__attribute__((weak)) const char* const* findBitmap(uint32_t, uint32_t) { return nullptr; }
}  // namespace pm
