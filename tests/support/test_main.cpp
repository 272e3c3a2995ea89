// Test entry: starts the window layer on the main thread before any test runs.
#include <gtest/gtest.h>
#include "platform/queue.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!pm::initialize()) {
    fprintf(stderr, "no display: run the tests under Xvfb (make test)\n");
    return 1;
  }
  pm::createMsgQueue();
  return RUN_ALL_TESTS();
}
