// Text search on pages of 500 and of 5,000 matches: the time of a step (Find next) and of
// the search from the top, in an engine view; the goal is a step that costs the same
// whatever the number of matches, so the run prints the large page against the small.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/wxview.h"
#include "platform/queue.h"
#include "platform/window.h"

namespace {

constexpr int kSteps = 100;
bool loaded = false;

pm::MRESULT clientProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == WXM_LOADDONE) loaded = true;
  if (msg == WXM_ANIMFRAME) return 0;   // frames are not drawn here
  return pm::defWindowProc(hwnd, msg, mp1, mp2);
}

bool loadPage(pm::HWND view, const std::string& url) {
  loaded = false;
  if (wxViewLoadURL(view, url.c_str(), 0, nullptr) != 0) return false;
  gint64 end = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  pm::QMSG q;
  while (!loaded && g_get_monotonic_time() < end) {
    while (pm::peekMsg(&q, true)) pm::dispatchMsg(&q);
    g_main_context_iteration(nullptr, FALSE);
  }
  return loaded;
}

double ms(gint64 from) { return (g_get_monotonic_time() - from) / 1000.0; }

struct Timing {
  double first = 0, step = 0;   // ms; the step is the median of kSteps
};

bool measure(pm::HWND view, const std::string& folder, int matches, Timing* t) {
  std::string page = "<title>find</title><body>";
  for (int i = 0; i < matches; i++) page += "<p>a needle in line " + std::to_string(i) + "</p>";
  std::string file = folder + "/find" + std::to_string(matches) + ".html";
  if (!g_file_set_contents(file.c_str(), page.c_str(), -1, nullptr)) return false;
  if (!loadPage(view, "file://" + file)) return false;
  WXTextPos pos{}, next{};
  gint64 start = g_get_monotonic_time();
  if (wxViewFind(view, 0, nullptr, &pos, "needle") != 0) return false;
  t->first = ms(start);
  std::vector<double> steps;
  for (int i = 0; i < kSteps; i++) {
    start = g_get_monotonic_time();
    if (wxViewFind(view, 0, &pos, &next, "needle") != 0) return false;
    steps.push_back(ms(start));
    pos = next;
  }
  std::sort(steps.begin(), steps.end());
  t->step = steps[steps.size() / 2];
  return true;
}

}  // namespace

int main() {
  if (!pm::initialize()) {
    std::fprintf(stderr, "no display: run under Xvfb (make bench)\n");
    return 1;
  }
  char tmpl[] = "/tmp/korvid-bench-find-XXXXXX";
  std::string folder = g_mkdtemp(tmpl);
  uint32_t flags = pm::FCF_TITLEBAR | pm::FCF_SIZEBORDER;
  pm::HWND client = 0;
  pm::registerClass("BenchFindClient", clientProc, 0, 0);
  pm::HWND frame = pm::createStdWindow(pm::HWND_DESKTOP, 0, &flags, "BenchFindClient", "find", 0, 0, 0, &client);
  pm::setWindowPos(frame, 0, 0, pm::desktopHeight() - 600, 800, 600, pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW);
  WXInitData init{8, 4, 0};
  pm::HWND view = pm::createWindow(client, WXVIEW_CLASS, "", pm::WS_VISIBLE, 0, 0, 800, 600, client, pm::HWND_TOP, 0,
                                   &init);
  WXCacheOpts cache{};
  wxViewQueryCacheOpts(view, &cache, sizeof cache);
  g_strlcpy(cache.directory, (folder + "/cache").c_str(), sizeof cache.directory);
  wxViewSetCacheOpts(view, &cache, sizeof cache);
  Timing small, large;
  bool ok = measure(view, folder, 500, &small) && measure(view, folder, 5000, &large);
  pm::destroyWindow(frame);
  std::string cmd = "rm -rf '" + folder + "'";
  if (system(cmd.c_str()) != 0) std::fprintf(stderr, "%s was left behind\n", folder.c_str());
  if (!ok) {
    std::fprintf(stderr, "a search failed\n");
    return 1;
  }
  std::printf("500 matches: from the top %.1f ms, a step %.2f ms; 5,000 matches: from the top %.1f ms, a step %.2f ms\n",
              small.first, small.step, large.first, large.step);
  // A step that counted the matches would take ten times as long on the large page.
  std::printf("step at 5,000 / step at 500 = %.2f (goal: at most 2.00)\n", large.step / small.step);
  return 0;
}
