// Menu helpers on a frame's real menu bar: items in submenus found by id, enabled,
// checked, renamed, inserted into a submenu and deleted.
#include <gtest/gtest.h>

#include "controls/xuharness.h"
#include "controls/xumenu.h"
#include "platform/menu.h"
#include "platform/resources.h"

namespace {

using namespace pm;

// Runs the menu helpers on the menu bar of a real frame, built from a registered menu definition.
// Each test creates the frame anew and destroys it, so no change carries over to the next. The
// helpers get the bar's handle and an item id and find the item in submenus themselves; the
// outcome is read back through the platform's own menu queries and messages.
constexpr uint32_t kModule = 96;
constexpr uint16_t kMenuId = 1;
// A MENU_SUBMENU entry opens a level that lasts until its MENU_END: the first one closes Recent,
// the second File. Item 111 therefore lies two levels below the bar.
const MenuDef kMenu[] = {
    {MENU_SUBMENU, 100, "~File", 0},
    {MENU_ITEM, 101, "~Open", 0},
    {MENU_SUBMENU, 110, "~Recent", 0},
    {MENU_ITEM, 111, "First", 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_END, 0, nullptr, 0},
    {MENU_SUBMENU, 200, "~View", 0},
    {MENU_ITEM, 201, "~Bar", MIA_CHECKED},
    {MENU_END, 0, nullptr, 0},
};

class XuMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    xutest::setUpLayer();
    registerMenu(kModule, kMenuId, kMenu, std::size(kMenu));
    uint32_t flags = FCF_TITLEBAR | FCF_MENU;
    frame = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "XuTestOwner", "Menus", 0, kModule,
                            kMenuId, &client);
    ASSERT_NE(frame, 0u);
    // XuFrameMenu takes the client window and looks for the menu on its parent, so the frame
    // itself would be the wrong argument.
    menu = XuFrameMenu(client);
    ASSERT_NE(menu, 0u);
  }
  void TearDown() override { destroyWindow(frame); }
  HWND frame = 0, client = 0, menu = 0;
};

TEST_F(XuMenu, FrameMenuIsTheMenuBar) {
  EXPECT_EQ(menu, windowFromId(frame, FID_MENU));
  EXPECT_EQ(XuFrameMenu(frame), 0u) << "a frame's parent has no menu bar";
}

TEST_F(XuMenu, EnableCheckAndTextReachItemsInSubmenus) {
  const struct {
    int32_t (*op)(HWND, uint16_t, int32_t);
    uint16_t attr;
  } ops[] = {{XuEnableMenuItem, MIA_DISABLED}, {XuCheckMenuItem, MIA_CHECKED}};
  // The two attributes have opposite senses: enabling with 0 sets MIA_DISABLED, checking with 0
  // clears MIA_CHECKED. 7 shows that any non-zero value, not just 1, counts as on.
  for (const auto& o : ops) {
    for (uint16_t id : {101, 111, 201}) {
      ASSERT_EQ(o.op(menu, id, 0), 1);
      EXPECT_EQ(menuQueryItemAttr(menu, id, o.attr), o.attr == MIA_DISABLED ? MIA_DISABLED : 0) << id;
      ASSERT_EQ(o.op(menu, id, 7), 1);
      EXPECT_EQ(menuQueryItemAttr(menu, id, o.attr), o.attr == MIA_DISABLED ? 0 : MIA_CHECKED) << id;
    }
    EXPECT_EQ(o.op(menu, 999, 1), 0);
  }
  ASSERT_EQ(XuSetMenuItemText(menu, 111, "~Second"), 1);
  EXPECT_EQ(menuQueryItemText(menu, 111), "~Second");
  EXPECT_EQ(XuSetMenuItemText(menu, 999, "x"), 0);
}

TEST_F(XuMenu, InsertIntoTheSubmenuOfAnItemAndDelete) {
  HWND recent = menuItemSubmenu(menu, 110);
  // The result is the position the item got: 0 puts 112 before "First", and MIT_END then gives 2,
  // behind 112 and 111.
  EXPECT_EQ(XuInsertSubmenuItem(menu, 110, 0, 112, "Newest"), 0);
  EXPECT_EQ(XuInsertSubmenuItem(menu, 110, MIT_END, 113, "Oldest"), 2);
  EXPECT_EQ(sendMsg(recent, MM_ITEMIDFROMPOSITION, 0), 112);
  EXPECT_EQ(sendMsg(recent, MM_ITEMIDFROMPOSITION, 1), 111);
  EXPECT_EQ(menuQueryItemText(menu, 113), "Oldest");
  // Item 101 exists but opens no submenu, and 999 does not exist; both give MIT_ERROR.
  EXPECT_EQ(XuInsertSubmenuItem(menu, 101, 0, 114, "No submenu"), MIT_ERROR);
  EXPECT_EQ(XuInsertSubmenuItem(menu, 999, 0, 114, "No item"), MIT_ERROR);

  ASSERT_EQ(XuDeleteMenuItem(menu, 112), 1);
  EXPECT_FALSE(sendMsg(menu, MM_ISITEMVALID, mpFrom2Short(112, 1)));
  EXPECT_EQ(sendMsg(recent, MM_ITEMIDFROMPOSITION, 0), 111);
  // Item 100 is the File submenu, so Recent and its item 111 go with it, and deleting 100 again
  // finds nothing.
  ASSERT_EQ(XuDeleteMenuItem(menu, 100), 1);
  EXPECT_FALSE(sendMsg(menu, MM_ISITEMVALID, mpFrom2Short(111, 1))) << "went with its submenu";
  EXPECT_EQ(XuDeleteMenuItem(menu, 100), 0);
}

}  // namespace
