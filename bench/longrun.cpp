// A long run of one browser: longrun LOADS PROGRAM [ARGS...] starts PROGRAM on a page of a
// server of its own on 127.0.0.1 and leads it through LOADS page loads (a multiple of 50):
// links its pages follow themselves, Backward, Forward and Reload by key, addresses handed
// over by a second start with -A, and now and then a file the browser asks about, answered
// by key. Prints the resident memory of the process tree along the way and its growth after
// the first loads against the goal of 20 MB.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "proctree.h"
#include "settings/settings.h"

// Answers the browser's requests, watches its windows and sends it keys from a single thread, so
// the waits for the browser go on serving it. Server counts a page or file as it answers it and
// queues it as a Served with the plan for what follows. Run::go takes these in order and step
// carries out the plan, which brings the next request and keeps the chain going. Screen tells by
// window titles when a page or a question is on the display. main sets up server, display and
// environment before the first start, since the browser inherits the environment; prepare, go and
// end then follow in that order.
extern char** environ;

namespace {

// Only reported: a run that grows by more still exits with 0.
constexpr double kGoalMB = 20;
constexpr int kLimitMs = 30000;           // for any one step of the browser
// download also takes a file on disk for complete once it has exactly this size.
constexpr size_t kFileBytes = 64 * 1024;  // each download

double nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// What the driver does once a page has been shown. Pages that follow a link or fetch a file
// do so by themselves; the others wait for a key or a hand-off.
enum class Next { Link, File, Backward, Forward, Reload, HandOff, Measure };

// A block of 50 loads: Backward twice and Forward twice, a reload, a file and a hand-off
// among links.
Next plannedAfter(long load, long baseline, long total) {
  // Baseline, total and the thousands are all multiples of 50, so a measurement only ever takes
  // the place of a link, never of one of the cases below.
  if (load == baseline || load == total || load % 1000 == 0) return Next::Measure;
  switch (load % 50) {
    // If loads 8, 9 and 10 show pages A, B and C, Backward brings B as load 11 and A as load 12,
    // then Forward brings B as 13 and C as 14. The block thus ends on the newest page, and its
    // link goes on from there.
    case 10: case 11: return Next::Backward;
    case 12: case 13: return Next::Forward;
    case 20: return Next::Reload;
    case 30: return Next::File;
    case 40: return Next::HandOff;
    default: return Next::Link;
  }
}

struct Served {
  // Counts from 1 over the whole run; a page shown again and a file each count as a load of their
  // own.
  long load = 0;
  bool file = false;
  long id = 0;   // of the page, or of the file
  // Has no effect for a file, because step looks at the file flag first.
  Next next = Next::Link;
};

// ---- The server: one answer per connection, idle connections kept until their peer goes.

struct Server {
  int listener = -1;
  std::string base;
  std::map<int, std::string> open;   // connection -> request bytes so far
  // respond appends here and nextServed takes from the front, so loads are handled in the order
  // they were answered.
  std::deque<Served> served;
  // The highest ids given out. The browser starts on page 1, so the first link leads to page 2;
  // the first file is number 1.
  long loads = 0, lastPage = 1, lastFile = 0;
  long baseline = 500, total = 10000;   // multiples of 50

  bool start() {
    // Non-blocking lets pump accept until nothing is waiting; close-on-exec keeps the socket out
    // of the browser and the helpers.
    listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port was left at 0, so the system picks a free one and getsockname reads it back for the
    // base address.
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener, 64) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return false;
    base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    return true;
  }

  std::string pageUrl(long id) const { return base + "/p/" + std::to_string(id); }

  static std::string answer(const char* status, const char* type, const std::string& body, const char* cache) {
    return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nCache-Control: " + cache + "\r\nConnection: close\r\n\r\n" + body;
  }

  // Building a page uses up an id: the link to a new page or file takes the next number here, so
  // this must run once per answer.
  std::string page(long id, Next next) {
    const std::string n = std::to_string(id);
    std::string html = "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Page " + n +
                       "</title><link rel='stylesheet' href='/style.css'></head><body><h1>Page " + n + "</h1>";
    for (int i = 0; i < 6; ++i)
      html += "<p>Paragraph " + std::to_string(i) + " of page " + n +
              ": a few words that wrap on a narrow window, with <b>bold</b> and <i>italic</i> ones.</p>";
    // Sixteen pictures take turns, so page 17 shows the one of page 1 and the browser's cache gets
    // hits as well as new pages.
    html += "<img src='/pic/" + std::to_string(id % 16) + ".svg' width='64' height='64' alt='picture'>";
    if (next == Next::Link) {
      html += "<p><a id='go' href='/p/" + std::to_string(++lastPage) + "'>The next page</a></p>";
    } else if (next == Next::File) {
      html += "<p><a id='go' href='/file/" + std::to_string(++lastFile) + ".bin'>A file</a></p>";
    } else {
      html += "<p><a href='/p/" + n + "'>This page</a></p>";
    }
    // Waiting for the load event means the stylesheet and the picture have been dealt with before
    // the link is followed.
    if (next == Next::Link || next == Next::File)
      html += "<script>addEventListener('load', function () {"
              " setTimeout(function () { document.getElementById('go').click(); }, 20); });</script>";
    return html + "</body></html>";
  }

  std::string respond(const std::string& path) {
    long id = 0;
    // The page of the first start in prepare. It must be tested before the general pattern, which
    // would match it too and count it as a load.
    if (path == "/p/0") return answer("200 OK", "text/html; charset=utf-8", page(0, Next::HandOff), "no-store");
    if (sscanf(path.c_str(), "/p/%ld", &id) == 1) {
      // The plan hangs on the number of the load, not on the page: a page first sent with a link
      // of its own comes without one when Backward returns to it. With no-store the browser has to
      // ask again, and that request is what moves the run on.
      Served s{++loads, false, id, plannedAfter(loads, baseline, total)};
      served.push_back(s);
      return answer("200 OK", "text/html; charset=utf-8", page(id, s.next), "no-store");
    }
    if (sscanf(path.c_str(), "/file/%ld.bin", &id) == 1) {
      // A file leaves the old page in place, so nothing would follow by itself; step hands over a
      // new page afterwards.
      served.push_back(Served{++loads, true, id, Next::HandOff});
      return answer("200 OK", "application/octet-stream", std::string(kFileBytes, char('a' + id % 26)), "no-store");
    }
    // Style and pictures may be cached and are not counted, so the number of loads does not depend
    // on how often they are fetched.
    if (path == "/style.css")
      return answer("200 OK", "text/css", "body { font: 14px serif; margin: 2em } h1 { color: #234 }", "max-age=3600");
    if (path.rfind("/pic/", 0) == 0)
      return answer("200 OK", "image/svg+xml",
                    "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><circle cx='32' cy='32' r='" +
                        std::to_string(8 + path.size() % 24) + "' fill='#48c'/></svg>",
                    "max-age=3600");
    // Other requests a browser makes unasked end here, without touching the count or the queue.
    return answer("404 Not Found", "text/plain", "not here", "no-store");
  }

  // Serves for up to ms milliseconds, returning early once something arrives.
  void pump(int ms) {
    // A copy of the descriptors, so entries can be erased from the map in the loop below.
    // Connections accepted in this call are first polled in the next one.
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (const auto& [fd, text] : open) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), ms) <= 0) return;
    if (fds[0].revents & POLLIN)
      for (int fd; (fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) open[fd];
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      const int fd = fds[i].fd;
      char buf[4096];
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      // The peer has closed the connection or it failed; whatever part of a request had come is
      // dropped.
      if (n <= 0) {
        close(fd);
        open.erase(fd);
        continue;
      }
      std::string& request = open[fd];
      request.append(buf, size_t(n));
      // A request may come in pieces; it is answered only once the blank line that ends its
      // headers is there.
      if (request.find("\r\n\r\n") == std::string::npos) continue;
      char method[16] = "", target[1024] = "";
      sscanf(request.c_str(), "%15s %1023s", method, target);
      const std::string reply = respond(target);
      // A blocking socket lets one send take the whole reply; a file of 64 KiB may not fit the
      // socket's buffer at once.
      int flags = fcntl(fd, F_GETFL);
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      // Without MSG_NOSIGNAL a browser that has dropped the connection would end this program by
      // SIGPIPE.
      send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(fd);
      open.erase(fd);
    }
  }
};

// ---- The browser's windows, as the display shows them.

// Whether the process is root or was started by it, also through a program that runs it
// (a profiler).
bool startedBy(long pid, long root) {
  // Compares the process and up to three ancestors. A window without a process id arrives as 0 and
  // fails at once.
  for (int depth = 0; pid > 1 && depth < 4; ++depth) {
    if (pid == root) return true;
    FILE* status = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return false;
    long parent = 0;
    char line[256];
    while (fgets(line, sizeof line, status))
      if (sscanf(line, "PPid: %ld", &parent) == 1) break;
    fclose(status);
    pid = parent;
  }
  return false;
}

// A window can vanish between being listed and being asked about. Xlib's default handler would end
// the program on that error; with this one the call just reports failure.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

struct Screen {
  Display* d = nullptr;
  Atom pidAtom = 0, nameAtom = 0, utf8 = 0;

  bool open() {
    d = XOpenDisplay(nullptr);
    if (!d) return false;
    XSetErrorHandler(ignoreXError);
    pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    nameAtom = XInternAtom(d, "_NET_WM_NAME", False);
    utf8 = XInternAtom(d, "UTF8_STRING", False);
    return true;
  }

  long pidOf(Window w) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    long pid = 0;
    // Xlib hands over 32-bit properties as an array of long, whatever the size of long, hence the
    // cast below.
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 1)
      pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
  }

  std::string nameOf(Window w) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, nameAtom, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data)
      name.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    return name;
  }

  // The program's windows on the screen with their titles.
  std::vector<std::pair<Window, std::string>> windowsOf(long pid) {
    std::vector<std::pair<Window, std::string>> out;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    // Only direct children of the root are looked at, so the browser's windows must not be wrapped
    // in frames by a window manager.
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return out;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      // Override-redirect windows, such as menus and tooltips, are not ones the run waits for.
      if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect) continue;
      if (startedBy(pidOf(children[i]), pid)) out.emplace_back(children[i], nameOf(children[i]));
    }
    if (children) XFree(children);
    return out;
  }

  Window named(long pid, const std::string& title) {
    for (const auto& [w, name] : windowsOf(pid))
      if (name == title) return w;
    return 0;
  }
};

// ---- The run.

struct Run {
  Server server;
  Screen screen;
  std::string program;
  std::vector<std::string> args;
  std::string folder, downloads;
  pid_t browser = 0;
  long links = 0, backward = 0, forward = 0, reloads = 0, handOffs = 0, saved = 0, refused = 0;
  std::vector<std::pair<long, double>> samples;   // loads -> MB

  // Returns 0 when the program could not be started, which callers test for. The list is taken by
  // value because the argument array points into its strings.
  pid_t spawn(std::vector<std::string> argv, const char* directory) {
    std::vector<char*> av;
    for (std::string& a : argv) av.push_back(a.data());
    av.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory);
    pid_t pid = 0;
    if (posix_spawnp(&pid, av[0], &actions, nullptr, av.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Serves until done() holds (true) or the limit passes (false).
  bool serveUntil(const std::function<bool()>& done, int limitMs) {
    const double end = nowMs() + limitMs;
    // The condition is tested before the time, so it is checked at least once. A condition that
    // never holds turns this into a pause during which the browser is still answered.
    while (!done()) {
      if (nowMs() > end) return false;
      server.pump(5);
    }
    return true;
  }

  // A helper program run to its end while the server goes on answering.
  bool runHelper(std::vector<std::string> argv) {
    pid_t pid = spawn(std::move(argv), nullptr);
    int status = -1;
    // A second start may depend on the running browser, which in turn may be waiting for a page,
    // so a plain blocking wait could stall all three.
    bool ended = pid > 0 && serveUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kLimitMs);
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Always returns false, so callers can write "action || fail(...)" and pass the result straight
  // up.
  bool fail(const std::string& what) {
    std::fprintf(stderr, "longrun: %s after %ld loads; the browser's windows:\n", what.c_str(), server.loads);
    for (const auto& [w, name] : screen.windowsOf(browser)) std::fprintf(stderr, "  0x%lx \"%s\"\n", w, name.c_str());
    return false;
  }

  bool nextServed(Served* s) {
    if (!serveUntil([&] { return !server.served.empty(); }, kLimitMs)) return fail("no load came");
    *s = server.served.front();
    server.served.pop_front();
    return true;
  }

  // A load is queued before its answer is sent, so the title is what shows that the page has
  // reached the window. Returns 0 when the limit passes.
  Window frame(long id, int limitMs) {
    const std::string title = "Korvid - Page " + std::to_string(id);
    Window w = 0;
    serveUntil([&] { return (w = screen.named(browser, title)) != 0; }, limitMs);
    return w;
  }

  bool key(Window w, const char* keys) {
    // Both commands go to one xdotool: the key is sent only after the focus has moved to the
    // window.
    return runHelper({"xdotool", "windowfocus", "--sync", std::to_string(w), "key", keys});
  }

  bool handOff(long id) {
    ++handOffs;
    std::vector<std::string> argv{program, "-A"};
    // Puts the browser's own arguments before -A, giving "program args -A address". Success means
    // only that the second start ended with 0; the page itself is awaited by the next nextServed.
    argv.insert(argv.begin() + 1, args.begin(), args.end());
    argv.push_back(server.pageUrl(id));
    return runHelper(argv) || fail("the hand-off was not taken");
  }

  double sampleMB(std::string* detail) {
    long total = 0;
    for (const TreeProcess& p : processTree(browser)) {
      total += p.rssKiB;
      char part[96];
      // KiB to MB of a million bytes: 200,000 KiB x 1.024 / 1000 = 204.8 MB.
      snprintf(part, sizeof part, "%s%s %.1f", detail->empty() ? "" : ", ", p.name.c_str(), p.rssKiB * 1.024 / 1000);
      *detail += part;
    }
    return total * 1.024 / 1000;
  }

  // The tree settles for a second, then the median of five readings 400 ms apart.
  void measure() {
    serveUntil([] { return false; }, 1000);
    std::vector<double> readings;
    std::string detail;
    for (int i = 0; i < 5; ++i) {
      if (i) serveUntil([] { return false; }, 400);
      // Only the last reading's processes are kept, so the parts printed need not add up to the
      // median beside them.
      detail.clear();
      readings.push_back(sampleMB(&detail));
    }
    std::sort(readings.begin(), readings.end());
    samples.emplace_back(server.loads, readings[2]);
    std::printf("after %5ld loads: %7.1f MB (%s)\n", server.loads, readings[2], detail.c_str());
    std::fflush(stdout);
  }

  // The browser asks about the file; the odd ones are saved, the even ones refused.
  bool download(const Served& s) {
    Window question = 0;
    if (!serveUntil([&] { return (question = screen.named(browser, "Korvid - Download")) != 0; }, kLimitMs))
      return fail("no question about file " + std::to_string(s.id));
    // File 1 is saved, file 2 refused, and so on in turn.
    const bool save = s.id % 2 == 1;
    if (!key(question, save ? "alt+o" : "Escape")) return fail("the question took no key");
    if (save) {
      const std::string file = downloads + "/" + std::to_string(s.id) + ".bin";
      struct stat st;
      // The file may exist before all of it is written, so its size is compared too.
      auto whole = [&] { return stat(file.c_str(), &st) == 0 && size_t(st.st_size) == kFileBytes; };
      if (!serveUntil(whole, kLimitMs)) return fail("file " + std::to_string(s.id) + " was not saved");
      // Removed at once, so the folder does not grow over a long run.
      unlink(file.c_str());
      ++saved;
    } else {
      // The question must be gone before going on, or the next download could find this old window
      // and send its key there.
      if (!serveUntil([&] { return screen.named(browser, "Korvid - Download") == 0; }, kLimitMs))
        return fail("the question stayed");
      ++refused;
    }
    return true;
  }

  // What follows the page just shown.
  bool step(const Served& s, long total, bool* done) {
    // Takes up two loads: if load 30 links to the file, the file is load 31 and the page handed
    // over is load 32.
    if (s.file) return download(s) && handOff(++server.lastPage);
    // The page's own script goes on, so there is no window to wait for.
    if (s.next == Next::Link || s.next == Next::File) {
      links += s.next == Next::Link;
      return true;
    }
    Window w = frame(s.id, kLimitMs);
    if (!w) return fail("page " + std::to_string(s.id) + " was not shown");
    switch (s.next) {
      case Next::Backward: ++backward; return key(w, "ctrl+b") || fail("Backward took no key");
      case Next::Forward: ++forward; return key(w, "ctrl+f") || fail("Forward took no key");
      case Next::Reload: ++reloads; return key(w, "F5") || fail("Reload took no key");
      case Next::Measure:
        measure();
        // The only way to end the run well; *done stops the loop in go, and the value returned is
        // true.
        if (s.load >= total) return *done = true;
        return handOff(++server.lastPage);
      default: return handOff(++server.lastPage);
    }
  }

  pid_t startBrowser(long id) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(server.pageUrl(id));
    return spawn(argv, downloads.c_str());
  }

  // A first start writes the browser's default profile, in which the files it is asked to
  // save go to the run's folder instead of the program's.
  bool prepare(const std::string& profile) {
    // Page 0 is served while frame waits for its title; the browser must have got this far before
    // its profile is changed.
    if (!(browser = startBrowser(0)) || !frame(0, kLimitMs)) return fail("the browser did not start");
    // The browser is ended before the profile is edited, so the two do not write it at the same
    // time, and the start in go reads the new value.
    end();
    pm::HINI h = pm::profileOpen(profile.c_str());
    // Sized like the settings field and filled with zeros, since the whole buffer is written, not
    // just the text.
    char saveTo[sizeof Settings{}.SaveTo] = {};
    snprintf(saveTo, sizeof saveTo, "%s/", downloads.c_str());
    const bool ok = h && pm::profileWriteData(h, SETTINGS_APP, "SaveTo", saveTo, sizeof saveTo);
    if (h) pm::profileClose(h);
    return ok || fail("the profile " + profile + " was not written");
  }

  bool go(long total) {
    if (!(browser = startBrowser(1))) return fail("the browser did not start");
    const double begin = nowMs();
    for (bool done = false; !done;) {
      Served s;
      // Each step must cause exactly one further load, or nextServed runs into its limit and the
      // run fails.
      if (!nextServed(&s) || !step(s, total, &done)) return false;
    }
    const double seconds = (nowMs() - begin) / 1000;
    std::printf("%ld loads in %.0f s: %ld links followed, %ld Backward, %ld Forward, %ld reloads, %ld handed over, "
                "%ld files (%ld saved, %ld refused)\n",
                server.loads, seconds, links, backward, forward, reloads, handOffs, saved + refused, saved, refused);
    return true;
  }

  void end() {
    // Makes a second call harmless. It also matters for kill, where process 0 would mean this
    // program's own group.
    if (browser <= 0) return;
    kill(browser, SIGTERM);
    // The browser may still ask for things while it shuts down, so it is served for up to ten
    // seconds before it is killed.
    if (!serveUntil([&] { return waitpid(browser, nullptr, WNOHANG) == browser; }, 10000)) {
      kill(browser, SIGKILL);
      waitpid(browser, nullptr, 0);
    }
    browser = 0;
  }
};

std::string madeFolder(const std::string& path) {
  mkdir(path.c_str(), 0700);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::atol(argv[1]) < 100) {
    std::fprintf(stderr, "usage: longrun LOADS PROGRAM [ARGS...]   (LOADS at least 100)\n");
    return 2;
  }
  // Rounds up to a multiple of 50: 120 becomes 169 / 50 * 50 = 150.
  const long total = (std::atol(argv[1]) + 49) / 50 * 50;
  Run run;
  // The browser runs in its download folder: the program is named from here.
  char* program = realpath(argv[2], nullptr);
  // realpath fails for a bare name that is not in this folder; the name then stays as given and
  // posix_spawnp looks it up on PATH.
  run.program = program ? program : argv[2];
  free(program);
  run.args.assign(argv + 3, argv + argc);
  // The first 500 loads fill the browser's stores; a shorter run takes its first half.
  run.server.baseline = total >= 1000 ? 500 : std::max(50L, total / 100 * 50);
  run.server.total = total;
  if (!run.server.start() || !run.screen.open()) return 2;
  char folder[] = "/tmp/korvid-longrun.XXXXXX";
  if (!mkdtemp(folder)) return 2;
  run.folder = folder;
  // These settings pass to each browser start, so the run keeps to its own folder, and a second
  // start with -A sees the same places as the first.
  setenv("KORVID_HOME", madeFolder(run.folder + "/home").c_str(), 1);
  setenv("XDG_CACHE_HOME", madeFolder(run.folder + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", madeFolder(run.folder + "/data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", madeFolder(run.folder + "/run").c_str(), 1);
  run.downloads = madeFolder(run.folder + "/downloads");
  const std::string profile = std::string(getenv("KORVID_HOME")) + "/" +
                              std::filesystem::path(run.program).filename().string() + ".INI";
  const bool ok = run.prepare(profile) && run.go(total);
  // Needed after a failure too, and before the folder is removed, as the browser runs inside it.
  run.end();
  std::error_code ignored;
  std::filesystem::remove_all(run.folder, ignored);
  if (!ok || run.samples.size() < 2) return 1;
  // Last sample minus first, so it can be negative; growth of 12 MB would give a ratio of 0.60.
  const double growth = run.samples.back().second - run.samples.front().second;
  std::printf("growth from %ld to %ld loads %.1f MB (goal %.0f MB, ratio %.2f)\n", run.samples.front().first,
              run.samples.back().first, growth, kGoalMB, growth / kGoalMB);
  return 0;
}
