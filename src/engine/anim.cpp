// The engine's busy animation: eight 45 x 45 frames of a ring with a dot going round,
// drawn once as images of the resources and handed to each view's owner as bitmaps.
#include <cmath>

#include "engine/view.h"
#include "platform/gpi.h"
#include "platform/resources.h"

namespace engine {
namespace {

constexpr int kFrames = 8;
constexpr int kSide = 45;
// A module number of the engine's own, apart from the program's (0).
constexpr uint32_t kAnimModule = 0x5758;

struct Frame {
  std::vector<std::string> lines;
  std::vector<const char*> xpm;
};

void drawFrame(Frame& f, int index) {
  f.lines = {"45 45 3 1", "  c #C0C0C0", ". c #000080", "# c #FF0000"};
  const double c = (kSide - 1) / 2.0, angle = index * 2 * M_PI / kFrames;
  const double dotX = c + 14 * std::sin(angle), dotY = c - 14 * std::cos(angle);
  for (int y = 0; y < kSide; y++) {
    std::string row(kSide, ' ');
    for (int x = 0; x < kSide; x++) {
      double r = std::hypot(x - c, y - c);
      if (std::hypot(x - dotX, y - dotY) <= 5) row[x] = '#';
      else if (r >= 12 && r <= 16) row[x] = '.';
    }
    f.lines.push_back(row);
  }
  for (auto& l : f.lines) f.xpm.push_back(l.c_str());
}

// The images are drawn once; the resources keep pointing at them for the whole run.
void registerFrames() {
  static Frame frames[kFrames];
  static bool drawn = false;
  if (drawn) return;
  drawn = true;
  for (int i = 0; i < kFrames; i++) {
    drawFrame(frames[i], i);
    pm::registerBitmap(kAnimModule, static_cast<uint32_t>(i + 1), frames[i].xpm.data());
  }
}

}  // namespace

void sendAnimation(View* v) {
  registerFrames();
  v->animationSent = true;
  notifyOwner(v, WXM_ANIMCOUNT, kFrames);
  for (int i = 0; i < kFrames; i++) {
    pm::HBITMAP frame = pm::loadBitmap(nullptr, kAnimModule, static_cast<uint32_t>(i + 1));
    if (frame) notifyOwner(v, WXM_ANIMFRAME, reinterpret_cast<pm::MPARAM>(frame));
  }
}

}  // namespace engine
