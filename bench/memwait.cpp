// The resident memory of a program's process tree once a pixel of the screen shows a colour
// and a settling time has passed, then the program is ended:
// memwait X Y RRGGBB SETTLE_MS PROGRAM [ARGS...] prints the tree's MiB, then one line per
// process (MiB and name) on standard error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "proctree.h"

namespace {

unsigned long pixelAt(Display* d, Window root, int x, int y) {
  XImage* img = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: memwait X Y RRGGBB SETTLE_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  int x = std::atoi(argv[1]), y = std::atoi(argv[2]), settle = std::atoi(argv[4]);
  unsigned long want = std::strtoul(argv[3], nullptr, 16);
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  Window root = DefaultRootWindow(d);
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[5], argv + 5);
    _exit(127);
  }
  bool shown = false;
  for (int i = 0; i < 20000 && !shown; ++i) {
    shown = pixelAt(d, root, x, y) == want;
    if (!shown) usleep(1000);
  }
  if (shown) usleep(useconds_t(settle) * 1000);
  long total = 0;
  for (const TreeProcess& p : processTree(pid)) {
    total += p.rssKiB;
    std::fprintf(stderr, "  %7.1f MiB %s\n", p.rssKiB / 1024.0, p.name.c_str());
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (!shown) {
    std::fprintf(stderr, "memwait: the colour never showed\n");
    return 1;
  }
  std::printf("%.1f\n", total / 1024.0);
  return 0;
}
