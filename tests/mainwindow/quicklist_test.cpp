// The QuickList in the browser window: loaded at start and saved at exit, its links opened
// from the docked pane with their visits counted, the commands of the menu bar, and the
// floating window's commands, status line and uncounted visits.
#include <gtk/gtk.h>

#include <filesystem>
#include <string>

#include "controls/xucontainer.h"
#include "controls/xudate.h"
#include "controls/xumenu.h"
#include "controls/xustatusbar.h"
#include "dialogs/dialog.h"
#include "mainwindow/browser.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "quicklist/quicklist.h"
#include "quicklist/quicklistfile.h"
#include "state/browserstate.h"
#include "support/boxes.h"

namespace mwtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPage = "<html><head><title>Bookmarked</title></head><body>page</body></html>";

// Gives one item as eight CRLF-terminated lines: depth, kind, title, link, two fixed dates, visits
// and a closing 0. The docked test relies on the order: after a visit the first date stays
// 20240101 while the second becomes the day of the visit.
std::string record(int depth, int kind, const std::string& title, const std::string& link, int visits) {
  return std::to_string(depth) + "\r\n" + std::to_string(kind) + "\r\n" + title + "\r\n" + link +
         "\r\n20240101\r\n20240202\r\n" + std::to_string(visits) + "\r\n0\r\n";
}

// Searches depth first, an item before its children and those before its next sibling, so the
// first of several equal titles wins. A null start means the top of the tree.
QuickListItem* findTitle(const std::string& title, QuickListItem* from = nullptr) {
  for (QuickListItem* i = from ? from : QuickListFirstTopLevel(); i; i = QuickListNextSibling(i)) {
    if (title == i->title) return i;
    // Recurse only with a real child: a null one would start again from the top level and never
    // end.
    if (QuickListItem* hit = QuickListFirstChild(i) ? findTitle(title, QuickListFirstChild(i)) : nullptr) return hit;
  }
  return nullptr;
}

// Posts the notification and returns before it is handled, so callers wait for the page before
// they check visits. The window given decides whether the docked or the floating list's handling
// is tested.
void opened(pm::HWND window, QuickListItem* item) {
  pm::postMsg(window, XUM_CONTAINERNOTIFY, pm::mpFrom2Short(QUICKLIST_ID, pm::CN_ENTER),
              reinterpret_cast<pm::MPARAM>(QuickListRecordOfItem(item)));
}

// The item dialog answered with a title, what it showed kept.
class ItemDialogAnswer {
 public:
  // The timer holds a bare pointer to this object, so the object must exist before the command
  // that opens the dialog and outlive the answer. The destructor removes the timer.
  explicit ItemDialogAnswer(std::string title) : title_(std::move(title)), source_(g_timeout_add(30, tick, this)) {}
  ~ItemDialogAnswer() { g_source_remove(source_); }
  std::string comment;
  bool answered = false;

 private:
  static gboolean tick(gpointer data) {
    auto* self = static_cast<ItemDialogAnswer*>(data);
    // Once answered, the timer idles instead of ending, so the source id stays valid for the
    // destructor and a second dialog is left alone.
    if (self->answered) return G_SOURCE_CONTINUE;
    pm::HWND henum = pm::beginEnumWindows(pm::HWND_DESKTOP);
    while (pm::HWND w = pm::getNextWindow(henum)) {
      if (!pm::isWindowVisible(w) || pm::queryWindowText(w) != "Korvid - Enter QuickList item") continue;
      self->comment = pm::queryDlgItemText(w, QLI_LINK);
      pm::setDlgItemText(w, QLI_TITLE, self->title_.c_str());
      self->answered = true;
      // Posted, not sent, so OK is handled after this tick has finished its enumeration.
      pm::postMsg(w, pm::WM_COMMAND, pm::DID_OK);
    }
    pm::endEnumWindows(henum);
    return G_SOURCE_CONTINUE;
  }
  std::string title_;
  guint source_;
};

class QuickListInWindow : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // Each test starts without a list or backup; one that needs a list writes it before start().
    // Removing a missing file is no error.
    for (const char* name : {"QUIKLIST.DAT", "QUIKLIST.BAK"}) fs::remove(dataHome() + "/" + name);
    server->set("/bookmarked", {.body = kPage});
  }
  std::string datFile() { return dataHome() + "/QUIKLIST.DAT"; }
  std::string fileWithALink() {
    // A parent precedes its children, and depth alone gives the nesting: root 0, Folder 1,
    // Bookmarked 2. The link starts with 2 visits, the number the tests count from.
    return "104\r\n" + record(0, 0, "Korvid QuickList", "-----------", 0) +
           record(1, 0, "Folder", "--------------", 0) +
           record(2, 1, "Bookmarked", server->url("/bookmarked"), 2);
  }
};

TEST_F(QuickListInWindow, TheTreeIsLoadedAtStartAndSavedAtExitWithTheDockedVisitsCounted) {
  writeFile(datFile(), fileWithALink());
  ASSERT_TRUE(start());
  EXPECT_EQ(QuickListCopyBuffer.kind, QUICKLIST_EMPTY);
  QuickListItem* link = findTitle("Bookmarked");
  ASSERT_NE(link, nullptr);
  opened(browserState.clientWindow, link);
  ASSERT_TRUE(waitForPage(server->url("/bookmarked")));
  EXPECT_EQ(link->visits, 3);
  EXPECT_STREQ(link->latestVisit, XuDateString(2));
  stop();
  // The backup equals the loaded file byte for byte, so it still has 2 visits where the new file
  // has 3.
  EXPECT_EQ(readFile(dataHome() + "/QUIKLIST.BAK"), fileWithALink());
  const std::string saved = readFile(datFile());
  EXPECT_NE(saved.find("Bookmarked\r\n" + server->url("/bookmarked") + "\r\n20240101\r\n" +
                       XuDateString(2) + "\r\n3\r\n"),
            std::string::npos)
      << saved;
}

TEST_F(QuickListInWindow, WithoutAFileTheDefaultRootIsWrittenAtExit) {
  ASSERT_TRUE(start());
  ASSERT_NE(QuickListFirstTopLevel(), nullptr);
  EXPECT_STREQ(QuickListFirstTopLevel()->title, "Korvid QuickList");
  stop();
  // Searching backwards from position 0 makes this a test of how the file begins; the dates that
  // follow are not compared.
  EXPECT_EQ(readFile(datFile()).rfind("104\r\n0\r\n0\r\nKorvid QuickList\r\n-----------\r\n", 0), 0u);
}

TEST_F(QuickListInWindow, TheMenuBarsCommandsWorkOnTheTreeAndPasteFollowsTheBuffer) {
  writeFile(datFile(), fileWithALink());
  ASSERT_TRUE(start());
  pm::HWND menu = XuFrameMenu(browserState.clientWindow);
  pm::HWND submenu = pm::menuItemSubmenu(menu, 5000);
  // Sent by hand before each check, as opening the menu would, so that the paste item's state is
  // current.
  pm::sendMsg(browserState.clientWindow, pm::WM_INITMENU, 5000, submenu);
  EXPECT_FALSE(menuEnabled(8017)) << "nothing copied yet";
  EXPECT_TRUE(menuEnabled(8015));
  QuickListSelect(findTitle("Bookmarked"));
  command(8016, true);
  EXPECT_EQ(findTitle("Bookmarked"), nullptr);
  pm::sendMsg(browserState.clientWindow, pm::WM_INITMENU, 5000, submenu);
  EXPECT_TRUE(menuEnabled(8017));
  QuickListSelect(QuickListFirstTopLevel());
  command(8017, true);
  QuickListItem* pasted = findTitle("Bookmarked");
  ASSERT_NE(pasted, nullptr);
  // Paste goes under the selected item: the link was in Folder and is now directly below the root,
  // with its 2 visits kept.
  EXPECT_EQ(QuickListParent(pasted), QuickListFirstTopLevel());
  EXPECT_EQ(pasted->visits, 2);
  {
    ItemDialogAnswer answer("From the main window");
    command(8006, true);
    EXPECT_TRUE(answer.answered);
    // The prefilled text is a longer row of dashes here than in the floating window's test, so the
    // two expectations are not interchangeable.
    EXPECT_EQ(answer.comment, "--------------");
  }
  EXPECT_NE(findTitle("From the main window"), nullptr);
  // This command writes the file while the window is still open, without stop().
  command(5040, true);
  EXPECT_NE(readFile(datFile()).find("From the main window"), std::string::npos);
}

TEST_F(QuickListInWindow, TheFloatingWindowCarriesTheCommandsAndCountsNoVisits) {
  writeFile(datFile(), fileWithALink());
  ASSERT_TRUE(start());
  command(4092, true);
  if (browserState.quickListShown != 1) command(5020, true);
  ASSERT_EQ(browserState.quickListPosition, 2);
  ASSERT_EQ(browserState.quickList.owner, browserState.quickListClient);
  QuickListItem* link = findTitle("Bookmarked");
  QuickListSelect(link);
  // The status line is polled, as it may change only after the selection call has returned.
  ASSERT_TRUE(pumpUntil([] {
    return pm::queryWindowText(browserState.quickListStatusBar.field1).find("/bookmarked") != std::string::npos;
  }));
  opened(browserState.quickListClient, link);
  ASSERT_TRUE(waitForPage(server->url("/bookmarked")));
  EXPECT_EQ(link->visits, 2);
  QuickListSelect(QuickListFirstTopLevel());
  ItemDialogAnswer answer("From the floating window");
  // Sent straight to the floating window's client; the answer is checked right after, so the
  // dialog must have run within this call.
  pm::sendMsg(browserState.quickListClient, pm::WM_COMMAND, 8006, 0);
  EXPECT_EQ(answer.comment, "-----------");
  EXPECT_NE(findTitle("From the floating window"), nullptr);
}

}  // namespace
}  // namespace mwtest
