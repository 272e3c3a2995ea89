// Find in document from the user's side: Ctrl+S, the text typed, Find first and Find next
// by their keys, the wrap flag and the direction changed in the dialog, and the match the
// engine then selects in the page.
#include <string>

#include "browser.h"
#include "dialogs/dialog.h"
#include "engine/view.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "state/browserstate.h"

namespace dlgtest {
namespace {

constexpr const char* kTitle = "Korvid - Find in document";

class Find : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    writeFile(file("fruit.html"), Page("Fruit", "<p id='m1'>one apple</p><p>pear</p><p id='m2'>two Apple</p>"
                                                "<p id='m3'>three APPLE</p>"));
  }
  // The paragraph that holds the selection: the match shown.
  static std::string selected() {
    auto json = engine::runScript(engine::viewOf(browserState.viewWindow),
                                  "var s = getSelection(); return s.rangeCount ? s.anchorNode.parentNode.id : '';",
                                  nullptr);
    return json && json->size() >= 2 ? json->substr(1, json->size() - 2) : "";
  }
  bool shows(const std::string& id) { return pumpUntil([&] { return selected() == id; }, 3000); }
  bool keys(const std::string& keys) { return User().at(kTitle).keys(keys).run(); }
};

TEST_F(Find, FindNextWithAndWithoutWrapAndBackward) {
  ASSERT_TRUE(start({fileUrl("fruit.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("fruit.html")));
  ASSERT_TRUE(User().at("Korvid - Fruit").keys("ctrl+s").at(kTitle).type("apple").keys("Return").run());
  EXPECT_TRUE(shows("m1"));
  ASSERT_TRUE(keys("alt+n"));
  EXPECT_TRUE(shows("m2"));
  ASSERT_TRUE(keys("alt+n"));
  EXPECT_TRUE(shows("m3"));
  // Wrap at end is on: past the last match the search starts again at the top.
  ASSERT_TRUE(keys("alt+n"));
  EXPECT_TRUE(shows("m1"));

  // Off (Tab goes from the text to the check box): the last match stays.
  ASSERT_TRUE(keys("Tab space"));
  EXPECT_EQ(browserState.findWrap, 0);
  ASSERT_TRUE(keys("alt+n"));
  EXPECT_TRUE(shows("m2"));
  ASSERT_TRUE(keys("alt+n"));
  EXPECT_TRUE(shows("m3"));
  ASSERT_TRUE(keys("alt+n"));
  pumpFor(300);
  EXPECT_EQ(selected(), "m3");

  // Backward: Find first (Enter) starts at the bottom, Find next goes up.
  ASSERT_TRUE(keys("alt+b"));
  EXPECT_EQ(browserState.findForward, 0);
  ASSERT_TRUE(keys("Return"));
  EXPECT_TRUE(shows("m3"));
  ASSERT_TRUE(keys("alt+n"));
  EXPECT_TRUE(shows("m2"));
  // Forward with the pointer, twice: chosen when it is chosen already, it stays forward.
  pm::HWND forward = pm::windowFromId(ShownWindow(kTitle), DID_FIND_FORWARD);
  ASSERT_TRUE(User().pointerTo(forward, 6, 6).click(1).run());
  EXPECT_EQ(browserState.findForward, 1);
  ASSERT_TRUE(User().click(1).run());
  EXPECT_EQ(browserState.findForward, 1);
  ASSERT_TRUE(keys("alt+n"));
  EXPECT_TRUE(shows("m3"));
  ASSERT_TRUE(User().at(kTitle).keys("Escape").gone(kTitle).run());
}

// The text and the match found last live on in the next dialog; an empty text searches
// nothing and says so in the status line.
TEST_F(Find, TheStateIsKeptAndAnEmptyTextSaysSo) {
  ASSERT_TRUE(start({fileUrl("fruit.html")}));
  ASSERT_TRUE(waitForPage(fileUrl("fruit.html")));
  browserState.findWrap = browserState.findForward = 1;
  ASSERT_TRUE(User().at("Korvid - Fruit").keys("ctrl+s").at(kTitle).type("apple").keys("Return").run());
  EXPECT_TRUE(shows("m1"));
  ASSERT_TRUE(User().at(kTitle).keys("Escape").gone(kTitle).run());
  std::string text;
  DialogWatch watch(kTitle, [&](pm::HWND dlg) { text = pm::queryDlgItemText(dlg, DID_FIND_TEXT); });
  ASSERT_TRUE(User().at("Korvid - Fruit").keys("ctrl+s").at(kTitle).keys("alt+n").run());
  EXPECT_EQ(text, "apple");
  EXPECT_TRUE(shows("m2"));
  ASSERT_TRUE(keys("ctrl+a BackSpace Return alt+n"));
  pumpFor(300);
  EXPECT_EQ(statusText(), "Find: type the text to look for first.");
  EXPECT_EQ(selected(), "m2");
  ASSERT_TRUE(User().at(kTitle).keys("Escape").gone(kTitle).run());
}

}  // namespace
}  // namespace dlgtest
