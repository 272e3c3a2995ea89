// The menus rebuilt from the settings on the main frame's real menu bar: the other
// browsers under View document with, the recent files in the File menu, and their
// rebuilding when the settings are loaded and applied.
#include <utility>

#include "controls/xumenu.h"
#include "dialogs/recentfiles.h"
#include "launcher/browsermenu.h"
#include "platform/menu.h"
#include "platform/resources.h"
#include "settings_fixture.h"

namespace settingstest {
namespace {

using Items = std::vector<std::pair<uint16_t, std::string>>;

// Rebuilds parts of a real menu bar from the settings and compares the result as lists of ids and
// texts. The menus are registered under a module number, the frame loads them from there, and each
// test changes the settings, calls a build function or loads the settings, and reads the menus
// back. Ids carry the meaning: browsers use 3081 to 3084 and recent files 1071 to 1075 by slot,
// with 1070 for the separator. Items planted in advance under such ids show what a rebuild
// removes.
constexpr uint32_t kModule = 97;
constexpr uint16_t kPopupId = 2;
// Stale items stand where they do not belong: 3081 and 1072 in the Help menu.
const pm::MenuDef kMenuBar[] = {
    {pm::MENU_SUBMENU, 1011, "~File", 0},
    {pm::MENU_ITEM, 1010, "~Open file...", 0},
    {pm::MENU_SEPARATOR, pm::MENU_SEPARATOR_ID, nullptr, 0},
    {pm::MENU_ITEM, 1099, "E~xit program", 0},
    {pm::MENU_END, 0, nullptr, 0},
    {pm::MENU_SUBMENU, 3000, "~View", 0},
    {pm::MENU_ITEM, 3060, "~Presentation mode", 0},
    {pm::MENU_SUBMENU, 3080, "View document ~with", 0},
    {pm::MENU_END, 0, nullptr, 0},
    {pm::MENU_END, 0, nullptr, 0},
    {pm::MENU_SUBMENU, 5000, "~Help", 0},
    {pm::MENU_ITEM, 5001, "Help ~index", 0},
    {pm::MENU_ITEM, 3081, "Stale browser", 0},
    {pm::MENU_ITEM, 1072, "Stale file", 0},
    {pm::MENU_END, 0, nullptr, 0},
};
// The stale 3084 stands inside the submenu that is rebuilt. The first set of titles has no fourth
// browser, so the item must be gone after the first build.
const pm::MenuDef kPopup[] = {
    {pm::MENU_ITEM, 2010, "~Back", 0},
    {pm::MENU_SUBMENU, 3080, "View document ~with", 0},
    {pm::MENU_ITEM, 3084, "Stale browser", 0},
    {pm::MENU_END, 0, nullptr, 0},
};
// The File menu's own items must stay in front, unchanged, however often the recent files are
// rebuilt.
const Items kFileItems = {{1010, "~Open file..."}, {pm::MENU_SEPARATOR_ID, ""}, {1099, "E~xit program"}};

// The items of this menu itself, in their order.
Items itemsOf(pm::HWND menu) {
  Items items;
  int32_t count = int32_t(pm::sendMsg(menu, pm::MM_QUERYITEMCOUNT, 0, 0));
  for (int32_t pos = 0; pos < count; ++pos) {
    // The text is asked for by id, not by position, so two items with the same id in one menu
    // would show the same text. A separator gives an empty one.
    auto id = uint16_t(pm::sendMsg(menu, pm::MM_ITEMIDFROMPOSITION, pos, 0));
    items.emplace_back(id, pm::menuQueryItemText(menu, id));
  }
  return items;
}

// Reads four entries without checking, so the vector must have at least that many; empty strings
// stand for unused slots.
void setTitles(const std::vector<std::string>& titles) {
  for (int i = 0; i < 4; ++i)
    snprintf(settings.BrowserTitle[i], sizeof settings.BrowserTitle[i], "%s", titles[i].c_str());
}

// Needs five entries, for the same reason.
void setLatestFiles(const std::vector<std::string>& files) {
  for (int i = 0; i < 5; ++i)
    snprintf(settings.LatestFile[i], sizeof settings.LatestFile[i], "%s", files[i].c_str());
}

class MenusTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Both menus have to be registered before the main window is made, because its frame loads the
    // bar from this module.
    pm::registerMenu(kModule, 1, kMenuBar, int(std::size(kMenuBar)));
    pm::registerMenu(kModule, kPopupId, kPopup, int(std::size(kPopup)));
  }
  // Kept out of SetUp so that the last test can run without a window. A failed ASSERT in here only
  // leaves this function, not the test that called it.
  void withMenuBar() {
    makeWindows(false, kModule);
    bar = XuFrameMenu(browserState.clientWindow);
    ASSERT_NE(bar, 0u);
  }
  // Looked up anew on each call, so that a rebuild which replaced the submenu would still be seen.
  Items browsers() const { return itemsOf(pm::menuItemSubmenu(bar, 3080)); }
  Items fileMenu() const { return itemsOf(pm::menuItemSubmenu(bar, 1011)); }
  Items helpMenu() const { return itemsOf(pm::menuItemSubmenu(bar, 5000)); }
  pm::HWND bar = 0;
};

TEST_F(MenusTest, BrowsersWithATitleBecomeTheViewDocumentWithItems) {
  struct Case {
    std::vector<std::string> titles;
    Items expected;
  };
  const Case cases[] = {
      {{"Net~scape", "", "Web~Explorer", ""}, {{3081, "Net~scape"}, {3083, "Web~Explorer"}}},
      {{"", "Two", "", "Four"}, {{3082, "Two"}, {3084, "Four"}}},
      {{"A", "B", "C", "D"}, {{3081, "A"}, {3082, "B"}, {3083, "C"}, {3084, "D"}}},
      {{"", "", "", ""}, {}},
  };
  withMenuBar();
  pm::HWND popup = pm::loadMenu(browserState.clientWindow, kModule, kPopupId);
  ASSERT_NE(popup, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles[0] + "|" + c.titles[1] + "|" + c.titles[2] + "|" + c.titles[3]);
    setTitles(c.titles);
    // The second round finds the items of the first. A build that only appended would show each
    // browser twice.
    for (int round = 0; round < 2; ++round) {
      // The bar is given the View menu's id and the popup the submenu's own, and the result must
      // be the same in both. Ids follow the slot, not the position: with slot 2 empty, the third
      // browser stays 3083.
      BuildBrowserMenu(bar, 3000);
      EXPECT_EQ(browsers(), c.expected) << "round " << round;
      BuildBrowserMenu(popup, 3080);
      EXPECT_EQ(itemsOf(pm::menuItemSubmenu(popup, 3080)), c.expected) << "popup, round " << round;
    }
  }
  // Stale browser items are removed by id wherever they stand in the bar, but the ids of recent
  // files are left alone.
  EXPECT_EQ(helpMenu(), (Items{{5001, "Help ~index"}, {1072, "Stale file"}})) << "only 3081 is gone";
  EXPECT_EQ(itemsOf(popup), (Items{{2010, "~Back"}, {3080, "View document ~with"}}));
  // The popup was loaded by the test and has to be destroyed by it.
  pm::destroyWindow(popup);
}

TEST_F(MenusTest, RecentFilesFollowTheFileMenuBehindASeparator) {
  struct Case {
    std::vector<std::string> files;
    Items added;
  };
  // A gap further down only leaves out its own id, as with 1072 in the second case. An empty first
  // slot means no list at all, so the file in slot 2 isn't shown and no separator is added.
  const Case cases[] = {
      {{"/a/one.htm", "/b/two.htm", "/c/three.htm", "/d/four.htm", "/e/five.htm"},
       {{1070, ""}, {1071, "/a/one.htm"}, {1072, "/b/two.htm"}, {1073, "/c/three.htm"},
        {1074, "/d/four.htm"}, {1075, "/e/five.htm"}}},
      {{"/a/one.htm", "", "/c/three.htm", "", ""},
       {{1070, ""}, {1071, "/a/one.htm"}, {1073, "/c/three.htm"}}},
      {{"", "/b/two.htm", "", "", ""}, {}},
      {{"", "", "", "", ""}, {}},
  };
  withMenuBar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files[0] + "|" + c.files[1]);
    setLatestFiles(c.files);
    Items expected = kFileItems;
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    for (int round = 0; round < 2; ++round) {
      BuildRecentFilesMenu(browserState.clientWindow);
      EXPECT_EQ(fileMenu(), expected) << "round " << round;
    }
    // Cleared first, so that the style reads 0 when the item isn't found and the comparison below
    // holds in both cases.
    pm::MENUITEM separator{};
    bool found = pm::sendMsg(bar, pm::MM_QUERYITEM, pm::mpFrom2Short(1070, 1),
                             reinterpret_cast<pm::MPARAM>(&separator)) != 0;
    EXPECT_EQ(found, !c.added.empty());
    EXPECT_EQ(separator.afStyle & pm::MIS_SEPARATOR, found ? pm::MIS_SEPARATOR : 0);
  }
  EXPECT_EQ(helpMenu(), (Items{{5001, "Help ~index"}, {3081, "Stale browser"}})) << "only 1072 is gone";
  BuildRecentFilesMenu(0);   // no main window: nothing to do, and no crash
}

TEST_F(MenusTest, LoadingAndApplyingRebuildTheMenusFromTheProfile) {
  withMenuBar();
  pm::HINI h = startProfile(108);
  // Only slots 1 and 3 are stored, and the slots without a stored title must not show up in the
  // menu.
  writeText(h, "Browser1Title", "First");
  writeText(h, "Browser3Title", "Th~ird");
  writeText(h, "LatestFile1", "/x/old.htm");
  writeText(h, "LatestFile2", "/x/new.htm");
  finishProfile(h);
  LoadSettings();
  EXPECT_EQ(browsers(), (Items{{3081, "First"}, {3083, "Th~ird"}}));
  Items expected = kFileItems;
  expected.insert(expected.end(), {{1070, ""}, {1071, "/x/old.htm"}, {1072, "/x/new.htm"}});
  EXPECT_EQ(fileMenu(), expected);

  // One title is dropped, one is new and one is kept, so applying has to remove, add and preserve
  // in one go, without a load in between.
  setTitles({"", "Second", "Th~ird", ""});
  ASSERT_TRUE(ApplySettings());
  EXPECT_EQ(browsers(), (Items{{3082, "Second"}, {3083, "Th~ird"}}));
}

TEST_F(MenusTest, FirstStartListsTheDefaultBrowsers) {
  withMenuBar();
  LoadSettings();
  Items titles;
  // The expected list takes in all four slots unconditionally, so the test also fails if a default
  // browser has no title.
  for (int i = 0; i < 4; ++i) titles.emplace_back(uint16_t(3081 + i), settings.BrowserTitle[i]);
  EXPECT_EQ(browsers(), titles);
  EXPECT_EQ(titles[2].second, "Web~Explorer");
  EXPECT_EQ(fileMenu(), kFileItems);
}

TEST_F(MenusTest, QuickListPositionSurvivesALoadAndSaveWithoutAClientWindow) {
  for (int32_t position : {1, 2, 0}) {
    SCOPED_TRACE(position);
    pm::HINI h = startProfile(108);
    writeInt(h, "QuickListPosition", position);
    finishProfile(h);
    // A value that no round uses: if the load left the position alone, 7 would remain.
    browserState.quickListPosition = 7;
    LoadSettings();
    EXPECT_EQ(browserState.quickListPosition, position);
    // No window exists to ask for the current position, so the loaded one must be written back and
    // not lost.
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(storedInt(path, "QuickListPosition"), position);
  }
}

}  // namespace
}  // namespace settingstest
