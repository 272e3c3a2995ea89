// A private CUPS server for the printing tests, started once for a test suite by
// start-test-cups.sh in a folder of its own; its queues keep every job as a file in out/.
#pragma once
#include <glib.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct TestCups {
  std::string folder;     // the server's folder; jobs arrive in folder + "/out"
  bool running = false;

  // Starts the server and points the process (CUPS_SERVER) at its socket.
  void start() {
    char tmpl[] = "/tmp/korvid-cups-XXXXXX";
    folder = g_mkdtemp(tmpl);
    const std::string cmd = script("start-test-cups.sh") + " " + folder + " >/dev/null 2>" + folder + ".log";
    running = system(cmd.c_str()) == 0;
    if (running) setenv("CUPS_SERVER", socket().c_str(), 1);
  }
  void stop() {
    const std::string cmd = script("stop-test-cups.sh") + " " + folder + " --rm; rm -f " + folder + ".log";
    if (system(cmd.c_str()) != 0) fprintf(stderr, "the private CUPS server did not stop\n");
  }
  std::string socket() const { return folder + "/cups.sock"; }
  std::string log() const { return folder + ".log"; }

 private:
  static std::string script(const char* name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/" + name;
  }
};

}  // namespace testsupport
