// What the QuickList's tests share: a private data home, the one tree in a window of the
// test, the tree written out as text, files written and read whole, and a step run beside
// a modal loop.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "controls/xudate.h"
#include "controls/xuharness.h"
#include "quicklist/quicklist.h"
#include "quicklist/quicklistfile.h"
#include "state/browserstate.h"

namespace qltest {

// KORVID_HOME is set before anything asks for the data home, which is chosen once.
inline const std::string& dataHome() {
  static const std::string dir = [] {
    char templ[] = "/tmp/korvid-quicklist.XXXXXX";
    std::string made = mkdtemp(templ) ? templ : "/tmp";
    setenv("KORVID_HOME", made.c_str(), 1);
    return made + "/";
  }();
  return dir;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The lines, each ended with end.
inline std::string lines(std::initializer_list<std::string> l, const char* end = "\r\n") {
  std::string out;
  for (const std::string& line : l) out += line + end;
  return out;
}

// The tree as text: titles, a folder's items in brackets, "|" between top-level items:
// "Korvid QuickList[a,F[b]]".
inline std::string subtreeText(QuickListItem* first) {
  std::string out;
  for (QuickListItem* i = first; i; i = QuickListNextSibling(i)) {
    if (i != first) out += ",";
    out += i->title;
    if (i->kind == QUICKLIST_FOLDER) out += "[" + subtreeText(QuickListFirstChild(i)) + "]";
  }
  return out;
}

inline std::string treeText() {
  std::string out;
  for (QuickListItem* i = QuickListFirstTopLevel(); i; i = QuickListNextSibling(i)) {
    if (!out.empty()) out += "|";
    out += i->title;
    if (i->kind == QUICKLIST_FOLDER) out += "[" + subtreeText(QuickListFirstChild(i)) + "]";
  }
  return out;
}

// The item of that title, depth first; nullptr when there is none.
inline QuickListItem* find(const std::string& title, QuickListItem* from = nullptr) {
  for (QuickListItem* i = from ? from : QuickListFirstTopLevel(); i; i = QuickListNextSibling(i)) {
    if (title == i->title) return i;
    if (QuickListItem* below = QuickListFirstChild(i))
      if (QuickListItem* hit = find(title, below)) return hit;
  }
  return nullptr;
}

inline std::string today() { return XuDateString(2); }

// A text the test puts into a field of an item or of the state, cut to the field.
template <size_t N>
void setField(char (&field)[N], const char* text) {
  snprintf(field, N, "%s", text);
}

// The loaded tree's file: removed with its companions before each test.
inline std::string datPath() { return dataHome() + "QUIKLIST.DAT"; }

class QuickListTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dataHome();
    static xutest::Owner* owner = nullptr;
    if (owner) return;
    // The file chooser keeps its state in the desktop settings; a test run leaves none.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
    owner = new xutest::Owner(300, 400);
    browserState.clientWindow = owner->hwnd;
    QuickListCreate(owner->hwnd);
    pm::setWindowPos(browserState.quickListWindow, pm::HWND_TOP, 0, 0, 300, 400,
                     pm::SWP_MOVE | pm::SWP_SIZE | pm::SWP_SHOW);
  }
  void SetUp() override {
    QuickListRemoveAll();
    QuickListCopyBuffer.kind = QUICKLIST_EMPTY;
    for (const auto& e : std::filesystem::directory_iterator(dataHome()))
      std::filesystem::remove_all(e.path());
  }
  // A default root, selected, as a fresh start without a file gives.
  QuickListItem* freshRoot() {
    QuickListItem* root = QuickListInsertDefaultRoot();
    QuickListSelect(root);
    return root;
  }
};

// Local time is UTC while it lives, so that dates of epoch seconds are the same anywhere.
class UtcZone {
 public:
  UtcZone() {
    const char* tz = getenv("TZ");
    had_ = tz != nullptr;
    old_ = tz ? tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  UtcZone(const UtcZone&) = delete;
  UtcZone& operator=(const UtcZone&) = delete;

 private:
  bool had_;
  std::string old_;
};

// Runs run() while step() is called every 10 ms until it returns true (a dialog answered);
// fails the test when step never succeeds within two seconds.
template <typename Run>
auto whileRunning(std::function<bool()> step, Run run) {
  struct Job {
    std::function<bool()> step;
    bool done = false;
    int ticksLeft = 300;
  } job{std::move(step)};
  guint source = g_timeout_add(10, [](gpointer p) -> gboolean {
    auto* job = static_cast<Job*>(p);
    if (!job->done) job->done = job->step();
    if (--job->ticksLeft == 0 && !job->done) ADD_FAILURE() << "the awaited dialog never came";
    return G_SOURCE_CONTINUE;
  }, &job);
  auto result = run();
  g_source_remove(source);
  return result;
}

// The shown dialog window of the layer with that title, 0 when none.
inline pm::HWND shownDialog(const char* title) {
  pm::HWND found = 0;
  pm::HWND henum = pm::beginEnumWindows(pm::HWND_DESKTOP);
  while (pm::HWND w = pm::getNextWindow(henum))
    if (pm::isWindowVisible(w) && pm::queryWindowText(w) == title) found = w;
  pm::endEnumWindows(henum);
  return found;
}

}  // namespace qltest
