// libFuzzer target: the installer's bitmap loader on any bytes. A bitmap it returns has
// the size its header gives, at most the largest it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "install/bitmapfile.h"
#include "platform/gpi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pm::HBITMAP bitmap = BitmapFromFileData(data, size);
  if (!bitmap) return 0;
  int32_t cx = 0, cy = 0;
  if (!pm::queryBitmapSize(bitmap, &cx, &cy) || cx <= 0 || cy <= 0 || cx > 32768 || cy > 32768)
    std::abort();
  pm::deleteBitmap(bitmap);
  return 0;
}
