// Test entry: starts the window layer on the main thread before any test runs.
#include <gtest/gtest.h>
#include "platform/queue.h"
#include "platform/window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// What the system's libraries make in their constructors is theirs for the process's life;
// GLib's first table of quark names is among it, and GLib leaves it unfreed on purpose once
// a process has more than 2048 quarks (a test program with a few web views and the print
// dialog has). The leak checker is off from before those constructors (the program's
// preinit entries run first) until the program's own constructors, which run after them.
namespace {
void leakCheckOffForLibraries() { __lsan_disable(); }
__attribute__((constructor(101))) void leakCheckOnForTheProgram() { __lsan_enable(); }
}  // namespace
__attribute__((section(".preinit_array"), used)) void (*const kLeakCheckOff)() = leakCheckOffForLibraries;
#endif

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!pm::initialize()) {
    fprintf(stderr, "no display: run the tests under Xvfb (make test)\n");
    return 1;
  }
  pm::createMsgQueue();
  return RUN_ALL_TESTS();
}
