// The main window's tests: the browser started in this process from a command line, as the
// program starts it, with a data home and a profile of each test's own; the real program
// started beside it; and the local HTTP server.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/pmtypes.h"
#include "support/server.h"

namespace mwtest {

// The data home of this test program (KORVID_HOME), made before anything asks for it.
const std::string& dataHome();

void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);

// Runs the layer's loop until done() or the limit; true if done.
bool pumpUntil(const std::function<bool()>& done, int limitMs = 5000);
void pumpFor(int ms);

// The korvid program started as a process of its own with arguments and, unless withDisplay
// is false, the display of the tests. It is ended when the object goes.
class Program {
 public:
  // It runs in directory when one is given.
  explicit Program(std::vector<std::string> args, bool withDisplay = true, const std::string& directory = "");
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Its exit status once it has ended within the limit (the loop runs meanwhile), else -1.
  int exitStatus(int limitMs);
  // Its exit status when it has ended by now, else -1; the loop does not run.
  int ended();
  int pid() const { return pid_; }
  // The title of its visible main frame once one shows within the limit, else "".
  std::string frameTitle(int limitMs) const;

 private:
  int pid_ = 0;
};

class BrowserTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Starts the browser in this process with the arguments after the program's name; -I with
  // the test's profile comes first. False when the start did not leave a window running.
  bool start(std::vector<std::string> args = {});
  // Ends the browser started, as the end of its message loop would.
  void stop();
  // Writes the test's profile from a first start (the program's defaults) with the options
  // changed that the caller sets on the settings.
  void writeProfile(const std::function<void()>& change);
  // Waits until the page shown is url, as the engine names it, nothing loads, and the load's
  // cycle has ended.
  bool waitForPage(const std::string& url, int limitMs = 10000);
  // A command as the accelerators give it (no pointer flag) or as the mouse does.
  void command(uint16_t id, bool pointer = false);
  bool menuEnabled(uint16_t id) const;
  bool menuChecked(uint16_t id) const;
  std::string title() const;
  pm::SWP position(pm::HWND hwnd) const;
  std::string fileUrl(const std::string& name) const { return "file://" + folder + "/" + name; }

  static inline testsupport::TestServer* server = nullptr;
  std::string folder;    // a fresh folder of the test
  std::string profile;   // its profile, in that folder
  bool running = false;
};

}  // namespace mwtest
