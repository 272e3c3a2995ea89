// Navigation from its callers' side: the URL bar, clicks and forms of the real pointer, the
// history with its commands, scroll positions, deferred loads, the refusals, the pointer
// over links and pages with hostile titles and addresses.
#include <sys/stat.h>

#include <string>

#include "controls/xuhoverbox.h"
#include "followed/followed.h"
#include "platform/ctl_combo.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "support/pump.h"
#include "webview/browser.h"
#include "webview/navigation.h"

namespace webtest {
namespace {

using testsupport::Answer;
using testsupport::pumpFor;
using testsupport::pumpUntil;

// A page whose top-left corner holds a link box of 200 x 80 pixels.
std::string linkPage(const std::string& title, const std::string& href) {
  return "<title>" + title + "</title><body style='margin:0'><a href='" + href +
         "' style='display:block;position:absolute;left:0;top:0;width:200px;height:80px'>go</a>"
         "<p style='margin-top:100px'>text</p></body>";
}

std::string titled(const std::string& title) { return "<title>" + title + "</title><p>" + title + "</p>"; }

class Navigation : public BrowserTest {
 protected:
  int32_t boxY() const { return pageHeight - 1 - kBoxFromTop; }
  // Follows the address as a link does and waits for its page.
  int follow(const std::string& url) {
    const size_t before = seen().loadsDone.size();
    FollowAddress(url.c_str());
    return waitLoads(before + 1);
  }
  int step(void (*go)()) {
    const size_t before = seen().loadsDone.size();
    go();
    return waitLoads(before + 1);
  }
  void expectHistoryCommands(bool backward, bool forward) {
    EXPECT_EQ(menuEnabled(2010), backward);
    EXPECT_EQ(buttonEnabled(100), backward);
    EXPECT_EQ(menuEnabled(2011), forward);
    EXPECT_EQ(buttonEnabled(101), forward);
  }
};

TEST_F(Navigation, TypedHostWithADotIsLoadedOverHttp) {
  server->set("/typed", Answer{"text/html", titled("Typed")});
  const std::string typed = server->url("/typed").substr(strlen("http://"));
  pm::setWindowText(browserState.urlCombo, ("  " + typed + "  ").c_str());
  const size_t before = seen().loadsDone.size();
  UrlBarEntry();
  ASSERT_EQ(waitLoads(before + 1), 0);
  EXPECT_EQ(server->hits("/typed"), 1);
  EXPECT_EQ(title(), "Korvid - Typed");
  EXPECT_STREQ(browserState.currentUrl, server->url("/typed").c_str());
  EXPECT_EQ(pm::queryWindowText(browserState.urlCombo), server->url("/typed"));
  EXPECT_STREQ(browserState.statusText, server->url("/typed").c_str());
  EXPECT_EQ(browserState.pageShown, 1);
  EXPECT_EQ(browserState.typedPending, 0);
  // The page is followed and in the URL bar's list.
  EXPECT_EQ(FollowedLinksFind(server->url("/typed").c_str()), 0);
  EXPECT_EQ(pm::sendMsg(browserState.urlCombo, pm::LM_QUERYITEMCOUNT, 0, 0), 1);

  // An address chosen from the list is loaded as it stands there.
  server->set("/other", Answer{"text/html", titled("Other")});
  ASSERT_EQ(load(server->url("/other")), 0);
  pm::sendMsg(browserState.urlCombo, pm::LM_SELECTITEM, 1, 1);
  ASSERT_EQ(pm::queryWindowText(browserState.urlCombo), server->url("/typed"));
  ASSERT_EQ(step(UrlBarEntry), 0);
  EXPECT_EQ(server->hits("/typed"), 2);
  EXPECT_STREQ(browserState.typedUrl, server->url("/typed").c_str());
}

TEST_F(Navigation, NoPageGivesNoUrlLoadedAndDisablesTheDocumentCommands) {
  PageDone();
  EXPECT_EQ(title(), "Korvid - No URL loaded");
  EXPECT_EQ(browserState.pageShown, 0);
  for (uint16_t id : {1013, 1014, 1040, 3070, 5010}) EXPECT_FALSE(menuEnabled(id)) << id;
  for (int32_t id : {103, 104, 107, 119}) EXPECT_FALSE(buttonEnabled(id)) << id;
  EXPECT_EQ(browserState.firstLoadSeen, 1);
  server->set("/one", Answer{"text/html", titled("One")});
  ASSERT_EQ(load(server->url("/one")), 0);
  for (uint16_t id : {1013, 1014, 1040, 3070, 5010}) EXPECT_TRUE(menuEnabled(id)) << id;
  for (int32_t id : {103, 104, 107, 119}) EXPECT_TRUE(buttonEnabled(id)) << id;
}

TEST_F(Navigation, ClickOnALinkAndAFormPostReachTheServer) {
  server->set("/links", Answer{"text/html", linkPage("Links", "/target")});
  server->set("/target", Answer{"text/html", titled("Target")});
  ASSERT_EQ(load(server->url("/links")), 0);
  size_t before = seen().loadsDone.size();
  clickPage(kBoxX, boxY());
  ASSERT_EQ(waitLoads(before + 1), 0);
  EXPECT_EQ(server->hits("/target"), 1);
  EXPECT_EQ(title(), "Korvid - Target");
  EXPECT_EQ(browserState.lastClickLink.link >= 0, true);

  // While a download runs a click asks first; No keeps the download and the page.
  ASSERT_EQ(load(server->url("/links")), 0);
  browserState.downloadUnderway = 1;
  {
    testsupport::Boxes no(7);
    clickPage(kBoxX, boxY());
    ASSERT_TRUE(pumpUntil([&] { return !no.seen.empty(); }, 3000));
    EXPECT_EQ(no.seen[0], (testsupport::Boxes::Box{"Korvid - Download", "A download is underway\nDo you wish to cancel it ?"}));
  }
  pumpFor(300);
  EXPECT_EQ(server->hits("/target"), 1);
  before = seen().loadsDone.size();
  {
    testsupport::Boxes yes(6);
    clickPage(kBoxX, boxY());
    ASSERT_EQ(waitLoads(before + 1), 0);
  }
  EXPECT_EQ(server->hits("/target"), 2);

  server->set("/form", Answer{"text/html",
                              "<title>Form</title><body style='margin:0'><form method=post action='/posted'>"
                              "<input type=hidden name=who value='bob smith'>"
                              "<button style='position:absolute;left:0;top:0;width:200px;height:80px'>Go</button>"
                              "</form></body>"});
  server->set("/posted", Answer{"text/html", titled("Posted")});
  ASSERT_EQ(load(server->url("/form")), 0);
  before = seen().loadsDone.size();
  clickPage(kBoxX, boxY());
  ASSERT_EQ(waitLoads(before + 1), 0);
  EXPECT_EQ(server->hits("/posted"), 1);
  EXPECT_EQ(server->lastMethod("/posted"), "POST");
  EXPECT_EQ(server->lastBody("/posted"), "who=bob+smith");
  EXPECT_EQ(title(), "Korvid - Posted");
}

TEST_F(Navigation, BackwardAndForwardFollowTheHistory) {
  for (const char* p : {"/a", "/b", "/c", "/d"}) server->set(p, Answer{"text/html", titled(p + 1)});
  ASSERT_EQ(follow(server->url("/a")), 0);
  expectHistoryCommands(false, false);
  ASSERT_EQ(follow(server->url("/b")), 0);
  expectHistoryCommands(true, false);
  ASSERT_EQ(follow(server->url("/c")), 0);
  expectHistoryCommands(true, false);

  ASSERT_EQ(step(GoBackward), 0);
  EXPECT_EQ(title(), "Korvid - b");
  expectHistoryCommands(true, true);
  ASSERT_EQ(step(GoBackward), 0);
  EXPECT_EQ(title(), "Korvid - a");
  expectHistoryCommands(false, true);
  EXPECT_EQ(browserState.currentVisit, 0);
  ASSERT_EQ(step(GoForward), 0);
  EXPECT_EQ(title(), "Korvid - b");
  expectHistoryCommands(true, true);

  // A new link after Backward drops the forward part.
  ASSERT_EQ(follow(server->url("/d")), 0);
  expectHistoryCommands(true, false);
  EXPECT_EQ(browserState.historyPosition, browserState.historyTop);
  EXPECT_EQ(browserState.historyTop, 2);
  const size_t before = seen().loadsDone.size();
  GoForward();
  pumpFor(300);
  EXPECT_EQ(seen().loadsDone.size(), before);
  EXPECT_EQ(server->hits("/c"), 1);
  ASSERT_EQ(step(GoBackward), 0);
  EXPECT_EQ(title(), "Korvid - b");
}

TEST_F(Navigation, APageLeftAndReturnedToGetsItsScrollPositionBack) {
  const std::string tall = "<div style='height:5000px'>tall</div>";
  server->set("/long", Answer{"text/html", "<title>Long</title>" + tall + "<script>scrollTo(0, 1500)</script>"});
  server->set("/other", Answer{"text/html", titled("Other")});
  ASSERT_EQ(follow(server->url("/long")), 0);
  ASSERT_TRUE(pumpUntil([&] { return scrollY() == 1500; }, 3000));
  ASSERT_EQ(follow(server->url("/other")), 0);
  const FollowedLink* entry = FollowedLinkAt(FollowedLinksFind(server->url("/long").c_str()));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->position[0], 1500);
  EXPECT_EQ(entry->position[1], 0);
  // The page no longer scrolls itself: the position comes from the browser.
  server->set("/long", Answer{"text/html", "<title>Long</title>" + tall});
  ASSERT_EQ(step(GoBackward), 0);
  EXPECT_EQ(server->hits("/long"), 2);
  EXPECT_TRUE(pumpUntil([&] { return scrollY() == 1500; }, 3000)) << scrollY();
  // The position served that load alone: an address handed over next starts at the top.
  server->set("/fresh", Answer{"text/html", "<title>Fresh</title>" + tall});
  ASSERT_EQ(load(server->url("/fresh")), 0);
  pumpFor(200);
  EXPECT_EQ(scrollY(), 0);
  ASSERT_EQ(step(GoBackward), 0);

  // Without the engine's position entry nothing is kept.
  browserState.docPosAvailable = 0;
  browserState.docPosEntry = nullptr;
  ASSERT_EQ(step(GoForward), 0);
  EXPECT_EQ(FollowedLinkAt(FollowedLinksFind(server->url("/long").c_str()))->position[0], 0);
}

TEST_F(Navigation, ALoadStoppedForADeferredAddressLoadsTheDeferredOne) {
  server->set("/slow", Answer{"text/html", "<title>Slow</title>" + std::string(4000, 'x'), 200, "", 40});
  server->set("/after", Answer{"text/html", titled("After")});
  browserState.useAnimation = 1;
  LoadAddress(server->url("/slow").c_str(), 0, 0);
  ASSERT_TRUE(pumpUntil([] { return wxViewQueryBusy(browserState.viewWindow) == 1; }, 2000));
  // The animation runs while the page loads.
  EXPECT_TRUE(pumpUntil([] { return browserState.animation.current != 0; }, 2000));
  FollowAddress(server->url("/after").c_str());
  EXPECT_EQ(browserState.deferredPending, 1);
  ASSERT_EQ(waitLoads(2), 0);
  EXPECT_EQ(seen().loadsDone, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(title(), "Korvid - After");
  EXPECT_EQ(server->hits("/after"), 1);
}

// The form's navigation waits in the engine while the page's load is stopped; the stop's
// page-done update keeps the engine's record of it for the waiting load, which sends the
// form once, with its data.
TEST_F(Navigation, AFormSentWhileThePageStillLoadsKeepsItsRequestForTheWaitingLoad) {
  server->set("/slowform", Answer{"text/html",
                                  "<title>Slow form</title><body style='margin:0'><form method=post action='/late-posted'>"
                                  "<input type=hidden name=who value='ann'>"
                                  "<button style='position:absolute;left:0;top:0;width:200px;height:80px'>Go</button>"
                                  "</form>" + std::string(20000, ' ') + "<p>end</p></body>",
                                  200, "", 100});
  server->set("/late-posted", Answer{"text/html", titled("Posted")});
  LoadAddress(server->url("/slowform").c_str(), 0, 0);
  ASSERT_TRUE(pumpUntil([] { return wxViewQueryBusy(browserState.viewWindow) == 1; }, 5000));
  // A loaded machine may lay the button out late: the click is tried again until the stop
  // it causes ends the first load, while the page still has seconds to go.
  for (int tries = 0; tries < 8 && seen().loadsDone.empty(); ++tries) {
    clickPage(kBoxX, boxY());
    pumpUntil([] { return !seen().loadsDone.empty(); }, 700);
  }
  ASSERT_EQ(waitLoads(2), 0);
  EXPECT_EQ(seen().loadsDone, (std::vector<int32_t>{1, 0}));
  ASSERT_EQ(seen().deferredRequests.size(), 1u);
  const WXLoadRequest& request = seen().deferredRequests[0];
  EXPECT_EQ(request.magic, WXREQUEST_MAGIC);
  EXPECT_NE(request.pendingId, 0u);
  EXPECT_EQ(request.method, 1);
  EXPECT_STREQ(browserState.deferredUrl, server->url("/late-posted").c_str());
  EXPECT_STREQ(browserState.currentUrl, server->url("/late-posted").c_str());
  EXPECT_EQ(title(), "Korvid - Posted");
  pumpFor(300);
  EXPECT_EQ(server->hits("/late-posted"), 1);
  EXPECT_EQ(server->lastMethod("/late-posted"), "POST");
  EXPECT_EQ(server->lastBody("/late-posted"), "who=ann");
}

TEST_F(Navigation, AnAddressAskedForWhileOneWaitsReplacesIt) {
  server->set("/slow", Answer{"text/html", "<title>Slow</title>" + std::string(4000, 'x'), 200, "", 40});
  server->set("/waiting", Answer{"text/html", titled("Waiting")});
  server->set("/latest", Answer{"text/html", titled("Latest")});
  LoadAddress(server->url("/slow").c_str(), 0, 0);
  ASSERT_TRUE(pumpUntil([] { return wxViewQueryBusy(browserState.viewWindow) == 1; }, 5000));
  FollowAddress(server->url("/waiting").c_str());
  LoadAddress(server->url("/latest").c_str(), 0, 0);
  // The stop may end the slow load once or twice, as the engine had begun it or not; the
  // latest address ends the row.
  ASSERT_TRUE(pumpUntil([] { return !seen().loadsDone.empty() && seen().loadsDone.back() == 0; }, 10000))
      << testing::PrintToString(seen().loadsDone);
  EXPECT_GE(seen().loadsDone.size(), 2u);
  pumpFor(300);
  EXPECT_EQ(title(), "Korvid - Latest");
  EXPECT_EQ(server->hits("/waiting"), 0);
}

TEST_F(Navigation, FtpAndMailGoToTheirProgramsWhenConfigured) {
  const std::string tool = folder + "/tool.sh";
  writeFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + folder + "/args'\n");
  chmod(tool.c_str(), 0755);
  settings.ExtDL = settings.ExtEmail = 1;
  for (ExternalTool* t : {&settings.ExtDLTool, &settings.ExtEmailTool}) {
    snprintf(t->exe, sizeof t->exe, "%s", tool.c_str());
    snprintf(t->cmd, sizeof t->cmd, "%s", "%u");
  }
  FollowAddress("FTP://ftp.example.org/pub\\f.zip");
  ASSERT_TRUE(pumpUntil([&] { return readFile(folder + "/args") == "FTP://ftp.example.org/pub/f.zip\n"; }, 3000))
      << readFile(folder + "/args");
  FollowAddress("mailto:ann@example.org");
  EXPECT_TRUE(pumpUntil([&] { return readFile(folder + "/args").find("\nann@example.org\n") != std::string::npos; }, 3000))
      << readFile(folder + "/args");
  EXPECT_TRUE(seen().loadsDone.empty());
}

TEST_F(Navigation, MailAndNewsWithoutTheirSettingsAreRefused) {
  testsupport::Boxes boxes;
  LoadAddress("MAILTO:someone@example.org", 0, 0);
  LoadAddress("newsrc:/", 0, 0);
  EXPECT_EQ(boxes.seen,
            (std::vector<testsupport::Boxes::Box>{
                {"Korvid - Information",
                 "You MUST enter your email address before using mailto !\nLook under Options,Preferences,Addresses."},
                {"Korvid - Information",
                 "You MUST edit your News preferences before using News !\nLook under Options,Preferences,Addresses."}}));
  pumpFor(200);
  EXPECT_TRUE(seen().loadsDone.empty());
  EXPECT_STREQ(browserState.loadingUrl, "");
}

TEST_F(Navigation, ThePointerOverALinkShowsItsAddress) {
  server->set("/links", Answer{"text/html", linkPage("Links", "/target")});
  ASSERT_EQ(load(server->url("/links")), 0);
  pointerOverPage(kBoxX, boxY());
  const std::string target = server->url("/target");
  ASSERT_TRUE(pumpUntil([&] { return target == browserState.hoverUrl; }, 3000));
  EXPECT_EQ(std::string(browserState.statusText), target);
  EXPECT_EQ(std::string(browserState.hoverBox.text), target);
  EXPECT_EQ(browserState.hoverBox.showing, 1);
  // Off the link the box goes; the status text stays on what was shown last.
  pointerOverPage(kBoxX, boxY() - 200);
  ASSERT_TRUE(pumpUntil([] { return browserState.hoverUrl[0] == 0; }, 3000));
  EXPECT_EQ(browserState.hoverBox.showing, 0);
  // With the hover box switched off only the status text follows the pointer.
  browserState.showHover = 0;
  pointerOverPage(kBoxX, boxY());
  ASSERT_TRUE(pumpUntil([&] { return target == browserState.hoverUrl; }, 3000));
  EXPECT_EQ(browserState.hoverBox.showing, 0);
}

TEST_F(Navigation, HostileTitlesAndAddressesStayInTheirFields) {
  std::string hostile;
  while (hostile.size() < 700) hostile += "../../etc/passwd /\x01\x02\x1b[31m \xC3\xA9 ";
  server->set("/hostile", Answer{"text/html", "<title>" + hostile + "</title><p>x</p>"});
  const std::string longQuery = server->url("/hostile") + "?q=" + std::string(600, 'q');
  ASSERT_EQ(load(longQuery), 0);
  EXPECT_EQ(server->hits("/hostile"), 1);
  EXPECT_LE(strlen(browserState.documentTitle), 255u);
  EXPECT_LE(strlen(browserState.currentUrl), 255u);
  EXPECT_LE(strlen(browserState.loadingUrl), 255u);
  EXPECT_LE(strlen(browserState.statusText), 255u);
  EXPECT_EQ(title().rfind("Korvid - ../../etc/passwd", 0), 0u) << title();
  EXPECT_LE(title().size(), 9u + 255u);
  const FollowedLink* entry = FollowedLinkAt(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_LE(strlen(entry->title), 127u);
  EXPECT_EQ(std::string(entry->url), std::string(browserState.currentUrl));
  // A typed text of any length is cut to the URL bar's fields.
  pm::setWindowText(browserState.urlCombo, std::string(3000, 'z').c_str());
  UrlBarEntry();
  EXPECT_EQ(strlen(browserState.typedUrl), 255u);
  waitLoads(2);
  // The saved store keeps every entry on its two lines, in the data home.
  ASSERT_TRUE(FollowedLinksSave());
  const std::string file = readFile(dataHome() + "/VISITLST.DAT");
  size_t lines = 0;
  for (char c : file) lines += c == '\n';
  EXPECT_EQ(lines, 1u + 2u * size_t(FollowedLinksNewest() + 1)) << file;
}

TEST_F(Navigation, TheHistoryKeepsTheNewest2000Pushes) {
  for (int32_t i = 0; i < 2005; ++i) HistoryPush(i);
  EXPECT_EQ(browserState.historyPosition, 1999);
  EXPECT_EQ(browserState.historyTop, 1999);
  EXPECT_EQ(browserState.historyStack[0], 5);
  EXPECT_EQ(browserState.historyStack[1999], 2004);
  // After Backward a push drops what lay above the position.
  browserState.historyPosition = 10;
  HistoryPush(7);
  EXPECT_EQ(browserState.historyTop, 11);
  EXPECT_EQ(browserState.historyStack[11], 7);
}

}  // namespace
}  // namespace webtest
