// Answers a box that the test is about to show: a thread waits for a top-level window of
// that title to appear on the display and types a key into it, as a user would.
#pragma once
#include <cstdlib>
#include <string>
#include <thread>

namespace xutest {

class Answer {
 public:
  // key as xdotool names it ("Return", "Escape"); the wait ends after limitSeconds.
  Answer(const std::string& title, const std::string& key, int limitSeconds = 5)
      : thread_([this, title, key, limitSeconds] {
          std::string cmd = "timeout " + std::to_string(limitSeconds) +
                            " xdotool search --sync --onlyvisible --name '^" + title +
                            "$' windowfocus --sync key --clearmodifiers " + key +
                            " >/dev/null 2>&1";
          found_ = std::system(cmd.c_str()) == 0;
        }) {}
  ~Answer() { wait(); }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  // True when the window appeared and got the key.
  bool wait() {
    if (thread_.joinable()) thread_.join();
    return found_;
  }

 private:
  bool found_ = false;
  std::thread thread_;
};

}  // namespace xutest
