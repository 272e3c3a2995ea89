// What the QuickList readers' fuzz targets share: the real tree in a window on an X display
// of its own, a data home in memory, each input as a file there, and the checks that every
// item the reader stored is whole.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/queue.h"
#include "platform/window.h"
#include "quicklist/quicklist.h"
#include "state/browserstate.h"

extern char** environ;

namespace qlfuzz {

inline pid_t xvfb = 0;

// An Xvfb of the process's own, so that no window reaches a user's screen.
inline void startDisplay() {
  int fds[2];
  if (pipe(fds) != 0) abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string fd = std::to_string(fds[1]);
  // -terminate: the server ends with its last client, also when a crash ends the target.
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                        "-nolisten", "tcp", "-terminate", nullptr};
  if (posix_spawnp(&xvfb, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) abort();
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) abort();
  setenv("DISPLAY", (":" + number).c_str(), 1);
  unsetenv("XAUTHORITY");
  atexit([] {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  });
}

inline std::string home;

// Empties the data home, where a reader may have set a file aside.
inline void clearHome() {
  std::string command = "rm -rf '" + home + "'* 2>/dev/null";
  if (system(command.c_str()) != 0) return;
}

// The data home, the window layer and the tree, once. A WM_QUIT waits in the queue, so
// that every message box a reader shows ends at once, as if closed.
inline void setUp() {
  if (!home.empty()) return;
  const char* tmp = getenv("TMPDIR");
  std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
  std::string templ = folder + "/korvid-quicklist-fuzz.XXXXXX";
  if (!mkdtemp(templ.data())) abort();
  home = templ + "/";
  setenv("KORVID_HOME", home.c_str(), 1);
  atexit([] {
    clearHome();
    rmdir(home.c_str());
  });
  startDisplay();
  // No accessibility bus and no desktop settings daemon: the process talks to nothing else.
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GTK_A11Y", "none", 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  if (!pm::initialize() || !pm::createMsgQueue()) abort();
  pm::registerClass("QuickListFuzzOwner", pm::defWindowProc, 0, 4);
  pm::HWND owner = pm::createWindow(pm::HWND_DESKTOP, "QuickListFuzzOwner", "", pm::WS_VISIBLE, 0,
                                    0, 300, 300, 0, pm::HWND_TOP, 0);
  browserState.clientWindow = owner;
  QuickListCreate(owner);
  pm::postQueueMsg(pm::WM_QUIT);
}

// The input as the file name in the data home.
inline std::string writeInput(const char* name, const uint8_t* data, size_t size) {
  std::string path = home + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || write(fd, data, size) != ssize_t(size)) abort();
  close(fd);
  return path;
}

inline bool wholeField(const char* field, size_t size) { return strnlen(field, size) < size; }

// Aborts on an item whose fields overrun or whose kind is none; returns the number of items.
inline int checkTree(QuickListItem* first) {
  int n = 0;
  for (QuickListItem* i = first; i; i = QuickListNextSibling(i)) {
    if (i->kind != QUICKLIST_FOLDER && i->kind != QUICKLIST_LINK) abort();
    if (!wholeField(i->title, sizeof i->title) || !wholeField(i->link, sizeof i->link) ||
        !wholeField(i->firstVisit, sizeof i->firstVisit) ||
        !wholeField(i->latestVisit, sizeof i->latestVisit))
      abort();
    n += 1 + checkTree(QuickListFirstChild(i));
  }
  if (n > QUICKLIST_PLACES) abort();
  return n;
}

// A tree of one root selected, as a fresh start without a file gives.
inline void freshTree() {
  QuickListRemoveAll();
  QuickListSelect(QuickListInsertDefaultRoot());
}

}  // namespace qlfuzz
