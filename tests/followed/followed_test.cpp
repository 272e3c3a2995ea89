// The followed-links store from its callers' side: pages recorded as navigation records
// them, the URL bar's list, the history when the oldest page goes, the file written and read
// back in a private data home, expiry, and files of another version, damaged, huge, binary
// or unreadable.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "followed/followed.h"
#include "platform/ctl_combo.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "support/pump.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Boxes;

// Drives the store through the shared browserState: visit() puts a title and an address into its
// fields, FollowedLinksAdd records them, and the tests read the outcome from the store, the
// history stack, the URL combo box and the file. Store and history are global, so each test starts
// by emptying them and making a new frame and combo box. dataHome() sets KORVID_HOME once, on its
// first call, and the suite makes that call before it touches the store.
const std::string& dataHome() {
  static const std::string dir = [] {
    char templ[] = "/tmp/korvid-followed.XXXXXX";
    std::string made = mkdtemp(templ) ? templ : "/tmp";
    setenv("KORVID_HOME", made.c_str(), 1);
    return made;
  }();
  return dir;
}

std::string readFile(const std::string& path) {
  // Binary mode keeps every byte, so tests can compare the "\r\n" line ends; a file that cannot be
  // opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next call loads it.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string page(int i) { return "http://example.org/page" + std::to_string(i) + ".html"; }

class Followed : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dataHome();
    pm::registerClass("FollowedTestClient", pm::defWindowProc, 0, 0);
  }
  static void TearDownTestSuite() { fs::remove_all(dataHome()); }
  void SetUp() override {
    file = dataHome() + "/VISITLST.DAT";
    // remove_all rather than remove, since a test may put a directory in the file's place.
    fs::remove_all(file);
    uint32_t flags = pm::FCF_TITLEBAR;
    frame = pm::createStdWindow(pm::HWND_DESKTOP, pm::WS_VISIBLE, &flags, "FollowedTestClient", "", 0, 0, 0,
                                &browserState.clientWindow);
    browserState.urlCombo = pm::createWindow(browserState.clientWindow, pm::WC_COMBOBOX, "", pm::WS_VISIBLE | pm::CBS_DROPDOWN,
                                             0, 0, 300, 100, browserState.clientWindow, pm::HWND_TOP, 1106);
    // The windows come first, because the store fills the combo box that browserState names.
    FollowedLinksReset();
    browserState.historyPosition = browserState.historyTop = -1;
    browserState.currentUrl[0] = browserState.documentTitle[0] = 0;
  }
  void TearDown() override {
    pm::destroyWindow(frame);
    browserState.clientWindow = browserState.urlCombo = 0;
    fs::remove_all(file);
  }
  // FollowedLinksAdd takes only the push flag; title and address reach it through browserState,
  // already cut to the size of those fields.
  static void visit(const std::string& title, const std::string& url, int32_t push = 1) {
    CopyToField(browserState.documentTitle, title.c_str());
    CopyToField(browserState.currentUrl, url.c_str());
    FollowedLinksAdd(push);
  }
  static std::vector<std::string> urlList() {
    std::vector<std::string> items;
    const int32_t n = int32_t(pm::sendMsg(browserState.urlCombo, pm::LM_QUERYITEMCOUNT, 0, 0));
    for (int32_t i = 0; i < n; ++i) {
      // Room for the longest address the page's field holds, 259 characters and the zero.
      char text[300] = "";
      pm::sendMsg(browserState.urlCombo, pm::LM_QUERYITEMTEXT, pm::mpFrom2Short(i, sizeof text),
                  reinterpret_cast<pm::MPARAM>(text));
      items.push_back(text);
    }
    return items;
  }
  static std::vector<std::pair<std::string, std::string>> entries() {
    std::vector<std::pair<std::string, std::string>> out;
    // FollowedLinksNewest is -1 for an empty store, so the loop then runs not once. Index 0 is the
    // oldest entry.
    for (int32_t i = 0; i <= FollowedLinksNewest(); ++i) out.emplace_back(FollowedLinkAt(i)->title, FollowedLinkAt(i)->url);
    return out;
  }
  static std::vector<int32_t> history() {
    // An empty history has historyTop -1, which makes the range empty.
    return std::vector<int32_t>(browserState.historyStack, browserState.historyStack + browserState.historyTop + 1);
  }
  std::string file;
  pm::HWND frame = 0;
};

TEST_F(Followed, APageIsRecordedOnceWhateverTheLetterCase) {
  visit("A", "http://a.org/");
  visit("A", "http://a.org/");
  EXPECT_EQ(FollowedLinksNewest(), 0);
  visit("B", "http://b.org/");
  visit("A again", "HTTP://A.ORG/");
  EXPECT_EQ(FollowedLinksNewest(), 1);
  EXPECT_EQ(browserState.currentVisit, 0);
  // The second visit to A in a row pushes nothing, while coming back to it after B does: 0, 1, 0
  // and not 0, 0, 1, 0.
  EXPECT_EQ(history(), (std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(FollowedLinksFind("http://B.org/"), 1);
  EXPECT_EQ(FollowedLinksFind("http://c.org/"), -1);
  EXPECT_EQ(FollowedLinksFind(""), -1);
  EXPECT_EQ(FollowedLinkAt(2), nullptr);
  EXPECT_EQ(FollowedLinkAt(-1), nullptr);
  // Newest first by first recording: the return to A neither moves it to the front nor changes the
  // spelling of its address.
  EXPECT_EQ(urlList(), (std::vector<std::string>{"http://b.org/", "http://a.org/"}));
  // A push flag of 0 records without touching the history; no URL records nothing.
  visit("C", "http://c.org/", 0);
  EXPECT_EQ(history().size(), 3u);
  visit("Nothing", "");
  EXPECT_EQ(FollowedLinksNewest(), 2);
}

TEST_F(Followed, The501stPageDropsTheOldestAndTheHistoryAndListFollow) {
  for (int i = 0; i < FOLLOWED_LINKS; ++i) visit("Page " + std::to_string(i), page(i));
  // Marks page 10 with a scroll position, to show below that an entry's position moves with it
  // when the places shift.
  FollowedLinkAt(10)->position[0] = 7;
  FollowedLinkAt(10)->position[1] = 8;
  visit("Page 500", page(500));
  EXPECT_EQ(FollowedLinksNewest(), FOLLOWED_LINKS - 1);
  // Page 0 is gone and every other page has moved down one place, so page 10 is now at index 9
  // with its 7 and 8, and the new page takes index 499 with a position of 0.
  EXPECT_EQ(FollowedLinkAt(0)->url, page(1));
  EXPECT_EQ(FollowedLinkAt(499)->url, page(500));
  EXPECT_EQ(FollowedLinkAt(499)->position[0], 0);
  EXPECT_EQ(FollowedLinkAt(9)->position[0], 7);
  EXPECT_EQ(FollowedLinkAt(9)->position[1], 8);
  EXPECT_EQ(FollowedLinksFind(page(0).c_str()), -1);
  EXPECT_EQ(browserState.currentVisit, 499);
  // Backward leads to the page before, whose entry has moved down a place.
  ASSERT_GE(browserState.historyPosition, 1);
  EXPECT_EQ(FollowedLinkAt(browserState.historyStack[browserState.historyPosition - 1])->url, page(499));
  // The history holds indexes, so they must shift with the entries; the step that meant page 0 is
  // dropped and the stack now begins with page 1.
  EXPECT_EQ(FollowedLinkAt(browserState.historyStack[0])->url, page(1));
  const std::vector<std::string> list = urlList();
  ASSERT_EQ(list.size(), size_t(FOLLOWED_LINKS));
  EXPECT_EQ(list.front(), page(500));
  EXPECT_EQ(list.back(), page(1));
}

TEST_F(Followed, SavingAndLoadingGiveBackTheSameEntriesInOrder) {
  // Two lengths at the edge: a title of exactly 127 characters, which must survive whole, and an
  // address of 19 + 280 = 299, which the page's field cuts to 259 and the file to 127.
  const std::string title127(127, 't'), longAddress = "http://example.org/" + std::string(280, 'u');
  visit("First", "http://first.org/");
  visit(title127, "http://second.org/");
  visit(std::string(200, 'x'), longAddress);
  // In memory the whole address stays, as far as the page's field holds it.
  EXPECT_EQ(std::string(FollowedLinkAt(2)->url), std::string(browserState.currentUrl));
  EXPECT_EQ(strlen(FollowedLinkAt(2)->url), 259u);
  ASSERT_TRUE(FollowedLinksSave());
  EXPECT_EQ(readFile(file), "104\r\nFirst\r\nhttp://first.org/\r\n" + title127 + "\r\nhttp://second.org/\r\n" +
                                std::string(127, 'x') + "\r\n" + longAddress.substr(0, 127) + "\r\n");
  // The list's file is alone in the folder, so saving leaves no temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dataHome()), fs::directory_iterator()), 1);

  // Store, history and combo box are emptied by hand, so that what is found afterwards can only
  // come from the file.
  FollowedLinksReset();
  browserState.historyPosition = browserState.historyTop = -1;
  pm::sendMsg(browserState.urlCombo, pm::LM_DELETEALL, 0, 0);
  FollowedLinksLoad();
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(entries(), (Entries{{"First", "http://first.org/"},
                                {title127, "http://second.org/"},
                                {std::string(127, 'x'), longAddress.substr(0, 127)}}));
  EXPECT_EQ(urlList(), (std::vector<std::string>{longAddress.substr(0, 127), "http://second.org/", "http://first.org/"}));
  // Loading is not visiting: no page counts as shown, and nothing is pushed on the history.
  EXPECT_STREQ(browserState.currentUrl, "");
  EXPECT_STREQ(browserState.documentTitle, "");
  EXPECT_EQ(browserState.currentVisit, -1);
  EXPECT_EQ(browserState.historyTop, -1);
}

TEST_F(Followed, ExpiringLeavesTheVersionLineAndThePageShown) {
  visit("A", "http://a.org/");
  visit("B", "http://b.org/");
  visit("C", "http://c.org/");
  {
    // Boxes answers the question with the number it is given: 7 is no and leaves the store alone,
    // 6 is yes. Each lives in its own block, so that its list of boxes seen starts empty.
    Boxes no(7);
    FollowedLinksExpire(browserState.clientWindow);
    EXPECT_EQ(no.seen, (std::vector<Boxes::Box>{{"Korvid - Expire followed links", "Are you sure?"}}));
  }
  EXPECT_EQ(FollowedLinksNewest(), 2);
  {
    Boxes yes(6);
    FollowedLinksExpire(browserState.clientWindow);
    EXPECT_EQ(yes.seen.size(), 1u);
  }
  // The file drops even the page shown, while the store keeps it: C moves from index 2 to 0 and
  // goes back into the file with the next save.
  EXPECT_EQ(readFile(file), "104\r\n");
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(entries(), (Entries{{"C", "http://c.org/"}}));
  EXPECT_EQ(urlList(), (std::vector<std::string>{"http://c.org/"}));
  // The history starts again with the page shown.
  EXPECT_EQ(history(), (std::vector<int32_t>{0}));
  EXPECT_EQ(browserState.historyPosition, 0);
  ASSERT_TRUE(FollowedLinksSave());
  EXPECT_EQ(readFile(file), "104\r\nC\r\nhttp://c.org/\r\n");
}

TEST_F(Followed, AFileOfAnotherVersionIsNamedAndGoes) {
  for (const std::string& text : {std::string("103\r\nT\r\nhttp://t.org/\r\n"),
                                  std::string("\x7f" "ELF\x02\x01\x01\0\0\0binary", 14), std::string("<html>\n")}) {
    writeFile(file, text);
    Boxes boxes;
    FollowedLinksLoad();
    EXPECT_EQ(boxes.seen, (std::vector<Boxes::Box>{
                              {"Korvid - Information", "Could not load followed links.\nFile is wrong version!"}}));
    // The refused file is deleted, so a later start does not bring the same message again.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(FollowedLinksNewest(), -1);
  }
}

TEST_F(Followed, DamagedFilesGiveWhatTheyHoldWhole) {
  struct Case {
    std::string text;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const Case cases[] = {
      {"", {}},
      {"104", {}},
      {"104\r\nTitle without address\r\n", {}},
      {"104\nA\nhttp://a.org/\nB", {{"A", "http://a.org/"}}},
      {"104\r\n\r\n\r\nT\r\nhttp://t.org/\r\n", {{"T", "http://t.org/"}}},
      {std::string("104\r\nti") + '\0' + "tle\r\n  http://x.org/\ry  \r\n", {{"ti", "http://x.org/y"}}},
      {" 104 \r\nT\r\nhttp://t.org/", {{"T", "http://t.org/"}}},
  };
  for (const Case& c : cases) {
    FollowedLinksReset();
    writeFile(file, c.text);
    Boxes boxes;
    FollowedLinksLoad();
    EXPECT_TRUE(boxes.seen.empty()) << c.text;
    EXPECT_EQ(entries(), c.entries) << c.text;
    // Unlike a file of another version, a damaged one stays in place and brings no message.
    EXPECT_TRUE(fs::exists(file));
  }
}

TEST_F(Followed, AHugeFileGivesItsNewest500Entries) {
  std::string text = "104\r\n";
  const int pairs = 20000;
  // About 20 MB, with titles far longer than the 127 characters kept. Of pages 0 to 19999 the last
  // 500 stay, so index 0 holds page 19500 and index 499 page 19999.
  for (int i = 0; i < pairs; ++i) text += std::string(1000, 'T') + std::to_string(i) + "\r\n" + page(i) + "\r\n";
  writeFile(file, text);
  FollowedLinksLoad();
  ASSERT_EQ(FollowedLinksNewest(), FOLLOWED_LINKS - 1);
  EXPECT_EQ(FollowedLinkAt(0)->url, page(pairs - FOLLOWED_LINKS));
  EXPECT_EQ(FollowedLinkAt(499)->url, page(pairs - 1));
  EXPECT_EQ(strlen(FollowedLinkAt(0)->title), 127u);
  EXPECT_EQ(urlList().size(), size_t(FOLLOWED_LINKS));
}

TEST_F(Followed, AnUnreadableFileGivesAnEmptyStoreAndIsNotReplaced) {
  // A directory under the file's name can be neither read as a file nor replaced by one, whatever
  // rights the tests run with.
  fs::create_directory(file);
  FollowedLinksLoad();
  EXPECT_EQ(FollowedLinksNewest(), -1);
  visit("A", "http://a.org/");
  EXPECT_FALSE(FollowedLinksSave());
  EXPECT_TRUE(fs::is_directory(file));
  // The failed save must clear up after itself too: only the directory is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dataHome()), fs::directory_iterator()), 1);
}

// A named pipe or a device in the file's place is no file of followed links: start-up goes
// on at once with an empty store instead of waiting for a writer that never comes.
TEST_F(Followed, APipeOrADeviceInTheFilesPlaceIsNotWaitedFor) {
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  // Should the load wait in the pipe, a writer lets it go after a while, and the test fails.
  std::atomic<bool> loaded{false}, released{false};
  std::thread watchdog([&] {
    // Looks every 50 ms, 100 times, so the load has about five seconds before it counts as stuck.
    for (int i = 0; i < 100 && !loaded; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (loaded) return;
    released = true;
    // O_NONBLOCK makes the open fail at once when nobody reads the pipe, so the watchdog cannot
    // hang itself. Opening and closing the write end gives a waiting reader the end of the file.
    int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  visit("A", "http://a.org/", 0);
  FollowedLinksReset();
  FollowedLinksLoad();
  // Set before the join, or the watchdog would sit out its full time.
  loaded = true;
  watchdog.join();
  EXPECT_FALSE(released) << "the load waited for a writer of the pipe";
  EXPECT_EQ(FollowedLinksNewest(), -1);
  struct stat st;
  EXPECT_TRUE(stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

  fs::remove(file);
  // /dev/zero opens at once but never ends, so a load that read to the end would not return. The
  // watchdog has finished by now and does not cover this part.
  fs::create_symlink("/dev/zero", file);
  FollowedLinksLoad();
  EXPECT_EQ(FollowedLinksNewest(), -1);
  // The link itself is still there, so the load did not delete it as it does a file of another
  // version.
  EXPECT_TRUE(fs::is_symlink(file));
}

}  // namespace
