// Times the hand-off of an address to a running browser: handoffwait RUNS PROGRAM starts
// PROGRAM on a page of a server of its own on 127.0.0.1, then RUNS times starts
// "PROGRAM -A <address>" without a display and measures from that start until the running
// browser's request for the address reaches the server. Prints the median in milliseconds
// (each run on standard error); ends the browser.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

pid_t start(const std::vector<std::string>& args, bool display) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (!display) unsetenv("DISPLAY");
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Answers connections until a request for path arrives (true) or the limit passes.
bool serveUntil(int listener, const std::string& path, int limitMs) {
  const double end = nowMs() + limitMs;
  while (nowMs() < end) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, int(end - nowMs()) + 1) <= 0) continue;
    int conn = accept(listener, nullptr, nullptr);
    if (conn < 0) continue;
    char request[4096];
    ssize_t n = recv(conn, request, sizeof request - 1, 0);
    request[n > 0 ? n : 0] = 0;
    char method[16] = "", target[1024] = "";
    sscanf(request, "%15s %1023s", method, target);
    const bool wanted = path == target;
    const char* page = "<html><head><title>handed</title></head><body style='background:#12ab34'>x</body></html>";
    char answer[512];
    snprintf(answer, sizeof answer,
             "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n%s",
             strlen(page), page);
    send(conn, answer, strlen(answer), MSG_NOSIGNAL);
    close(conn);
    if (wanted) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: handoffwait RUNS PROGRAM [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<std::string> program(argv + 2, argv + argc);
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return 2;
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  std::vector<std::string> first = program;
  first.push_back(base + "/first");
  pid_t browser = start(first, true);
  bool up = serveUntil(listener, "/first", 20000);
  // The first page has settled before the hand-offs begin.
  if (up) serveUntil(listener, "/never", 1000);
  std::vector<double> times;
  for (int i = 0; up && i < runs; ++i) {
    const std::string path = "/run" + std::to_string(i);
    std::vector<std::string> second = program;
    second.insert(second.begin() + 1, "-A");
    second.push_back(base + path);
    const double begin = nowMs();
    pid_t pid = start(second, false);
    const bool arrived = serveUntil(listener, path, 10000);
    const double took = nowMs() - begin;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!arrived || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "handoffwait: run %d was not handed over\n", i);
      up = false;
      break;
    }
    std::fprintf(stderr, "  %.1f ms\n", took);
    times.push_back(took);
    serveUntil(listener, "/never", 300);
  }
  kill(browser, SIGTERM);
  for (int i = 0; i < 100 && waitpid(browser, nullptr, WNOHANG) == 0; ++i) usleep(10000);
  kill(browser, SIGKILL);
  waitpid(browser, nullptr, 0);
  if (!up || times.empty()) return 1;
  std::sort(times.begin(), times.end());
  std::printf("%.1f\n", times[times.size() / 2]);
  return 0;
}
