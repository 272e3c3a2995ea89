// The dialogs' and popups' tests: the browser of the main window's tests; a user's hands at the
// keyboard and the mouse (xdotool, on a thread of their own while the loop runs); the popup
// menu shown, read from its widgets; the file dialogs answered in their widgets.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "mainwindow/browser.h"
#include "platform/pmtypes.h"

namespace dlgtest {

using mwtest::dataHome;
using mwtest::pumpFor;
using mwtest::pumpUntil;
using mwtest::readFile;
using mwtest::writeFile;
bool exists(const std::string& path);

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
  // point of the screen as GDK counts it (origin top left, in the desktop's pixels).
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
// The middle of the popup's item of that text on the screen (GDK's coordinates, origin top
// left); false when none.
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
// The file of the help panel the help window shows ("1010.html"), "" while it is hidden.
std::string ShownHelpPanel();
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

// The browser of the main window's tests, with a profile of the test's own written first:
// the program's defaults, the home page a local one, no tag check (its worker, waiting for a
// save, could outlive a run and ask the next run's view for one), and the test's changes.
class BrowserTest : public mwtest::BrowserTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  // Writes the profile with change made to the settings; start then takes it.
  void configure(const std::function<void()>& change = [] {});
  // As the main window's tests start the browser, with the profile above when the test has
  // written none.
  bool start(std::vector<std::string> args = {});
  // Loads the address as the URL bar does and waits for it.
  bool show(const std::string& url);
  // A command posted as the menu gives it, with the pointer flag; the loop then runs it.
  void postCommand(uint16_t id) const;
  std::string statusText() const;
  // A point of the document area as the engine counts it (origin bottom left) for a point
  // counted from the page's top left.
  int32_t pageY(int32_t fromTop) const;
  std::string file(const std::string& name) const { return folder + "/" + name; }
};

// Copies text into a fixed field of the settings, cut to it.
template <size_t N>
void Set(char (&field)[N], const std::string& text) {
  snprintf(field, N, "%s", text.c_str());
}

// A page with a title and a body; its top-left corner holds a link box of 200 x 80 pixels
// when href is given.
std::string Page(const std::string& title, const std::string& body = "", const std::string& href = "");
constexpr int32_t kLinkX = 100, kLinkFromTop = 40;

}  // namespace dlgtest
