// Times a program from its start until its first top-level window is mapped on the X
// display, then ends it: mapwait PROGRAM [ARGS...] prints the milliseconds.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

static double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mapwait PROGRAM [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "mapwait: no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  double start = nowMs();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  double mapped = -1;
  while (mapped < 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect)
      mapped = nowMs();
  }
  // Let the first frame reach the screen before the program is ended.
  XSync(d, False);
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  std::printf("%.1f\n", mapped - start);
  return 0;
}
