// Where the keyboard focus goes after the pages of a run, by the option FocusWindow, with
// and without an address on the command line, and the URL bar's text marked or not.
#include <string>

#include "browser.h"
#include "platform/ctl_entry.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"

namespace dlgtest {
namespace {

class Focus : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    for (const char* name : {"a", "b", "c"}) writeFile(file(std::string(name) + ".html"), Page(name, "<p>text</p>"));
  }
  static bool inUrlBar() { return pm::isChild(pm::queryFocus(), browserState.urlCombo); }
  static bool inPage() { return pm::isChild(pm::queryFocus(), browserState.viewWindow); }
  // The window has the focus, as a user's window has it, before the next page.
  bool focusWindow() { return User().at(pm::queryWindowText(browserState.frameWindow)).run(); }
};

TEST_F(Focus, UrlBarFirstWithAnAddressGivesTheUrlBarTheFirstPageOnly) {
  configure([] { settings.FocusWindow = 3; });
  ASSERT_TRUE(start({fileUrl("a.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("a.html")));
  // The start gave the frame the focus before the first page was done.
  ASSERT_TRUE(focusWindow());
  EXPECT_TRUE(pumpUntil(inUrlBar)) << pm::queryFocus();
  EXPECT_EQ(settings.FocusWindow, 0);
  ASSERT_TRUE(show(fileUrl("b.html")));
  EXPECT_TRUE(pumpUntil(inPage));
  ASSERT_TRUE(show(fileUrl("c.html")));
  EXPECT_TRUE(pumpUntil(inPage));
  EXPECT_EQ(settings.FocusWindow, 0);
}

TEST_F(Focus, UrlBarFirstWithoutAnAddressGivesTheUrlBarTwoPages) {
  // Without the tag check (as the tests have it), whose save of each page ends with a
  // page-done update of its own.
  configure([] {
    settings.FocusWindow = 3;
    settings.ReloadHome = 1;
  });
  ASSERT_TRUE(start());
  ASSERT_TRUE(waitForPage(fileUrl("home.html")));
  ASSERT_TRUE(focusWindow());
  EXPECT_EQ(settings.FocusWindow, 3);
  ASSERT_TRUE(show(fileUrl("a.html")));
  EXPECT_TRUE(pumpUntil(inUrlBar));
  EXPECT_EQ(settings.FocusWindow, 0);
  ASSERT_TRUE(show(fileUrl("b.html")));
  EXPECT_TRUE(pumpUntil(inPage));
}

TEST_F(Focus, UrlBarMarksItsTextOnlyWhenAsked) {
  for (int32_t mark : {0, 1}) {
    SCOPED_TRACE(mark);
    configure([&] {
      settings.FocusWindow = 1;
      settings.MarkURLText = mark;
    });
    ASSERT_TRUE(start({fileUrl("a.html")}));
    ASSERT_TRUE(waitForPage(fileUrl("a.html")));
    ASSERT_TRUE(focusWindow());
    ASSERT_TRUE(show(fileUrl("b.html")));
    ASSERT_TRUE(pumpUntil(inUrlBar));
    pumpFor(100);
    const pm::MRESULT selection = pm::sendMsg(browserState.urlCombo, pm::EM_QUERYSEL, 0, 0);
    EXPECT_EQ(pm::short1FromMp(selection), 0);
    EXPECT_EQ(pm::short2FromMp(selection), mark ? fileUrl("b.html").size() : 0u);
    stop();
  }
}

}  // namespace
}  // namespace dlgtest
