// The main window's messages: the load cycle with its deferred address, the download
// question and the refused download's message, the engine's messages, the button bar's and
// the animation window's clicks, and the commands of the menus.
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>

#include "controls/xubuttonbar.h"
#include "controls/xucontrolwindow.h"
#include "dialogs/dialog.h"
#include "engine/wxview.h"
#include "mainwindow/browser.h"
#include "platform/profile.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "support/boxes.h"
#include "support/displaypoint.h"
#include "webview/navigation.h"

namespace mwtest {
namespace {

namespace fs = std::filesystem;
using testsupport::Boxes;

constexpr const char* kPage = "<html><head><title>Shown</title></head><body>shown</body></html>";

std::string storedText(const std::string& profile, const char* key) {
  pm::HINI h = pm::profileOpen(profile.c_str());
  char text[260] = "";
  uint32_t size = sizeof text;
  if (h) pm::profileQueryData(h, SETTINGS_APP, key, text, &size);
  pm::profileClose(h);
  return text;
}

int32_t storedInt(const std::string& profile, const char* key) {
  pm::HINI h = pm::profileOpen(profile.c_str());
  int32_t value = -99;
  uint32_t size = sizeof value;
  if (h) pm::profileQueryData(h, SETTINGS_APP, key, &value, &size);
  pm::profileClose(h);
  return value;
}

// Presses one of the three buttons of the question with three buttons when it shows; keeps
// the text it asked.
class ThreeWayAnswer {
 public:
  explicit ThreeWayAnswer(uint16_t button) : button_(button), source_(g_timeout_add(30, tick, this)) {}
  ~ThreeWayAnswer() { if (source_) g_source_remove(source_); }
  std::string title, text;

 private:
  static gboolean tick(gpointer data) {
    auto* self = static_cast<ThreeWayAnswer*>(data);
    GList* tops = gtk_window_list_toplevels();
    pm::HWND dialog = 0;
    for (GList* l = tops; l; l = l->next) {
      auto hwnd = pm::HWND(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(l->data), "pm-hwnd")));
      if (hwnd && gtk_widget_get_visible(GTK_WIDGET(l->data)) && pm::queryWindowId(hwnd) == DLG_ASKTHREEWAY) dialog = hwnd;
    }
    g_list_free(tops);
    if (!dialog) return G_SOURCE_CONTINUE;
    self->title = pm::queryWindowText(dialog);
    self->text = pm::queryWindowText(pm::windowFromId(dialog, DID_ASK_TEXT));
    pm::postMsg(dialog, pm::WM_COMMAND, self->button_, 0);
    self->source_ = 0;
    return G_SOURCE_REMOVE;
  }
  uint16_t button_;
  guint source_;
};

class MainWindow : public BrowserTest {
 protected:
  bool idle() const { return wxViewQueryBusy(browserState.viewWindow) == 0 && browserState.loadProgress == -1; }
  bool waitIdle(int limitMs = 10000) {
    pumpFor(100);
    return pumpUntil([&] { return idle(); }, limitMs);
  }
};

// A navigation asked for while a page loads stops that load; once the engine reports the
// stop, the waiting address loads.
TEST_F(MainWindow, ALoadStoppedForAWaitingAddressLoadsThatAddress) {
  server->set("/slow", {.body = std::string(20000, 'x'), .pieces = 30});
  server->set("/next", {.body = kPage});
  ASSERT_TRUE(start());
  LoadAddress(server->url("/slow").c_str(), 0, 0);
  ASSERT_TRUE(pumpUntil([] { return wxViewQueryBusy(browserState.viewWindow) == 1 && server->hits("/slow") == 1; }));
  FollowAddress(server->url("/next").c_str());
  EXPECT_EQ(browserState.deferredPending, 1);
  EXPECT_TRUE(waitForPage(server->url("/next")));
  EXPECT_EQ(server->hits("/next"), 1);
  EXPECT_EQ(browserState.deferredPending, 0);
  EXPECT_EQ(title(), "Korvid - Shown");
}

// A document the engine does not show is offered for saving: refused, the engine's message
// that follows shows no box, the next one does; "Ext. download" without a program says so;
// OK saves it into the save directory.
TEST_F(MainWindow, TheDownloadQuestion) {
  server->set("/file.zip", {.mime = "application/zip", .body = std::string(8000, 'z')});
  ASSERT_TRUE(start());
  const std::string before = fs::current_path();
  const std::string shown = browserState.currentUrl;
  Boxes boxes;
  {
    ThreeWayAnswer cancel(DID_ASK_BUTTON3);
    LoadAddress(server->url("/file.zip").c_str(), 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return !cancel.text.empty(); }));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(cancel.title, "Korvid - Download");
    EXPECT_NE(cancel.text.find("application/zip"), std::string::npos) << cancel.text;
  }
  EXPECT_TRUE(boxes.seen.empty());
  // A refused download leaves the page shown as the current one, in the URL bar too.
  EXPECT_EQ(std::string(browserState.currentUrl), shown);
  if (browserState.urlCombo && !shown.empty()) EXPECT_EQ(pm::queryWindowText(browserState.urlCombo), shown);
  EXPECT_EQ(browserState.suppressEngineMessage, 0);
  EXPECT_EQ(browserState.downloadUnderway, 0);
  LoadAddress(fileUrl("missing.html").c_str(), 0, 0);
  ASSERT_TRUE(pumpUntil([&] { return boxes.seen.size() == 1; }));
  EXPECT_NE(boxes.seen[0].text.find("missing.html"), std::string::npos);

  {
    ThreeWayAnswer external(DID_ASK_BUTTON2);
    LoadAddress(server->url("/file.zip").c_str(), 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return boxes.seen.size() == 2; }));
    ASSERT_TRUE(waitIdle());
  }
  EXPECT_EQ(boxes.seen[1], (Boxes::Box{"Korvid - Information", "No external download program defined !"}));
  EXPECT_EQ(boxes.seen.size(), 2u);

  snprintf(browserState.saveDirectory, sizeof browserState.saveDirectory, "%s/", folder.c_str());
  {
    ThreeWayAnswer save(DID_ASK_BUTTON1);
    LoadAddress(server->url("/file.zip").c_str(), 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(folder + "/file.zip"); }, 10000));
    ASSERT_TRUE(waitIdle());
  }
  fs::current_path(before);
  EXPECT_EQ(fs::file_size(folder + "/file.zip"), 8000u);
  EXPECT_EQ(browserState.downloadUnderway, 0);
  EXPECT_EQ(boxes.seen.size(), 2u);
}

// Each of the engine's messages shows a box of its own.
TEST_F(MainWindow, EveryEngineMessageShowsABox) {
  ASSERT_TRUE(start());
  Boxes boxes;
  for (const char* name : {"one.html", "two.html"}) {
    LoadAddress(fileUrl(name).c_str(), 0, 0);
    ASSERT_TRUE(waitIdle());
  }
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[0].title, "Korvid - Information");
  EXPECT_NE(boxes.seen[1].text.find("two.html"), std::string::npos);
  EXPECT_STREQ(browserState.loadingUrl, browserState.currentUrl);
}

// A click on the animation window asks for Halt loading; while a download runs, that asks
// first.
TEST_F(MainWindow, AClickOnTheAnimationWindowHaltsTheLoad) {
  ASSERT_TRUE(start());
  browserState.downloadUnderway = 1;
  Boxes boxes(7);   // No: the download goes on
  pm::POINTL centre{22, 22};
  pm::mapWindowPoints(browserState.animationWindow, pm::HWND_DESKTOP, &centre, 1);
  const std::string click = "xdotool mousemove --sync " + testsupport::displayPoint(centre.x, centre.y) + " click 1";
  ASSERT_EQ(system(click.c_str()), 0);
  ASSERT_TRUE(pumpUntil([&] { return !boxes.seen.empty(); }));
  EXPECT_EQ(boxes.seen[0], (Boxes::Box{"Korvid - Download", "A download is underway\nDo you wish to cancel it ?"}));
  browserState.downloadUnderway = 0;
}

// The button bar's clicks are commands with the pointer flag: button 124 after Extra large
// starts again at Small and sets the page's size; a font command the program sends itself
// only moves the mark.
TEST_F(MainWindow, ButtonsGiveTheirCommandsWithThePointerFlag) {
  ASSERT_TRUE(start());
  BrowserState& s = browserState;
  command(4133);
  ASSERT_EQ(s.fontSizeItem, 4133);
  pm::postMsg(s.clientWindow, XUM_BUTTONCLICKED, 124, 0);
  pumpFor(100);
  EXPECT_EQ(s.fontSizeItem, 4130);
  EXPECT_TRUE(menuChecked(4130));
  EXPECT_FALSE(menuChecked(4133));
  WXDisplayOpts opts{};
  ASSERT_EQ(wxViewQueryDisplayOpts(s.viewWindow, &opts, sizeof opts), 0);
  EXPECT_EQ(opts.size, 0);

  const std::string face = opts.face;
  command(4182);
  EXPECT_EQ(s.fontItem, 4182);
  EXPECT_TRUE(menuChecked(4182));
  ASSERT_EQ(wxViewQueryDisplayOpts(s.viewWindow, &opts, sizeof opts), 0);
  EXPECT_EQ(std::string(opts.face), face);

  ASSERT_EQ(s.showHover, 1);
  pm::postMsg(s.clientWindow, XUM_BUTTONCLICKED, 123, 0);
  pumpFor(100);
  EXPECT_EQ(s.showHover, 0);
  EXPECT_FALSE(menuChecked(4230));
  EXPECT_EQ(XuButtonBarIsLatched(&s.buttonBar, 123), 0);
}

// The commands that only tell the user why they cannot go on.
TEST_F(MainWindow, CommandsThatCannotGoOnSaySo) {
  ASSERT_TRUE(start());
  snprintf(browserState.programPath, sizeof browserState.programPath, "%s/no-such-korvid", folder.c_str());
  snprintf(settings.Browser[0].exe, sizeof settings.Browser[0].exe, "%s/no-such-browser", folder.c_str());
  setenv("KORVID_EDITOR", (folder + "/no-such-editor").c_str(), 1);
  struct Case {
    uint16_t command;
    std::string text;
  } cases[] = {
      {4040, "No page loaded"},
      {1017, "No external mirrorer defined !"},
      {1001, "Could not start a Korvid window\n<" + folder + "/no-such-korvid>"},
      {3081, "Could not start another browser window\n<" + folder + "/no-such-browser>"},
      {4060, std::string("Could not open signature file\nE.EXE ") + settings.NewsSig},
  };
  for (const Case& c : cases) {
    Boxes boxes;
    command(c.command);
    ASSERT_TRUE(pumpUntil([&] { return !boxes.seen.empty(); })) << c.command;
    EXPECT_EQ(boxes.seen[0].text, c.text) << c.command;
  }
  unsetenv("KORVID_EDITOR");
  // With images loading by themselves, Load graphics now loads nothing.
  ASSERT_EQ(browserState.autoloadGraphics, 1);
  command(3040);
  EXPECT_EQ(wxViewQueryBusy(browserState.viewWindow), 0);
  EXPECT_STREQ(browserState.loadingUrl, "");
}

// Set current page as homepage writes the profile at once; Save settings stores the working
// copies and the frame's place.
TEST_F(MainWindow, TheHomePageAndTheSettingsAreSaved) {
  writeFile(folder + "/page.html", kPage);
  ASSERT_TRUE(start({folder + "/page.html"}));
  ASSERT_TRUE(waitForPage(fileUrl("page.html")));
  {
    Boxes yes(6);
    command(4040);
    ASSERT_TRUE(pumpUntil([&] { return !yes.seen.empty(); }));
    EXPECT_EQ(yes.seen[0], (Boxes::Box{"Korvid - Set Homepage", "Set current page as new homepage ?"}));
  }
  EXPECT_STREQ(settings.HomePage, fileUrl("page.html").c_str());
  EXPECT_EQ(storedText(profile, "HomePage"), fileUrl("page.html"));
  EXPECT_EQ(storedInt(profile, "BeepAtLoad"), 1);

  command(4220);
  pm::setWindowPos(browserState.frameWindow, 0, 210, 190, 730, 560, pm::SWP_MOVE | pm::SWP_SIZE);
  pumpFor(200);
  command(4310);
  EXPECT_EQ(storedInt(profile, "BeepAtLoad"), 0);
  EXPECT_EQ(settings.WindowPosition.x, 210);
  EXPECT_EQ(settings.WindowPosition.cx, 730);
}

// View source saves the page and opens it in the editor.
TEST_F(MainWindow, ViewSourceOpensThePageInTheEditor) {
  writeFile(folder + "/page.html", kPage);
  const std::string editor = folder + "/editor";
  writeFile(editor, "#!/bin/sh\ncp \"$1\" \"" + folder + "/seen.html\"\n");
  fs::permissions(editor, fs::perms::owner_all);
  setenv("KORVID_EDITOR", editor.c_str(), 1);
  ASSERT_TRUE(start({fileUrl("page.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("page.html")));
  ASSERT_TRUE(menuEnabled(3070));
  command(3070);
  EXPECT_TRUE(pumpUntil([&] { return readFile(folder + "/seen.html") == kPage; }, 10000)) << readFile(folder + "/seen.html");
  unsetenv("KORVID_EDITOR");
}

// The help menu shows the panels of the help library.
TEST_F(MainWindow, TheHelpMenuShowsItsPanels) {
  setenv("KORVID_HELP", (std::string(getenv("KORVID_SOURCE")) + "/help").c_str(), 1);
  ASSERT_TRUE(start());
  EXPECT_FALSE(pm::isWindowVisible(browserState.help.instance));
  command(65010);
  EXPECT_TRUE(pumpUntil([] { return pm::isWindowVisible(browserState.help.instance); }));
  unsetenv("KORVID_HELP");
}

}  // namespace
}  // namespace mwtest
