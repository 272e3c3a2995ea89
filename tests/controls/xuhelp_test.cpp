// The help window: panels, index and contents of a help folder shown in its web view,
// links inside panels followed, a missing panel ignored, the cover page as its rectangle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "controls/xuharness.h"
#include "controls/xuhelp.h"
#include "engine/wxview.h"
#include "platform/window.h"

namespace {

using namespace pm;
using xutest::pumpFor;
using xutest::pumpUntil;

// Runs the help calls against a real help window and a folder of small HTML pages written for the
// run. The suite writes the pages once and points KORVID_HELP at them; each test then gets an
// owner window and a help instance of its own, which TearDown ends. Pages load while messages are
// pumped, so the tests wait in shows() for a title before they check address, visibility or
// position. The folder's path, kept with its final "/", is shared by the whole suite.
std::string folder;

void writePage(const std::string& name, const std::string& title, const std::string& body) {
  std::ofstream(folder + name) << "<html><head><title>" << title
                               << "</title></head><body style='margin:0'>" << body
                               << "</body></html>\n";
}

class XuHelpWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A blank and a "#" in the folder's name must reach the view escaped.
    char tmpl[] = "/tmp/korvid help#XXXXXX";
    // mkdtemp replaces the six X's in place, so the path has to be copied from tmpl after this
    // call, not before.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder = std::string(tmpl) + "/";
    setenv("KORVID_HELP", tmpl, 1);   // without the final "/", which the library adds
    // The view's data goes there too, not into the user's cache, unless the toolkit has
    // looked the cache folder up already.
    setenv("XDG_CACHE_HOME", (folder + "cache").c_str(), 1);
    // The link is a block of 400 x 150 pixels in the corner of a page without margins, so a click
    // at a fixed point hits it whatever the font.
    writePage("1000.html", "Panel 1000",
              "<a href='5010.html' style='display:block;width:400px;height:150px'>Open</a>");
    writePage("5010.html", "Panel 5010", "Open a location.");
    writePage("index.html", "Index", "<p>Index</p>");
    writePage("contents.html", "Contents", "<p>Contents</p>");
  }
  static void TearDownTestSuite() {
    // The quotes keep the path one argument; the blank in it would otherwise make the shell see
    // two names.
    std::string cmd = "rm -rf '" + folder + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << folder;
    unsetenv("KORVID_HELP");
  }
  void SetUp() override {
    owner = std::make_unique<xutest::Owner>(200, 100);
    // A failure here ends the set-up, and the test's body is then not run.
    ASSERT_NE(XuHelpCreate(&help, owner->hwnd, 0, "Korvid - Help", "KORVID.HLP", nullptr), 0u);
  }
  void TearDown() override {
    // The help window goes before its owner, which is a member and lives until the fixture is
    // destroyed. A test may have ended the instance already; the call then finds instance 0 and
    // does nothing.
    XuHelpDestroy(&help);
    pumpFor(20);
  }

  // Searches the children of the help frame's client for the web view by class name, anew at each
  // call; 0 if there is none. The loop runs through all children, so the enumeration is always
  // ended.
  HWND view() const {
    HWND client = frameClient(help.instance);
    HWND henum = beginEnumWindows(client), child, found = 0;
    while ((child = getNextWindow(henum)))
      if (queryClassName(child) == WXVIEW_CLASS) found = child;
    endEnumWindows(henum);
    return found;
  }
  std::string title() const {
    char text[256] = "";
    wxViewQueryTitle(view(), text, sizeof text);
    return text;
  }
  std::string url() const {
    char text[256] = "";
    wxViewQueryURL(view(), text, sizeof text);
    return text;
  }
  // Both conditions are needed: the title can match while the page is still loading, and an idle
  // view may still show the page before. The limit is 8 seconds, as a first page can take longer
  // than pumpUntil's default of 2.
  bool shows(const std::string& pageTitle) {
    return pumpUntil([&] { return title() == pageTitle && !wxViewQueryBusy(view()); }, 8000);
  }

  XuHelp help{};
  std::unique_ptr<xutest::Owner> owner;
};

TEST_F(XuHelpWindow, CreateKeepsItsTextsAndStaysHidden) {
  EXPECT_EQ(help.window, owner->hwnd);
  EXPECT_STREQ(help.libraryFile, "KORVID.HLP");
  EXPECT_STREQ(help.title, "Korvid - Help");
  EXPECT_EQ(help.tutorial, "");
  EXPECT_EQ(queryWindowText(help.instance), "Korvid - Help");
  EXPECT_FALSE(isWindowVisible(help.instance));
  EXPECT_NE(view(), 0u);

  XuHelp other{};
  // Of the 200 characters 127 are kept. A null library name is stored as an empty text.
  std::string longTitle(200, 't');
  ASSERT_NE(XuHelpCreate(&other, owner->hwnd, 0, longTitle.c_str(), nullptr, "Tutorial"), 0u);
  EXPECT_EQ(std::string(other.title), longTitle.substr(0, 127));
  EXPECT_STREQ(other.libraryFile, "");
  EXPECT_EQ(other.tutorial, "Tutorial");
  EXPECT_EQ(XuHelpDestroy(&other), 1);
}

TEST_F(XuHelpWindow, ShowsPanelsIndexAndContentsAndFollowsLinks) {
  ASSERT_EQ(XuHelpShowPanel(&help, 1000), 1);
  ASSERT_TRUE(shows("Panel 1000"));
  EXPECT_TRUE(isWindowVisible(help.instance));
  std::string escaped = folder;
  // A folder "/tmp/korvid help#abc/" is expected as "/tmp/korvid%20help%23abc/"; its name holds
  // one of each character, so one replacement is enough.
  escaped.replace(escaped.find(' '), 1, "%20");
  escaped.replace(escaped.find('#'), 1, "%23");
  EXPECT_EQ(url(), "file://" + escaped + "1000.html");

  // The view leaves a click on a link to its owner, the help window, which follows it.
  pumpFor(200);
  // Window coordinates start at the bottom left, so cy - 50 is 50 pixels below the top, inside the
  // 150 pixels of the link.
  xutest::pointerOver(view(), 100, xutest::posOf(view()).cy - 50);
  xutest::button1(true);
  xutest::button1(false);
  EXPECT_TRUE(shows("Panel 5010"));

  ASSERT_EQ(XuHelpShowIndex(&help), 1);
  EXPECT_TRUE(shows("Index"));
  ASSERT_EQ(XuHelpShowContents(&help), 1);
  EXPECT_TRUE(shows("Contents"));
}

TEST_F(XuHelpWindow, MissingPanelDoesNothing) {
  // The result 1 says that there is an instance, not that the panel was found.
  EXPECT_EQ(XuHelpShowPanel(&help, 4242), 1);
  // There is no event to wait for when nothing should happen, so the window is given time in which
  // it could wrongly appear.
  pumpFor(100);
  EXPECT_FALSE(isWindowVisible(help.instance));
  ASSERT_EQ(XuHelpShowContents(&help), 1);
  ASSERT_TRUE(shows("Contents"));
  EXPECT_EQ(XuHelpShowPanel(&help, 4242), 1);
  pumpFor(200);
  EXPECT_EQ(title(), "Contents");
  EXPECT_TRUE(isWindowVisible(help.instance));
}

TEST_F(XuHelpWindow, OpensOnTheCoverPage) {
  // The arguments are two corners, not a corner and a size: 700 - 100 gives the width 600 and 650
  // - 150 the height 500.
  ASSERT_EQ(XuHelpSetCoverPage(&help, 100, 150, 700, 650), 1);
  ASSERT_EQ(XuHelpShowIndex(&help), 1);
  ASSERT_TRUE(shows("Index"));
  SWP swp = xutest::posOf(help.instance);
  EXPECT_EQ(swp.x, 100);
  EXPECT_EQ(swp.y, 150);
  EXPECT_EQ(swp.cx, 600);
  EXPECT_EQ(swp.cy, 500);
}

TEST_F(XuHelpWindow, ClosingHidesAndDestroyEndsTheInstance) {
  ASSERT_EQ(XuHelpShowIndex(&help), 1);
  ASSERT_TRUE(shows("Index"));
  sendMsg(help.instance, WM_CLOSE);
  EXPECT_TRUE(isWindow(help.instance));
  EXPECT_FALSE(isWindowVisible(help.instance));
  QMSG q;
  // q is filled only if a message is waiting, so its msg is read after peekMsg has returned true.
  EXPECT_FALSE(peekMsg(&q, false) && q.msg == WM_QUIT) << "closing help does not end the program";

  // Destroying resets help.instance to 0, so the handle is saved first for the check that the
  // window is gone.
  HWND frame = help.instance;
  EXPECT_EQ(XuHelpDestroy(&help), 1);
  EXPECT_EQ(help.instance, 0u);
  EXPECT_FALSE(isWindow(frame));
}

// A zeroed block has no instance: each call returns 0 where it gives 1 with one, and showing a
// panel accepts a null block as well.
TEST(XuHelpWithoutInstance, EveryOperationDoesNothing) {
  XuHelp help{};
  EXPECT_EQ(XuHelpShowPanel(&help, 1000), 0);
  EXPECT_EQ(XuHelpShowIndex(&help), 0);
  EXPECT_EQ(XuHelpShowContents(&help), 0);
  EXPECT_EQ(XuHelpSetCoverPage(&help, 0, 0, 10, 10), 0);
  EXPECT_EQ(XuHelpDestroy(&help), 0);
  EXPECT_EQ(XuHelpShowPanel(nullptr, 1000), 0);
}

}  // namespace
