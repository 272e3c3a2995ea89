// The page popup from the user's side: right clicks of the real pointer on the page, the
// menu read from its widgets and its items chosen with the mouse; the help key and scrolling
// over the page; the popup near the corner of the screen.
#include <sys/stat.h>

#include <string>

#include "browser.h"
#include "controls/xuclipboard.h"
#include "controls/xuhoverbox.h"
#include "controls/xumenu.h"
#include "platform/menu.h"
#include "platform/queue.h"
#include "engine/wxview.h"
#include "platform/window.h"
#include "quicklist/quicklist.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "webview/navigation.h"

namespace dlgtest {
namespace {

class Popups : public BrowserTest {
 protected:
  // A right click at a point counted from the page's top left, its button held a moment as a
  // hand holds it; the popup's items.
  std::vector<PopupItem> rightClick(int32_t x, int32_t fromTop) {
    EXPECT_TRUE(User().pointerTo(browserState.pageWindow, x, pageY(fromTop)).press(3).release(3).run());
    EXPECT_TRUE(pumpUntil([] { return !ShownPopup().empty(); }));
    return ShownPopup();
  }
  void closePopup() {
    EXPECT_TRUE(User().keys("Escape").run());
    EXPECT_TRUE(pumpUntil([] { return ShownPopup().empty(); }));
  }
  // Chooses the item with the mouse.
  void choose(const std::string& item) {
    int x = 0, y = 0;
    ASSERT_TRUE(PopupItemPoint(item, &x, &y)) << item;
    ASSERT_TRUE(User().pointerToScreen(x, y).click(1).run());
    EXPECT_TRUE(pumpUntil([] { return ShownPopup().empty(); }));
  }
  bool step(void (*go)(), const std::string& url) {
    go();
    return waitForPage(url);
  }
};

constexpr const char* kLinkItems[] = {"Open link", "Open link in new window", "Save link as...",
                                      "Copy URL to clipboard", "Add link to QuickList"};

TEST_F(Popups, RightClickOnEmptySpaceDisablesTheLinkItemsAndOnALinkGivesItsAddress) {
  writeFile(file("a.html"), Page("A", "<p>text</p>", "b.html"));
  writeFile(file("b.html"), Page("B"));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));

  auto items = rightClick(400, 300);
  for (const char* link : kLinkItems) EXPECT_FALSE(ItemEnabled(items, link)) << link;
  // The document items follow the page shown.
  for (const char* shown : {"Save as...", "Save to disk", "Print document...", "Find in document...",
                            "View document with", "View source (HTML)", "Add document to QuickList",
                            "Home page", "Set keybord focus"})
    EXPECT_TRUE(ItemEnabled(items, shown)) << shown;
  closePopup();

  // Over the link the hover box shows; it goes while the popup shows.
  browserState.showHover = 1;
  ASSERT_TRUE(User().pointerTo(browserState.pageWindow, kLinkX, pageY(kLinkFromTop)).run());
  ASSERT_TRUE(pumpUntil([] { return pm::isWindowVisible(browserState.hoverBox.frame); }));
  items = rightClick(kLinkX, kLinkFromTop);
  for (const char* link : kLinkItems) EXPECT_TRUE(ItemEnabled(items, link)) << link;
  EXPECT_STREQ(browserState.lastClickUrl, fileUrl("b.html").c_str());
  pumpFor(400);
  EXPECT_FALSE(pm::isWindowVisible(browserState.hoverBox.frame));
  choose("Copy URL to clipboard");
  ASSERT_TRUE(pumpUntil([&] {
    const char* text = XuClipboardGetText(browserState.clientWindow);
    return text && fileUrl("b.html") == text;
  }));

  // After a click on empty space the link is gone again.
  items = rightClick(400, 300);
  EXPECT_FALSE(ItemEnabled(items, "Open link"));
  closePopup();

  rightClick(kLinkX, kLinkFromTop);
  choose("Open link");
  EXPECT_TRUE(waitForPage(fileUrl("b.html")));
}

// Each popup is a fresh menu, destroyed once it has closed, whether an item was chosen or not.
TEST_F(Popups, APopupIsFreedWhenItCloses) {
  writeFile(file("a.html"), Page("A", "<p>text</p>", "b.html"));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  const int before = PopupMenusAlive();
  rightClick(400, 300);
  EXPECT_EQ(PopupMenusAlive(), before + 1);
  closePopup();
  EXPECT_TRUE(pumpUntil([&] { return PopupMenusAlive() == before; }));
  rightClick(kLinkX, kLinkFromTop);
  choose("Copy URL to clipboard");
  EXPECT_TRUE(pumpUntil([&] { return PopupMenusAlive() == before; }));
}

// Save link as proposes the part after the link's last "/" in the save folder: nothing for
// a link that ends in "/".
TEST_F(Popups, SaveLinkAsProposesTheLinksLastPart) {
  testsupport::Answer data;
  data.mime = "application/octet-stream";
  data.body = "the data";
  server->set("/files/data.bin", data);
  writeFile(file("a.html"), Page("A", "", server->url("/files/data.bin")));
  writeFile(file("d.html"), Page("D", "", server->url("/dir/")));
  configure([&] { Set(settings.SaveTo, folder); });
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  {
    FileChoice choice(file("saved.bin"));
    rightClick(kLinkX, kLinkFromTop);
    choose("Save link as...");
    ASSERT_TRUE(pumpUntil([&] { return choice.answered(); }));
    EXPECT_EQ(choice.title, "Redired - Save link as");
    EXPECT_EQ(choice.folder, folder);
    EXPECT_EQ(choice.name, "data.bin");
  }
  EXPECT_TRUE(pumpUntil([&] { return exists(file("saved.bin")) && readFile(file("saved.bin")) == "the data"; }));
  ASSERT_TRUE(show(fileUrl("d.html")));
  FileChoice cancel("");
  rightClick(kLinkX, kLinkFromTop);
  choose("Save link as...");
  ASSERT_TRUE(pumpUntil([&] { return cancel.answered(); }));
  EXPECT_EQ(cancel.folder, folder);
  EXPECT_EQ(cancel.name, "");
}

// A new browser window gets the link as its one argument after the end of its options; one
// that cannot be started is named in the message.
TEST_F(Popups, OpenLinkInNewWindowStartsTheBrowserOnTheLink) {
  writeFile(file("a.html"), Page("A", "", "b.html"));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  const std::string program = file("korvid.sh");
  writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + program + ".out'\n");
  chmod(program.c_str(), 0755);
  const std::string started = browserState.programPath;
  Set(browserState.programPath, program);
  rightClick(kLinkX, kLinkFromTop);
  choose("Open link in new window");
  EXPECT_TRUE(pumpUntil([&] { return readFile(program + ".out") == "--\n" + fileUrl("b.html") + "\n"; }));
  Set(browserState.programPath, started);
  testsupport::Boxes boxes;
  rightClick(kLinkX, kLinkFromTop);
  choose("Open link in new window");
  ASSERT_TRUE(pumpUntil([&] { return boxes.seen.size() == 1; }));
  EXPECT_EQ(boxes.seen[0].text, "Could not start a Korvid window\n<" + folder + "/korvid>");
}

// The docked QuickList's own popup: what works now is on, and its commands reach the window.
TEST_F(Popups, TheQuickListPopupOpensOverTheTree) {
  writeFile(file("a.html"), Page("A"));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  ASSERT_EQ(browserState.quickListShown, 1);
  const int before = PopupMenusAlive();
  ASSERT_TRUE(User().pointerTo(browserState.quickListListWindow, 30, 30).press(3).release(3).run());
  ASSERT_TRUE(pumpUntil([] { return !ShownPopup().empty(); }));
  auto items = ShownPopup();
  EXPECT_EQ(items.front().text, "Show document");
  EXPECT_TRUE(ItemEnabled(items, "Hide Quicklist"));
  choose("Hide Quicklist");
  EXPECT_TRUE(pumpUntil([] { return browserState.quickListShown == 0; }));
  EXPECT_TRUE(pumpUntil([&] { return PopupMenusAlive() == before; }));
}

// A quick click, its release at once behind the press, leaves the popup open: the release
// ends the click that opened it.
TEST_F(Popups, TheQuickListPopupStaysOpenAfterAQuickClick) {
  writeFile(file("a.html"), Page("A"));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  ASSERT_TRUE(User().pointerTo(browserState.quickListListWindow, 30, 30).click(3).run());
  ASSERT_TRUE(pumpUntil([] { return !ShownPopup().empty(); }));
  pumpFor(500);
  EXPECT_FALSE(ShownPopup().empty()) << "the popup closed on the click's own release";
  EXPECT_EQ(ShownPopup().front().text, "Show document");
  choose("Hide Quicklist");
  EXPECT_TRUE(pumpUntil([] { return browserState.quickListShown == 0; }));
}

// The QuickList's popup offers Paste only once its Copy has put an item in the buffer.
TEST_F(Popups, TheQuickListPopupsPasteWaitsForACopiedItem) {
  writeFile(file("a.html"), Page("A"));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  QuickListSelect(QuickListFirstTopLevel());
  QuickListItem* link = QuickListAddLink("Copied link", "http://copied.example/");
  ASSERT_NE(link, nullptr);
  QuickListCopyBuffer.kind = QUICKLIST_EMPTY;
  auto popup = [link] {
    QuickListSelect(link);
    EXPECT_TRUE(User().pointerTo(browserState.quickListListWindow, 30, 30).press(3).release(3).run());
    EXPECT_TRUE(pumpUntil([] { return !ShownPopup().empty(); }));
    return ShownPopup();
  };
  auto items = popup();
  EXPECT_FALSE(ItemEnabled(items, "Paste")) << "nothing copied yet";
  EXPECT_TRUE(ItemEnabled(items, "Copy"));
  choose("Copy");
  ASSERT_EQ(QuickListCopyBuffer.kind, QUICKLIST_LINK) << "the popup's Copy copied nothing";
  items = popup();
  EXPECT_TRUE(ItemEnabled(items, "Paste"));
  closePopup();
}

TEST_F(Popups, BackwardIsOffOnTheFirstPageAndForwardOnTheLast) {
  for (const char* name : {"a", "b", "c"}) writeFile(file(std::string(name) + ".html"), Page(name));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  auto items = rightClick(300, 200);
  EXPECT_FALSE(ItemEnabled(items, "Backward"));
  EXPECT_FALSE(ItemEnabled(items, "Forward"));
  closePopup();
  ASSERT_TRUE(show(fileUrl("b.html")));
  ASSERT_TRUE(show(fileUrl("c.html")));
  items = rightClick(300, 200);
  EXPECT_TRUE(ItemEnabled(items, "Backward"));
  EXPECT_FALSE(ItemEnabled(items, "Forward"));
  choose("Backward");
  ASSERT_TRUE(waitForPage(fileUrl("b.html")));
  items = rightClick(300, 200);
  EXPECT_TRUE(ItemEnabled(items, "Backward"));
  EXPECT_TRUE(ItemEnabled(items, "Forward"));
  closePopup();
  ASSERT_TRUE(step(GoBackward, fileUrl("a.html")));
  items = rightClick(300, 200);
  EXPECT_FALSE(ItemEnabled(items, "Backward"));
  EXPECT_TRUE(ItemEnabled(items, "Forward"));
  closePopup();
}

// The document area's context-menu request before any page: the document items are off.
// (The engine has nothing under the pointer to report a request for then, so it is sent as
// the engine sends it.)
TEST_F(Popups, WithoutAPageTheDocumentItemsAreOff) {
  ASSERT_TRUE(start());
  ASSERT_EQ(browserState.pageShown, 0);
  ASSERT_TRUE(User().pointerTo(browserState.pageWindow, 300, pageY(200)).run());
  EXPECT_EQ(pm::sendMsg(browserState.pageWindow, pm::WM_CONTEXTMENU, 0, pm::mpFrom2Short(0, 0)), 1u);
  ASSERT_TRUE(pumpUntil([] { return !ShownPopup().empty(); }));
  auto items = ShownPopup();
  for (const char* item : {"Save as...", "Save to disk", "Find in document...", "View document with",
                           "View source (HTML)", "Open link"})
    EXPECT_FALSE(ItemEnabled(items, item)) << item;
  EXPECT_TRUE(ItemEnabled(items, "Home page"));
  closePopup();
}

// The configured browsers are the popup's View document with items, and the menu bar's again.
TEST_F(Popups, TheBrowsersOfTheSettingsAreInThePopupAndTheMenuBar) {
  writeFile(file("a.html"), Page("A"));
  configure([] {
    Set(settings.BrowserTitle[0], "~First");
    Set(settings.BrowserTitle[1], "");
    Set(settings.BrowserTitle[2], "Third");
    Set(settings.BrowserTitle[3], "");
  });
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  rightClick(300, 200);
  int x = 0, y = 0;
  ASSERT_TRUE(PopupItemPoint("View document with", &x, &y));
  ASSERT_TRUE(User().pointerToScreen(x, y).click(1).run());
  ASSERT_TRUE(pumpUntil([] { return !ShownPopup().empty(); }));
  User().keys("Escape Escape").run();
  ASSERT_TRUE(pumpUntil([] { return ShownPopup().empty(); }));
  pm::HWND bar = XuFrameMenu(browserState.clientWindow);
  EXPECT_EQ(pm::menuQueryItemText(bar, 3081), "~First");
  EXPECT_EQ(pm::menuQueryItemText(bar, 3083), "Third");
  EXPECT_EQ(pm::menuQueryItemText(bar, 3082), "");
}

TEST_F(Popups, ThePopupStaysOnTheScreenAtItsCorner) {
  writeFile(file("a.html"), Page("A"));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  const int32_t w = pm::desktopWidth(), h = pm::desktopHeight();
  pm::setWindowPos(browserState.frameWindow, pm::HWND_TOP, w - 600, 0, 600, 500, pm::SWP_MOVE | pm::SWP_SIZE);
  pumpFor(300);
  pm::RECTL page{};
  pm::queryWindowRect(browserState.pageWindow, &page);
  rightClick(page.xRight - 30, page.yTop - 1 - 3);
  int x = 0, y = 0, cx = 0, cy = 0;
  ASSERT_TRUE(ShownPopupRect(&x, &y, &cx, &cy));
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + cx, w);
  EXPECT_LE(y + cy, h);
  closePopup();
}

// The help key over the page shows the general help; the engine does not see it.
TEST_F(Popups, TheHelpKeyOverThePageShowsTheGeneralHelp) {
  writeFile(file("a.html"), Page("A", "<p>text</p>"));
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  ASSERT_TRUE(User().at("Korvid - A").pointerTo(browserState.pageWindow, 300, pageY(200)).click(1).keys("F1").run());
  EXPECT_TRUE(pumpUntil([] { return ShownHelpPanel() == "1010.html"; })) << ShownHelpPanel();
}

// The hover box stays over a page that keeps painting, and goes when the page scrolls, even
// while the pointer stays over the same link.
TEST_F(Popups, TheHoverBoxStaysWhileThePagePaintsAndGoesWhenItScrolls) {
  writeFile(file("a.html"), "<title>A</title><style>@keyframes k { from { color: red } to { color: blue } }"
                            "a { animation: k 0.2s infinite alternate }</style><body style='margin:0'>"
                            "<a href='b.html' style='display:block;width:300px;height:3000px'>tall link</a></body>");
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  browserState.showHover = 1;
  ASSERT_TRUE(User().pointerTo(browserState.pageWindow, 100, pageY(100)).run());
  ASSERT_TRUE(pumpUntil([] { return pm::isWindowVisible(browserState.hoverBox.frame); }));
  pumpFor(600);
  EXPECT_TRUE(pm::isWindowVisible(browserState.hoverBox.frame));
  ASSERT_TRUE(User().click(5).run());
  EXPECT_TRUE(pumpUntil([] { return !pm::isWindowVisible(browserState.hoverBox.frame); }, 2000));
  EXPECT_STREQ(browserState.hoverUrl, fileUrl("b.html").c_str());
}

}  // namespace
}  // namespace dlgtest
