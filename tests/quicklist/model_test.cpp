// The tree model: where new items go, the 250 places, removal, the icons by kind, the
// texts stored into items, visits, and moving within the tree.
#include <climits>
#include <string>

#include "quicklist/fixture.h"

namespace {

using namespace qltest;

// Exercises the QuickList tree directly, through insertion, filling, showing, moving and removal,
// without any files or dialogs. An item is inserted first, which takes one of 250 places, then
// given its texts, and then shown, which brings its container record up to date. The selection is
// shared state that decides where QuickListAddLink puts a new link, so tests select an item before
// adding. recordOf reaches the container's record, which lies directly in front of the item, to
// check its icon and text.
pm::RECORDCORE* recordOf(QuickListItem* item) { return reinterpret_cast<pm::RECORDCORE*>(item) - 1; }

// The order matters: the item must exist before it can be filled, and showing it comes last so
// that the record follows the final texts. A null result means that all places are used.
QuickListItem* addFolder(QuickListItem* parent, const char* title) {
  QuickListItem* f = QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, parent);
  if (!f) return nullptr;
  QuickListFillItem(f, QUICKLIST_FOLDER, title, "-----------");
  QuickListShowItem(f);
  return f;
}

// Unlike QuickListAddLink, this takes an explicit parent and so works whatever is selected. It
// returns null when no place is left.
QuickListItem* addLink(QuickListItem* parent, const char* title, const char* url = "http://x/") {
  QuickListItem* l = QuickListInsertLink(QUICKLIST_LAST_IN_FOLDER, parent);
  if (!l) return nullptr;
  QuickListFillItem(l, QUICKLIST_LINK, title, url);
  QuickListShowItem(l);
  return l;
}

using ModelTest = QuickListTest;

TEST_F(ModelTest, LinksGoIntoASelectedFolderAndAfterASelectedLink) {
  QuickListItem* root = freshRoot();
  QuickListItem* first = QuickListAddLink("first", "http://a/");
  ASSERT_NE(first, nullptr);
  QuickListAddLink("second", "http://b/");
  EXPECT_EQ(treeText(), "Korvid QuickList[first,second]");
  // With the root selected, links went to its end; with a link selected, the new one goes right
  // behind it and becomes its sibling.
  QuickListSelect(first);
  QuickListAddLink("after first", "http://c/");
  EXPECT_EQ(treeText(), "Korvid QuickList[first,after first,second]");
  EXPECT_EQ(QuickListParent(first), root);
  EXPECT_EQ(QuickListParent(root), nullptr);

  QuickListItem* added = find("after first");
  EXPECT_EQ(added->kind, QUICKLIST_LINK);
  EXPECT_STREQ(added->link, "http://c/");
  EXPECT_EQ(added->firstVisit, today());
  EXPECT_EQ(added->latestVisit, today());
  EXPECT_EQ(added->visits, 0);
  EXPECT_EQ(added->selectionMark, 0);
}

TEST_F(ModelTest, NothingIsAddedWithoutASelection) {
  // This inserts the root without selecting it, so both calls below have no position to work from
  // and must return null instead of picking one.
  QuickListInsertDefaultRoot();
  EXPECT_EQ(QuickListAddLink("x", "http://x/"), nullptr);
  EXPECT_EQ(QuickListInsertFolder(QUICKLIST_AT_SELECTION), nullptr);
  EXPECT_EQ(treeText(), "Korvid QuickList[]");
}

TEST_F(ModelTest, The250PlacesAreUsedOnceUntilEverythingIsRemoved) {
  QuickListItem* root = freshRoot();
  // The root is the first insertion, so the loop makes the 2nd to the 249th and leaves exactly one
  // place.
  for (int i = 2; i <= 249; ++i) ASSERT_NE(addLink(root, "l"), nullptr) << "insertion " << i;
  QuickListItem* last = addLink(root, "250th");
  ASSERT_NE(last, nullptr);
  // Removing gives no place back: the 251st insertion fails and nothing changes.
  QuickListRemoveItem(last);
  std::string before = treeText();
  EXPECT_EQ(addLink(root, "251st"), nullptr);
  EXPECT_EQ(QuickListAddLink("251st", "http://x/"), nullptr);
  // A new root needs a place like any other item, so it is refused too.
  EXPECT_EQ(QuickListInsertRoot(), nullptr);
  EXPECT_EQ(treeText(), before);

  QuickListRemoveAll();
  EXPECT_EQ(QuickListFirstTopLevel(), nullptr);
  root = QuickListInsertDefaultRoot();
  // Removing everything starts the count again: the root and 249 links fill all 250 places, and
  // the next one fails.
  for (int i = 2; i <= 250; ++i) ASSERT_NE(addLink(root, "again"), nullptr) << "insertion " << i;
  EXPECT_EQ(addLink(root, "one more"), nullptr);
}

TEST_F(ModelTest, AFolderGoesWithEverythingInsideIt) {
  QuickListItem* root = freshRoot();
  QuickListItem* f = addFolder(root, "F");
  // The link lies two levels below F, so removing F has to go deeper than its direct children.
  addLink(addFolder(f, "G"), "deep");
  addLink(f, "b");
  addLink(root, "c");
  QuickListRemoveItem(f);
  EXPECT_EQ(treeText(), "Korvid QuickList[c]");
  QuickListRemoveItem(root);
  EXPECT_EQ(treeText(), "");
  // The selection must not keep pointing at an item that went with the root. With none left,
  // adding a link has nowhere to go and returns null.
  EXPECT_EQ(QuickListSelectedItem(), nullptr);
  EXPECT_EQ(QuickListAddLink("nowhere", "http://x/"), nullptr);
}

TEST_F(ModelTest, IconsFollowTheKindAndTheAddress) {
  // The number is the icon's index: 0 is for folders, 2 to 4 follow the start of the address in
  // any letter case, and 1 serves every other link, the empty address included.
  const struct {
    const char* url;
    int kind;
  } cases[] = {
      {"http://a/", 1}, {"mailto:me@x", 2}, {"MAILTO:ME@X", 2}, {"ftp://f/", 3},
      {"FTP://f/", 3},  {"file:///tmp", 4}, {"news:comp.os", 1}, {"", 1},
  };
  QuickListItem* root = freshRoot();
  EXPECT_EQ(recordOf(root)->hbmBitmap, browserState.quickList.icons[0]);
  EXPECT_EQ(XuContainerIsFolder(recordOf(root)), 1);
  for (const auto& c : cases) {
    QuickListItem* l = addLink(root, "l", c.url);
    EXPECT_EQ(recordOf(l)->hbmBitmap, browserState.quickList.icons[c.kind]) << c.url;
    EXPECT_EQ(XuContainerIsFolder(recordOf(l)), 0);
  }
  // A new address shows the icon of its kind once the item is shown again.
  QuickListItem* l = addLink(root, "l", "http://a/");
  setField(l->link, "mailto:x@y");
  QuickListShowItem(l);
  EXPECT_EQ(recordOf(l)->hbmBitmap, browserState.quickList.icons[2]);
  // The addresses are compared, not the letters: the record shows the item's own title buffer, so
  // a changed title needs no copy.
  EXPECT_EQ(recordOf(l)->pszTree, l->title);
}

TEST_F(ModelTest, TextsBecomeOneLineCutTo127BytesOfWholeCharacters) {
  freshRoot();
  std::string longTitle(200, 'a');
  QuickListItem* l = QuickListAddLink(longTitle.c_str(), ("http://" + longTitle).c_str());
  EXPECT_EQ(std::string(l->title), std::string(127, 'a'));
  EXPECT_EQ(std::string(l->link).size(), 127u);

  // A run of line ends becomes one blank, and runs at either end vanish. The two-byte letter after
  // 126 bytes would need 128, so it is dropped whole; after 125 bytes it ends exactly at 127 and
  // stays.
  const struct {
    std::string in, out;
  } cases[] = {
      {"one\r\ntwo", "one two"},
      {"one\n\n\ntwo\rthree", "one two three"},
      {"\r\nhttp://x/\r\n", "http://x/"},
      {std::string(126, 'a') + "\xC3\xA4", std::string(126, 'a')},   // no half of a letter
      {std::string(125, 'a') + "\xC3\xA4", std::string(125, 'a') + "\xC3\xA4"},
  };
  for (const auto& c : cases) {
    // Room for 127 bytes and the closing null, the same size that the cut assumes.
    char field[128];
    QuickListSetText(field, c.in.c_str());
    EXPECT_EQ(std::string(field), c.out) << c.in;
  }
}

TEST_F(ModelTest, AVisitDatesTheLinkAndCountsIt) {
  QuickListItem* l = addLink(freshRoot(), "l");
  // An empty first date stands for a link never visited, so the visit has to fill it. Once set, it
  // stays, as the second visit shows.
  l->firstVisit[0] = 0;
  setField(l->latestVisit, "19990101");
  l->visits = 4;
  QuickListRecordVisit(l);
  EXPECT_EQ(l->firstVisit, today());
  EXPECT_EQ(l->latestVisit, today());
  EXPECT_EQ(l->visits, 5);
  setField(l->firstVisit, "19990101");
  // At the largest int the count has to stand still, since adding one more would overflow.
  l->visits = INT_MAX;
  QuickListRecordVisit(l);
  EXPECT_STREQ(l->firstVisit, "19990101");
  EXPECT_EQ(l->visits, INT_MAX);
}

TEST_F(ModelTest, MovingKeepsItemsAndPlacesAndRefusesAFolderIntoItself) {
  QuickListItem* root = freshRoot();
  QuickListItem* a = addFolder(root, "A");
  QuickListItem* b = addFolder(a, "B");
  QuickListItem* c = addFolder(b, "C");
  QuickListItem* link = addLink(root, "l");
  addLink(b, "in B");
  // Read after all insertions, to be compared once the moves are done.
  int32_t taken = browserState.quickList.count;

  // A folder moved below itself would cut its branch off from the root, so the target's parents
  // have to be checked all the way up, not just the target.
  EXPECT_EQ(QuickListMoveItem(a, c), 0) << "into its own grandchild";
  EXPECT_EQ(QuickListMoveItem(a, b), 0) << "into its own child";
  EXPECT_EQ(QuickListMoveItem(a, a), 0) << "into itself";
  EXPECT_EQ(treeText(), "Korvid QuickList[A[B[C[],in B]],l]");

  QuickListSelect(b);
  // The target's kind decides the place: behind a link as its sibling, or inside a folder.
  ASSERT_EQ(QuickListMoveItem(b, link), 1) << "after a link";
  EXPECT_EQ(treeText(), "Korvid QuickList[A[],l,B[C[],in B]]");
  // B was selected before the move and must still be, together with its contents. The link added
  // at the end relies on this and lands in B.
  EXPECT_EQ(QuickListSelectedItem(), b);
  EXPECT_EQ(QuickListParent(b), root);
  ASSERT_EQ(QuickListMoveItem(link, c), 1) << "into a folder";
  EXPECT_EQ(treeText(), "Korvid QuickList[A[],B[C[l],in B]]");
  EXPECT_EQ(browserState.quickList.count, taken) << "a move takes no place";
  // The moved records stay whole items of the container.
  QuickListItem* more = QuickListAddLink("after B's selection", "http://x/");
  EXPECT_EQ(QuickListParent(more), b);
}

TEST_F(ModelTest, ADirectEditLeavesOneLine) {
  QuickListItem* l = addLink(freshRoot(), "l");
  // Writes into the title as an edit within the container would, line ends included.
  // QuickListTitleEdited then has to tidy the same buffer in place.
  setField(l->title, "new\ntitle\r\n");
  QuickListTitleEdited(l);
  EXPECT_STREQ(l->title, "new title");
  EXPECT_EQ(recordOf(l)->pszTree, l->title);
}

}  // namespace
