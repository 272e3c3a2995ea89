// The dialogs' and popups' tests: the browser started in this process from a command line, as
// the program starts it, with a data home and a profile of each test's own; a user's hands at
// the keyboard and the mouse (xdotool, on a thread of their own while the loop runs); the
// popup menu shown, read from its widgets; the local HTTP server.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/pmtypes.h"
#include "support/server.h"

namespace dlgtest {

const std::string& dataHome();
void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
bool exists(const std::string& path);

bool pumpUntil(const std::function<bool()>& done, int limitMs = 5000);
void pumpFor(int ms);

// Steps of a user as a shell script of xdotool calls, run on a thread of its own while the
// test runs the loop (a modal dialog runs its own loop inside the test's). Each step waits
// for what it acts on.
class User {
 public:
  // Waits until a visible window of exactly this title shows, and gives it the focus.
  User& at(const std::string& title);
  User& keys(const std::string& keys);           // xdotool key names, "ctrl+d Tab Return"
  User& type(const std::string& text);           // typed into the focused window
  User& click(int button);                       // at the pointer
  User& press(int button);                       // down only, and up
  User& release(int button);
  // The pointer to a point of a window of this process, in its own coordinates, or to a
  // point of the screen as X counts it (origin top left).
  User& pointerTo(pm::HWND hwnd, int32_t x, int32_t y);
  User& pointerToScreen(int x, int y);
  User& pause(int ms);
  // Checks from outside that a window of this title still shows, or that it goes within
  // a few seconds; the steps stop at a failed check.
  User& stillShown(const std::string& title);
  User& gone(const std::string& title);
  // Runs the steps so far and waits for them, the loop running; true when every step ran.
  // Past the limit the loops of the dialogs still open are ended, so that a test whose
  // dialog stays never hangs: the steps must close the dialogs they open.
  bool run(int limitMs = 30000);

 private:
  std::string script_;
};

// One item of the popup menu shown: its text without the mnemonic and key, and its state.
struct PopupItem {
  std::string text;
  bool enabled;
};
// The popup menu shown now, read from its widgets; empty when none shows.
std::vector<PopupItem> ShownPopup();
// The popup menus that exist, shown or not: one that closed and was freed is gone.
int PopupMenusAlive();
// Its window's rectangle on the screen (GDK coordinates), false when none shows.
bool ShownPopupRect(int* x, int* y, int* cx, int* cy);
bool ItemEnabled(const std::vector<PopupItem>& items, const std::string& text);
// The middle of the popup's item of that text on the screen (X coordinates); false when none.
bool PopupItemPoint(const std::string& text, int* x, int* y);

// Once a visible window of this title shows (a dialog of the browser, whose modal loop may
// run inside the test's), calls look with it, once, from the loop.
class DialogWatch {
 public:
  DialogWatch(std::string title, std::function<void(pm::HWND)> look);
  ~DialogWatch();
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;
  bool seen() const { return seen_; }

 private:
  static int tick(void* self);
  std::string title_;
  std::function<void(pm::HWND)> look_;
  unsigned source_ = 0;
  bool seen_ = false;
};
// The visible top-level window of this title, 0 when none shows.
pm::HWND ShownWindow(const std::string& title);

// Answers the next file dialog with file (OK), or cancels it when file is empty, through the
// dialog itself once it shows; it also notes the dialog's title, folder and proposed name.
// One answer per object.
class FileChoice {
 public:
  explicit FileChoice(std::string file);
  ~FileChoice();
  FileChoice(const FileChoice&) = delete;
  FileChoice& operator=(const FileChoice&) = delete;
  bool answered() const { return answered_; }
  std::string title, folder, name;

 private:
  static int tick(void* self);
  std::string file_;
  unsigned source_ = 0;
  bool answered_ = false;
  void* responded_ = nullptr;   // the dialog answered, until it goes
  int tries_ = 0;
};

class BrowserTest : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The test's profile with these options (integers and texts by key); the ones not named
  // keep the program's defaults. HomePage is a local page unless given.
  void writeProfile(const std::map<std::string, int32_t>& numbers,
                    const std::map<std::string, std::string>& texts = {});
  // Starts the browser in this process with the arguments after the program's name; -I with
  // the test's profile comes first. False when the start did not leave a window running.
  bool start(std::vector<std::string> args = {});
  void stop();
  // Waits until the page shown is url, as the engine names it, and nothing loads.
  bool waitForPage(const std::string& url, int limitMs = 10000);
  // Loads the address as the URL bar does and waits for it.
  bool show(const std::string& url);
  bool menuEnabled(uint16_t id) const;
  // A command posted as the menu gives it, with the pointer flag; the loop then runs it.
  void postCommand(uint16_t id) const;
  std::string statusText() const;
  // A point of the document area as the engine counts it (origin bottom left) for a point
  // counted from the page's top left.
  int32_t pageY(int32_t fromTop) const;
  std::string fileUrl(const std::string& name) const;
  std::string file(const std::string& name) const { return folder + "/" + name; }

  static inline testsupport::TestServer* server = nullptr;
  std::string folder;    // a fresh folder of the test
  std::string profile;   // its profile, in that folder
  bool running = false;
};

// A page with a title and a body; its top-left corner holds a link box of 200 x 80 pixels
// when href is given.
std::string Page(const std::string& title, const std::string& body = "", const std::string& href = "");
constexpr int32_t kLinkX = 100, kLinkFromTop = 40;

}  // namespace dlgtest
