// Start-up from the command line: the first document, the options, the state after start,
// and the program's end with F3 after its saves.
#include <unistd.h>

#include <filesystem>

#include "controls/xubuttonbar.h"
#include "mainwindow/browser.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "startup/startup.h"
#include "state/browserstate.h"
#include "support/boxes.h"

namespace mwtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPage = "<html><head><title>A page</title></head><body>page</body></html>";

std::string cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "";
}

TEST(DocumentAddress, KnownSchemesStayAndOtherArgumentsBecomeFileUrls) {
  const std::string here = cwd();
  struct Case {
    std::string argument, address;
  } cases[] = {
      {"FTP://Host/Dir/", "FTP://Host/Dir/"},
      {"http://h/p?q=1", "http://h/p?q=1"},
      {"HTTPS://h/", "HTTPS://h/"},
      {"file:///tmp/x.html", "file:///tmp/x.html"},
      {"newsrc:/", "newsrc:/"},
      {"Telnet://h", "Telnet://h"},
      {"gopher://h", "gopher://h"},
      {"page.htm", "file://" + here + "/page.htm"},
      {"../up/page.htm", "file://" + here + "/../up/page.htm"},
      {"/abs/with space.html", "file:///abs/with space.html"},
      // A name whose characters would end the address's path keeps them in its path.
      {"/a#b?c%d.html", "file:///a%23b%3Fc%25d.html"},
      {"mailto:x@y", "file://" + here + "/mailto:x@y"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentAddress(c.argument), c.address) << c.argument;
}

class Startup : public BrowserTest {};

// Right after a first start without an address: no document, every control made, the
// profile written, the working copies and menus agreeing.
TEST_F(Startup, WithoutAnAddressTheWindowOpensWithNoUrlLoaded) {
  ASSERT_TRUE(start());
  const BrowserState& s = browserState;
  EXPECT_EQ(title(), "Korvid - No URL loaded");
  EXPECT_STREQ(s.currentUrl, "");
  EXPECT_EQ(s.pageShown, 0);
  EXPECT_EQ(s.loadProgress, -1);
  EXPECT_EQ(s.historyTop, -1);
  EXPECT_TRUE(fs::exists(profile));
  for (pm::HWND w : {s.viewWindow, s.pageWindow, s.urlCombo, s.animationWindow, s.splitBarWindow,
                     s.quickListWindow, s.quickListListWindow, s.quickListFrame, s.quickListClient,
                     s.statusBar.bar, s.quickListStatusBar.bar, s.buttonBar.bar, s.help.instance})
    EXPECT_TRUE(pm::isWindow(w));
  EXPECT_EQ(pm::queryClassName(s.clientWindow), "Korvid 2.0");
  EXPECT_EQ(pm::queryClassName(s.quickListClient), "Korvid QuickList");
  EXPECT_EQ(pm::queryWindowText(s.quickListFrame), "Korvid - QuickList");
  EXPECT_FALSE(pm::isWindowVisible(s.quickListFrame));
  // The default order's 21 places, the disabled ones as the letters give them.
  EXPECT_EQ(s.buttonBar.count, 21);
  EXPECT_EQ(XuButtonBarIsEnabled(const_cast<XuButtonBar*>(&s.buttonBar), 102), 1);
  for (int32_t id : {100, 101, 103, 104, 121}) EXPECT_EQ(XuButtonBarIsEnabled(const_cast<XuButtonBar*>(&s.buttonBar), id), 0) << id;
  EXPECT_EQ(XuButtonBarIsLatched(const_cast<XuButtonBar*>(&s.buttonBar), 120), 1);
  // Document commands wait for a document.
  for (uint16_t id : {1013, 1050, 2010, 2011, 3070, 2015, 1014, 1030, 1040, 5010}) EXPECT_FALSE(menuEnabled(id)) << id;
  for (uint16_t id : {1001, 1010, 1012, 1060, 2013, 3060, 4300, 4310, 65031, 65040, 65050})
    EXPECT_TRUE(menuEnabled(id)) << id;
  for (uint16_t id : {4240, 4250, 4260, 4270, 4220, 4230, 4090, 5020}) EXPECT_TRUE(menuChecked(id)) << id;
  EXPECT_FALSE(menuChecked(4091));
  EXPECT_TRUE(menuChecked(uint16_t(s.fontSizeItem)));
}

TEST_F(Startup, TheHomePageLoadsWhenTheSettingsAskForIt) {
  writeFile(folder + "/home.html", kPage);
  writeProfile([&] {
    settings.ReloadHome = 1;
    snprintf(settings.HomePage, sizeof settings.HomePage, "%s", fileUrl("home.html").c_str());
  });
  ASSERT_TRUE(start());
  EXPECT_TRUE(waitForPage(fileUrl("home.html")));
  EXPECT_EQ(title(), "Korvid - A page");
}

TEST_F(Startup, ABareFileNameLoadsAsTheFileUrlOfItsAbsolutePath) {
  writeFile(folder + "/page.htm", kPage);
  const std::string before = cwd();
  ASSERT_EQ(chdir(folder.c_str()), 0);
  const bool started = start({"page.htm"});
  ASSERT_EQ(chdir(before.c_str()), 0);
  ASSERT_TRUE(started);
  EXPECT_EQ(browserState.firstLoadSeen, 1);
  EXPECT_TRUE(waitForPage(fileUrl("page.htm")));
  EXPECT_EQ(title(), "Korvid - A page");
}

// "--" ends the options: what follows is the address even when it begins with "-"; options
// are read in either case, and -P, -Q, -T and unknown letters change nothing.
TEST_F(Startup, OptionsEndAtADoubleDash) {
  testsupport::Boxes boxes;   // the file "-A" is not there
  ASSERT_TRUE(start({"-p", "-Q", "-T3", "-x", "--", "-A"}));
  EXPECT_EQ(browserState.handOff, 0);
  EXPECT_EQ(browserState.startWindowMode, '0');
  EXPECT_EQ(browserState.presentationMode, 0);
  EXPECT_EQ(browserState.argumentCount, 8);
  EXPECT_STREQ(browserState.arguments[7], "-A");
  ASSERT_TRUE(pumpUntil([&] { return !boxes.seen.empty(); }));
  EXPECT_NE(boxes.seen[0].text.find("<" + DocumentAddress("-A") + ">"), std::string::npos) << boxes.seen[0].text;
}

// -W2 and -F: the frame maximised, then presentation mode; leaving it, entered without the
// pointer, puts the frame at the stored window position.
TEST_F(Startup, MaximisedThenPresentationModeWithW2AndF) {
  writeProfile([] {
    settings.WindowPosition.x = 60;
    settings.WindowPosition.y = 80;
    settings.WindowPosition.cx = 700;
    settings.WindowPosition.cy = 500;
  });
  ASSERT_TRUE(start({"-w2", "-f"}));
  EXPECT_EQ(browserState.startWindowMode, '2');
  EXPECT_EQ(browserState.startPresentation, 1);
  EXPECT_EQ(browserState.presentationMode, 1);
  EXPECT_NE(pm::queryWindowStyle(browserState.frameWindow) & pm::WS_MAXIMIZED, 0u);
  EXPECT_EQ(browserState.savedFramePosition.cy, 0);
  pumpFor(200);
  pm::SWP frame = position(browserState.frameWindow);
  EXPECT_EQ(frame.cx, pm::desktopWidth());
  EXPECT_EQ(frame.cy, pm::desktopHeight());
  EXPECT_FALSE(pm::isWindowVisible(browserState.statusBar.bar));
  command(3060);
  pumpFor(200);
  frame = position(browserState.frameWindow);
  EXPECT_EQ(browserState.presentationMode, 0);
  EXPECT_EQ(frame.x, 60);
  EXPECT_EQ(frame.y, 80);
  EXPECT_EQ(frame.cx, 700);
  EXPECT_EQ(frame.cy, 500);
}

// F3 ends the program with status 0; the exit saves the followed links beside the profile.
TEST_F(Startup, ProgramEndsOnF3AndSavesTheFollowedLinks) {
  writeFile(folder + "/page.htm", kPage);
  Program korvid({"-I" + profile, folder + "/page.htm"});
  ASSERT_EQ(korvid.frameTitle(20000), "Korvid - A page");
  const std::string key = "timeout 10 xdotool search --all --onlyvisible --pid " + std::to_string(korvid.pid()) +
                          " --name '^Korvid - ' windowfocus --sync key F3";
  ASSERT_EQ(system(key.c_str()), 0);
  EXPECT_EQ(korvid.exitStatus(10000), 0);
  const std::string visited = readFile(dataHome() + "/VISITLST.DAT");
  EXPECT_EQ(visited, "104\r\nA page\r\n" + fileUrl("page.htm") + "\r\n");
}

}  // namespace
}  // namespace mwtest
