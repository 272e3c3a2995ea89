// Open document (URL) from the user's side: Ctrl+D, the address typed, the place chosen in
// the list with the keyboard; the other browsers of the settings started for real by a
// script that records its arguments.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "browser.h"
#include "dialogs/dialog.h"
#include "platform/ctl_listbox.h"
#include "platform/dialog.h"
#include "platform/queue.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"

namespace dlgtest {
namespace {

// Drives the dialog by keystrokes and checks what comes out of it: the page loaded, the arguments
// a started program received, or the message shown. A test sets up its settings and pages first,
// brings up page A, then hands its keys to openDialog, which presses Ctrl+D, runs them and returns
// what look read from the controls. Scripts made by recorder take the place of other browsers, and
// their .out files show whether and how they were started. Page loads and started programs finish
// in their own time, so their results are polled for.
constexpr const char* kTitle = "Korvid - Open document (URL)";

// A copy of the dialog's contents, so a test can compare them after the window has closed.
struct Seen {
  std::string url;
  std::vector<std::string> lines;
  int selected = -1;
};

Seen look(pm::HWND dlg) {
  Seen seen;
  seen.url = pm::queryDlgItemText(dlg, DID_OPENURL_URL);
  const int count = int(pm::sendDlgItemMsg(dlg, DID_OPENURL_WHERE, pm::LM_QUERYITEMCOUNT));
  for (int i = 0; i < count; ++i) {
    char text[128] = "";
    pm::sendDlgItemMsg(dlg, DID_OPENURL_WHERE, pm::LM_QUERYITEMTEXT, pm::mpFrom2Short(i, sizeof text),
                       reinterpret_cast<pm::MPARAM>(text));
    seen.lines.push_back(text);
  }
  // The low 16 bits are taken as a signed number, so 0xFFFF reads as -1 and not as row 65535.
  seen.selected = pm::sshort1FromMp(pm::sendDlgItemMsg(dlg, DID_OPENURL_WHERE, pm::LM_QUERYSELECTION, pm::MPARAM(pm::LIT_FIRST)));
  return seen;
}

class OpenUrl : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // The page's title gives the window title "Korvid - A", which openDialog waits for before it
    // presses Ctrl+D.
    writeFile(file("a.html"), Page("A"));
  }
  // A program that writes its arguments, one a line, into its .out file.
  std::string recorder(const std::string& name) {
    const std::string path = file(name);
    // printf repeats its format for each argument. The shell creates the .out file before printf
    // fills it, so wait for its content, not for its existence.
    writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + path + ".out'\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  bool startOnA() { return start({fileUrl("a.html")}) && waitForPage(fileUrl("a.html")); }
  // Ctrl+D, then the steps in the dialog; what the dialog showed when it opened.
  Seen openDialog(const std::function<void(User&)>& steps) {
    Seen seen;
    // Reads the controls as the dialog opens, because the steps below overwrite the address and
    // move the selection.
    DialogWatch watch(kTitle, [&](pm::HWND dlg) { seen = look(dlg); });
    User user;
    user.at("Korvid - A").keys("ctrl+d").at(kTitle);
    steps(user);
    EXPECT_TRUE(user.run());
    // Without this check a dialog that was not caught would pass unnoticed in the tests that
    // ignore the returned value.
    EXPECT_TRUE(watch.seen());
    return seen;
  }
};

TEST_F(OpenUrl, BrowsersOneAndThreeGiveFourLinesAndTheFourthStartsBrowserThree) {
  const std::string one = recorder("one.sh"), three = recorder("three.sh");
  configure([&] {
    Set(settings.BrowserTitle[0], "One");
    Set(settings.Browser[0].exe, one);
    // Slots with an empty title get no line, so rows and slots differ: after the two fixed lines,
    // slot 0 is row 2 and slot 2 is row 3.
    Set(settings.BrowserTitle[1], "");
    Set(settings.BrowserTitle[2], "Th~ree");
    Set(settings.Browser[2].exe, three);
    Set(settings.Browser[2].cmd, "%u");
    Set(settings.BrowserTitle[3], "");
  });
  ASSERT_TRUE(startOnA());
  // Ctrl+A makes the typing replace the address of page A; Tab moves to the list and End takes its
  // last row, Three.
  Seen seen = openDialog([](User& u) { u.keys("ctrl+a").type("example.org/x").keys("Tab End Return"); });
  EXPECT_EQ(seen.url, fileUrl("a.html"));
  EXPECT_EQ(seen.lines, (std::vector<std::string>{"Open in this window", "Open in another window", "View with One",
                                                   "View with Three"}));
  EXPECT_TRUE(pumpUntil([&] { return readFile(three + ".out") == "http://example.org/x\n"; }));
  EXPECT_FALSE(exists(one + ".out"));
  EXPECT_EQ(std::string(browserState.currentUrl), fileUrl("a.html"));
  // The line chosen is chosen again.
  seen = openDialog([](User& u) { u.keys("Escape"); });
  EXPECT_EQ(seen.selected, 3);
  EXPECT_EQ(ShownWindow(kTitle), 0u);
}

TEST_F(OpenUrl, AHostWithADotOpensOverHttpInThisWindow) {
  testsupport::Answer page;
  page.body = Page("Typed");
  server->set("/typed", page);
  ASSERT_TRUE(startOnA());
  // Cuts the scheme off, so the dialog has to put it back and also drop the blanks typed around
  // the address.
  const std::string typed = server->url("/typed").substr(std::string("http://").size());
  openDialog([&](User& u) { u.keys("ctrl+a").type("  " + typed + "  ").keys("Tab Home Return"); });
  EXPECT_TRUE(waitForPage(server->url("/typed")));
  EXPECT_EQ(server->hits("/typed"), 1);
}

TEST_F(OpenUrl, AnEmptyAddressKeepsTheDialogAndCancelChangesNothing) {
  ASSERT_TRUE(startOnA());
  // The pause leaves time for a dialog that wrongly accepts Return to close before stillShown
  // looks.
  openDialog([](User& u) { u.keys("ctrl+a BackSpace Return").pause(300).stillShown(kTitle).keys("Escape").gone(kTitle); });
  EXPECT_EQ(std::string(browserState.currentUrl), fileUrl("a.html"));
}

// A program that cannot be started is named in the message; the dialog closes.
TEST_F(OpenUrl, AProgramThatCannotStartIsNamed) {
  configure([&] {
    Set(settings.BrowserTitle[0], "Gone");
    Set(settings.Browser[0].exe, file("no such browser"));
  });
  ASSERT_TRUE(startOnA());
  testsupport::Boxes boxes;
  // Home and Down reach row 1, "Open in another window"; the second round goes one row further, to
  // the configured browser. Boxes keeps both messages, hence the sizes 1 and 2.
  openDialog([](User& u) { u.keys("Tab Home Down Return"); });
  ASSERT_TRUE(pumpUntil([&] { return boxes.seen.size() == 1; }));
  EXPECT_EQ(boxes.seen[0], (testsupport::Boxes::Box{"Korvid - Information",
                                                    "Could not start another browser window\n<" + folder + "/korvid>"}));
  openDialog([](User& u) { u.keys("Tab Home Down Down Return"); });
  ASSERT_TRUE(pumpUntil([&] { return boxes.seen.size() == 2; }));
  EXPECT_EQ(boxes.seen[1].text, "Could not start another browser window\n<" + file("no such browser") + ">");
  EXPECT_EQ(ShownWindow(kTitle), 0u);
}

// The help buttons of the open and the file dialogs and the help key in the find dialog show
// their panels; the dialogs stay.
TEST_F(OpenUrl, TheDialogsShowTheirHelpPanels) {
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  openDialog([](User& u) { u.keys("alt+h").pause(300).stillShown(kTitle).at(kTitle).keys("Escape").gone(kTitle); });
  // The three panels expected here differ, so one left over from the step before cannot satisfy
  // the next check.
  EXPECT_TRUE(pumpUntil([] { return ShownHelpPanel() == "5180.html"; })) << ShownHelpPanel();
  postCommand(1031);
  ASSERT_TRUE(User().at("Korvid - Copy file").keys("alt+h").pause(300).stillShown("Korvid - Copy file")
                  .at("Korvid - Copy file").keys("Escape").gone("Korvid - Copy file").run());
  EXPECT_TRUE(pumpUntil([] { return ShownHelpPanel() == "5200.html"; })) << ShownHelpPanel();
  ASSERT_TRUE(User().at("Korvid - A").keys("ctrl+s").at("Korvid - Find in document").keys("F1").pause(300)
                  .stillShown("Korvid - Find in document").at("Korvid - Find in document").keys("Escape")
                  .gone("Korvid - Find in document").run());
  EXPECT_TRUE(pumpUntil([] { return ShownHelpPanel() == "5140.html"; })) << ShownHelpPanel();
}

}  // namespace
}  // namespace dlgtest
