// Test helpers: run the layer's message loop for a while or until a condition holds.
#pragma once
#include <gtk/gtk.h>

#include <functional>

#include "platform/queue.h"

namespace testsupport {

// Dispatches posted messages and GTK events until done() or the limit; true if done.
inline bool pumpUntil(const std::function<bool()>& done, int limitMs = 2000) {
  gint64 end = g_get_monotonic_time() + gint64(limitMs) * 1000;
  pm::QMSG q;
  while (!done()) {
    if (g_get_monotonic_time() > end) return false;
    while (pm::peekMsg(&q, true)) {
      if (q.msg != pm::WM_QUIT) pm::dispatchMsg(&q);
      if (done()) return true;
    }
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(200);
  }
  return true;
}

// Runs the loop for the given time.
inline void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

}  // namespace testsupport
