// Answers a box that the test is about to show: a thread waits for a top-level window of
// that title to appear on the display and types a key into it, as a user would.
#pragma once
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "controls/xuharness.h"

namespace xutest {

class Answer {
 public:
  // key as xdotool names it ("Return", "Escape"); the wait ends after limitSeconds.
  // A key typed while the box is still being mapped can be lost on a loaded machine, so
  // the key is typed again until the box goes away. Should every try fail, Escape is sent
  // straight to the box so that a lost key fails the test instead of leaving it waiting.
  Answer(const std::string& title, const std::string& key, int limitSeconds = 20)
      : thread_([this, title, key, limitSeconds] {
          const std::string find = "xdotool search --onlyvisible --name '^" + title + "$'";
          const std::string appear = "xdotool search --sync --onlyvisible --name '^" + title + "$'";
          const std::string script =
              "id=$(timeout " + std::to_string(limitSeconds) + " " + appear + " | head -n 1); [ -n \"$id\" ] || exit 2; "
              "for try in 1 2 3 4 5 6 7 8; do "
              "timeout 5 xdotool windowfocus --sync $id key --clearmodifiers " + key + "; "
              "for wait in 1 2 3 4 5; do sleep 0.1; " + find +
              " | grep -qx $id || exit 0; done; done; "
              "xdotool key --window $id Escape; exit 1";
          const std::string cmd = "sh -c '" + quoted(script) + "' >/dev/null 2>&1";
          found_ = std::system(cmd.c_str()) == 0;
          done_ = true;
        }) {}
  ~Answer() { wait(); }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  // True when the window appeared and the key closed it. The loop runs meanwhile, so that
  // the hidden box reaches the display.
  bool wait() {
    xutest::pumpUntil([this] { return done_.load(); }, 60000);
    if (thread_.joinable()) thread_.join();
    return found_;
  }

 private:
  // The script as one single-quoted shell word.
  static std::string quoted(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out;
  }
  bool found_ = false;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace xutest
