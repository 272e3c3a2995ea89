// Times a program from its start until a pixel of the screen shows a colour, then ends it:
// paintwait X Y RRGGBB PROGRAM [ARGS...] prints the milliseconds (X, Y from the top left).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static unsigned long pixelAt(Display* d, Window root, int x, int y) {
  XImage* img = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return 0;
  unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
  XDestroyImage(img);
  return p;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: paintwait X Y RRGGBB PROGRAM [ARGS...]\n");
    return 2;
  }
  int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  unsigned long want = std::strtoul(argv[3], nullptr, 16);
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  Window root = DefaultRootWindow(d);
  double start = nowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  double shown = -1;
  for (int i = 0; i < 20000 && shown < 0; ++i) {   // at most about 20 s
    if (pixelAt(d, root, x, y) == want) shown = nowMs();
    else usleep(1000);
  }
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (shown < 0) {
    std::fprintf(stderr, "paintwait: the colour never showed\n");
    return 1;
  }
  std::printf("%.1f\n", shown - start);
  return 0;
}
