// Helpers for the controls' tests: the layer's message loop, an owner window that records
// what the controls send it, the real pointer moved with xdotool, and pixels of a window.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpi.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "support/displaypoint.h"

namespace xutest {

// A one-colour XPM image of cx x cy, kept alive for the resource registry, which holds
// the lines it is given.
inline const char* const* solidXpm(const char* color, int cx = 4, int cy = 4) {
  static std::vector<std::vector<std::string>> lines;
  static std::vector<std::vector<const char*>> images;
  std::vector<std::string> l = {std::to_string(cx) + " " + std::to_string(cy) + " 1 1",
                                std::string(". c ") + color};
  for (int i = 0; i < cy; ++i) l.push_back(std::string(cx, '.'));
  lines.push_back(l);
  std::vector<const char*> p;
  for (const std::string& line : lines.back()) p.push_back(line.c_str());
  images.push_back(p);
  return images.back().data();
}

struct Msg {
  uint32_t msg;
  pm::MPARAM mp1, mp2;
  bool operator==(const Msg&) const = default;
};

inline void PrintTo(const Msg& m, std::ostream* os) {
  *os << "{" << m.msg << ", " << m.mp1 << ", " << m.mp2 << "}";
}

// What the owner window received of the controls' messages, in order.
inline std::vector<Msg>& received() {
  static std::vector<Msg> log;
  return log;
}
// Called for XUM_DRAWSTATUSFIELD while the owner is asked to paint a field.
inline std::function<void()>& onDrawField() {
  static std::function<void()> hook;
  return hook;
}

inline pm::MRESULT ownerProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  constexpr uint32_t kRecorded[] = {5116, 5118, 5196, 5197};
  for (uint32_t r : kRecorded) {
    if (msg != r) continue;
    received().push_back(Msg{msg, mp1, mp2});
    if (msg == 5118 && onDrawField()) onDrawField()();
    return 0;
  }
  return pm::defWindowProc(hwnd, msg, mp1, mp2);
}

inline pm::MRESULT tickerProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  return msg == pm::WM_TIMER ? 0 : pm::defWindowProc(hwnd, msg, mp1, mp2);
}

// The owner's class and a ticking object window that keeps getMsg waking up.
inline void setUpLayer() {
  static bool done = false;
  if (done) return;
  done = true;
  pm::registerClass("XuTestOwner", ownerProc, pm::CS_SIZEREDRAW, 4);
  pm::registerClass("XuTestTicker", tickerProc, 0, 0);
  pm::HWND ticker = pm::createWindow(pm::HWND_OBJECT, "XuTestTicker", "", 0, 0, 0, 0, 0, 0,
                                     pm::HWND_TOP, 0);
  pm::startTimer(ticker, 1, 5);
}

// Dispatches messages and toolkit events until done() or the limit; true if done.
inline bool pumpUntil(const std::function<bool()>& done, uint32_t limitMs = 2000) {
  uint32_t end = pm::queryMsgTime() + limitMs;
  pm::QMSG q;
  while (!done()) {
    if (pm::queryMsgTime() > end) return false;
    if (pm::getMsg(&q)) pm::dispatchMsg(&q);
  }
  return true;
}
inline void pumpFor(uint32_t ms) {
  pumpUntil([] { return false; }, ms);
}

// A visible top-level window of the recording class, by default with its top-left corner
// 50 pixels from the screen's.
class Owner {
 public:
  Owner(int32_t cx, int32_t cy) : Owner(50, pm::desktopHeight() - 50 - cy, cx, cy) {}
  // At (x, y) on the desktop.
  Owner(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    setUpLayer();
    hwnd = pm::createWindow(pm::HWND_DESKTOP, "XuTestOwner", "", pm::WS_VISIBLE, x, y, cx, cy, 0,
                            pm::HWND_TOP, 0);
    received().clear();
    onDrawField() = nullptr;
    pumpFor(50);
  }
  ~Owner() {
    pm::destroyWindow(hwnd);
    onDrawField() = nullptr;
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  pm::HWND hwnd;
};

// The real pointer, in desktop coordinates (origin bottom left).
inline void run(const std::string& command) {
  int rc = std::system(command.c_str());
  if (rc != 0) fprintf(stderr, "failed: %s\n", command.c_str());
}
// One movement of the pointer.
inline void pointerStep(int32_t x, int32_t y) {
  run("xdotool mousemove --sync " + testsupport::displayPoint(x, y));
  pumpFor(20);
}
// The first movement after a button is released can go unreported, so the pointer arrives
// in two steps, one pixel apart.
inline void pointerTo(int32_t x, int32_t y) {
  pointerStep(x - 1, y);
  pointerStep(x, y);
}
// A point of a window, in its own coordinates, as a desktop point.
inline pm::POINTL onScreen(pm::HWND hwnd, int32_t x, int32_t y) {
  pm::POINTL pt{x, y};
  pm::mapWindowPoints(hwnd, pm::HWND_DESKTOP, &pt, 1);
  return pt;
}
inline void pointerOver(pm::HWND hwnd, int32_t x, int32_t y) {
  pm::POINTL pt = onScreen(hwnd, x, y);
  pointerTo(pt.x, pt.y);
}
inline void stepOver(pm::HWND hwnd, int32_t x, int32_t y) {
  pm::POINTL pt = onScreen(hwnd, x, y);
  pointerStep(pt.x, pt.y);
}
inline void button1(bool down) {
  run(down ? "xdotool mousedown 1" : "xdotool mouseup 1");
  pumpFor(40);
}

// What a window shows, read from its painted surface after painting what is invalid. The
// copy holds the display's pixels (scale x scale to a pixel); at() reads a pixel's first.
class Pixels {
 public:
  explicit Pixels(pm::HWND hwnd) {
    pm::updateWindow(hwnd);
    pm::SWP swp;
    pm::queryWindowPos(hwnd, &swp);
    ps_ = pm::createMemoryPS(swp.cx, swp.cy);
    ok = pm::copyWindowToPS(hwnd, ps_);
  }
  ~Pixels() { pm::destroyMemoryPS(ps_); }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
  uint32_t at(int32_t x, int32_t y) const { return pm::queryPel(ps_, x, y); }
  bool ok = false;

 private:
  pm::HPS ps_;
};

inline uint32_t rgb(int32_t colorIndex) { return pm::colorRgb(colorIndex); }

inline pm::SWP posOf(pm::HWND hwnd) {
  pm::SWP swp{};
  pm::queryWindowPos(hwnd, &swp);
  return swp;
}

// The maximum baseline extent of a font, measured on a space of its own.
inline int32_t baselineExtent(const char* font) {
  pm::HPS ps = pm::createMemoryPS(10, 10);
  pm::setFont(ps, font);
  pm::FontMetrics fm{};
  pm::queryFontMetrics(ps, &fm);
  pm::destroyMemoryPS(ps);
  return fm.maxBaselineExt;
}

}  // namespace xutest
