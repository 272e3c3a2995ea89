// The container wrapper driven through its operations and the container's notifications:
// the sunken edge, the pool that only moves forward, the places of insertions, records'
// icons and texts, queries in item order, and which notifications are sent, posted or answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "controls/xucontainer.h"
#include "controls/xuharness.h"
#include "platform/resources.h"

using namespace pm;
using xutest::Msg;

namespace {

// Drives a container inside its wrapper window and checks the tree, the record pool and what the
// owner hears. Records come from a chain allocated at creation; insertions take them in chain
// order, and an emptied container starts again at the first. Every test calls make first, and add
// fills a record's data before XuContainerSetRecord shows it. The container reports to the
// wrapper, which passes selected notifications on to the owner; the fixture subclasses the owner
// to record them. Posted messages show up only after the loop has run.
constexpr uint32_t kModule = 96;
constexpr int32_t kId = 1105;
constexpr uint32_t kStyle = CCS_SINGLESEL | CCS_AUTOPOSITION;

// The caller's data behind each header, laid out as the browser's items begin.
struct ItemData {
  int32_t kind;
  char title[XU_CONTAINER_TEXT_SIZE];
  char after[16];   // the next field, which an edit must never reach
};
// The extra bytes requested for each record, which must hold an ItemData; the assertion below
// guards this when a field grows.
constexpr int32_t kExtra = 312;
static_assert(sizeof(ItemData) <= kExtra);

void registerImages() {
  static bool done = false;
  if (done) return;
  const char* colors[] = {"#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#00FFFF", "#FF00FF", "#000080"};
  // The registration stands before && done, so the remaining images are still tried after one has
  // failed. A failure leaves done false for the next fixture.
  done = true;
  for (uint32_t id = 1; id <= 7; ++id) done = registerBitmap(kModule, id, xutest::solidXpm(colors[id - 1])) && done;
}

// Records XUM_CONTAINERNOTIFY; the answer to a drag-over is the test's.
MRESULT dragAnswer = 0;
// The owner's own procedure, which gets the messages that are not recorded. It is replaced for
// each fixture, so just one such owner can exist at a time.
WndProc ownerPrevious = nullptr;
MRESULT recordingOwner(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg != XUM_CONTAINERNOTIFY) return ownerPrevious(hwnd, msg, mp1, mp2);
  xutest::received().push_back(Msg{msg, mp1, mp2});
  // The high half of mp1 is the notification code, the low half the container's id. A drag-over is
  // the one notification whose answer the tests can choose.
  return short2FromMp(mp1) == CN_DRAGOVER ? dragAnswer : 0;
}

// The caller's data lies in the record's extra bytes and lives as long as the record's memory.
ItemData* dataOf(RECORDCORE* r) { return static_cast<ItemData*>(recordData(r)); }

// The owner is subclassed before a container exists, so notifications from its creation on are
// recorded. The destructor removes the container while the owner window is still there.
class XuContainerTest : public testing::Test {
 protected:
  XuContainerTest() : owner_(300, 300) {
    registerImages();
    ownerPrevious = subclassWindow(owner_.hwnd, recordingOwner);
  }
  ~XuContainerTest() override {
    if (cnr_.wrapper) XuContainerDestroy(&cnr_);
  }

  // Gives a visible wrapper of 200 by 250; the tests of sizes and edges rely on these numbers.
  void make(int32_t capacity = 250) {
    XuContainerCreate(owner_.hwnd, &cnr_, kId, kExtra, capacity, kStyle);
    XuContainerAddAttributes(&cnr_, 0x420044);
    setWindowPos(cnr_.wrapper, HWND_TOP, 10, 20, 200, 250, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  }
  // A record with its title filled in and shown with the icon of its kind.
  RECORDCORE* add(bool folder, const char* title, RECORDCORE* position, RECORDCORE* reference) {
    RECORDCORE* r = folder ? XuContainerInsertFolder(&cnr_, position, reference)
                           : XuContainerInsertItem(&cnr_, position, reference);
    // There is no record when the pool is used up or when the place asked for cannot be found.
    if (!r) return nullptr;
    ItemData* d = dataOf(r);
    d->kind = folder ? 0 : 1;
    snprintf(d->title, sizeof d->title, "%s", title);
    // The text passed is the copy inside the record, because the record keeps the pointer and not
    // the characters. The title argument could be gone when the record is next painted.
    XuContainerSetRecord(&cnr_, r, folder ? CRA_DROPONABLE : 0, folder ? 0 : 1, d->title);
    return r;
  }
  // The tree in item order, e.g. "R(a,F(b))".
  std::string tree(RECORDCORE* first = nullptr, bool top = true) {
    // The outer call asks the container for the first record; the inner calls start at the child
    // they are given. An empty folder gets no parentheses and looks like an item here, so its kind
    // must be checked separately.
    std::string out;
    RECORDCORE* r = top ? XuContainerQueryRecord(&cnr_, CMA_FIRST, nullptr) : first;
    for (; r; r = XuContainerQueryRecord(&cnr_, CMA_NEXT, r)) {
      if (!out.empty()) out += ",";
      out += dataOf(r)->title;
      if (RECORDCORE* child = XuContainerQueryRecord(&cnr_, CMA_FIRSTCHILD, r))
        out += "(" + tree(child, false) + ")";
    }
    return out;
  }
  // Asks the container window directly, so the values are those that reached it and not those kept
  // by the wrapper.
  CNRINFO info() {
    CNRINFO i{};
    sendMsg(cnr_.container, CM_QUERYCNRINFO, reinterpret_cast<MPARAM>(&i), sizeof i);
    return i;
  }
  // Record n of the allocation chain counted from 0, or null past its end. This is the order of
  // the pool, not that of the tree.
  RECORDCORE* poolRecord(int n) {
    RECORDCORE* r = cnr_.pool;
    while (r && n-- > 0) r = r->preccNextRecord;
    return r;
  }

  xutest::Owner owner_;
  XuContainer cnr_{};
};

// Markers passed where a record pointer is expected. They stand for a place and must not be
// followed as pointers.
RECORDCORE* const kFirst = cmaMarker(CMA_FIRST);
RECORDCORE* const kEnd = cmaMarker(CMA_END);

TEST_F(XuContainerTest, CreationMakesTheWrapperTheContainerAndThePool) {
  make();
  EXPECT_EQ(queryClassName(cnr_.wrapper), "XuContainerClass");
  EXPECT_EQ(queryWindow(cnr_.wrapper, QW_PARENT), owner_.hwnd);
  EXPECT_EQ(queryWindow(cnr_.wrapper, QW_OWNER), owner_.hwnd);
  // The wrapper window keeps the address of the XuContainer, so the structure must stay where it
  // is while the window exists.
  EXPECT_EQ(queryWindowPtr(cnr_.wrapper, QWL_USER), reinterpret_cast<MPARAM>(&cnr_));
  EXPECT_EQ(queryWindow(cnr_.container, QW_PARENT), cnr_.wrapper);
  EXPECT_EQ(queryWindowId(cnr_.container), kId);
  EXPECT_EQ(queryWindowStyle(cnr_.container) & (kStyle | WS_SYNCPAINT), kStyle | WS_SYNCPAINT);
  // The edge takes one pel on each side, which leaves 198 by 248 of the 200 by 250.
  SWP inner = xutest::posOf(cnr_.container);
  EXPECT_EQ((std::vector<int32_t>{inner.x, inner.y, inner.cx, inner.cy}),
            (std::vector<int32_t>{1, 1, 198, 248}));
  EXPECT_TRUE(isWindowVisible(cnr_.container));
  int chained = 0;
  for (RECORDCORE* r = cnr_.pool; r; r = r->preccNextRecord) ++chained;
  EXPECT_EQ(chained, 250);
  EXPECT_EQ((std::vector<int32_t>{cnr_.id, cnr_.capacity, cnr_.count, cnr_.extraSize}),
            (std::vector<int32_t>{kId, 250, 0, kExtra}));
  EXPECT_EQ(cnr_.nextFree, cnr_.pool);
  // The container follows its wrapper when that is resized: 120 by 90 leaves 118 by 88.
  setWindowPos(cnr_.wrapper, 0, 0, 0, 120, 90, SWP_SIZE);
  inner = xutest::posOf(cnr_.container);
  EXPECT_EQ((std::vector<int32_t>{inner.x, inner.y, inner.cx, inner.cy}),
            (std::vector<int32_t>{1, 1, 118, 88}));
}

TEST_F(XuContainerTest, DestroyTakesTheWindowsAway) {
  make();
  XuContainerLoadIcons(&cnr_, kModule, 1, 2);
  XuContainerLoadTreeBitmaps(&cnr_, kModule, 6, 7);
  add(true, "R", kFirst, nullptr);
  // The handles are copied first, so that they can still be asked about after XuContainerDestroy
  // has worked on the structure.
  HWND wrapper = cnr_.wrapper, container = cnr_.container;
  XuContainerDestroy(&cnr_);
  EXPECT_FALSE(isWindow(wrapper));
  EXPECT_FALSE(isWindow(container));
  EXPECT_EQ(cnr_.icons[0], nullptr);
  EXPECT_EQ(cnr_.expandedBitmap, nullptr);
  EXPECT_EQ(cnr_.pool, nullptr);
}

TEST_F(XuContainerTest, WrapperDrawsASunkenEdge) {
  make();
  xutest::Pixels p(cnr_.wrapper);
  ASSERT_TRUE(p.ok);
  uint32_t dark = xutest::rgb(CLR_DARKGRAY), white = xutest::rgb(CLR_WHITE);
  // With y growing upwards, row 249 is the top. The dark lines own the corners at both of their
  // ends, so the light ones start at column 1 and stop at row 248.
  for (int32_t y : {0, 100, 248, 249}) EXPECT_EQ(p.at(0, y), dark) << y;      // left
  for (int32_t x : {0, 1, 100, 199}) EXPECT_EQ(p.at(x, 249), dark) << x;      // top
  for (int32_t x : {1, 100, 199}) EXPECT_EQ(p.at(x, 0), white) << x;          // bottom
  for (int32_t y : {0, 100, 248}) EXPECT_EQ(p.at(199, y), white) << y;        // right
  // Made wider, it keeps no line of its old right edge.
  setWindowPos(cnr_.wrapper, 0, 0, 0, 320, 250, SWP_SIZE);
  xutest::Pixels wider(cnr_.wrapper);
  ASSERT_TRUE(wider.ok);
  for (int32_t y : {50, 100, 200}) EXPECT_EQ(wider.at(199, y), xutest::rgb(CLR_PALEGRAY)) << y;
  EXPECT_EQ(wider.at(319, 100), white);
}

TEST_F(XuContainerTest, AttributesSizesIconsAndTreeBitmapsReachTheContainer) {
  make();
  EXPECT_EQ(info().flWindowAttr, CV_TREE | CV_ICON | CA_TREELINE | CA_DRAWBITMAP);
  // Attributes are added to those already set: the tree view from make is still there beside the
  // title.
  XuContainerAddAttributes(&cnr_, CA_CONTAINERTITLE);
  EXPECT_EQ(info().flWindowAttr, 0x420044u | CA_CONTAINERTITLE);
  XuContainerSetIconSize(&cnr_, 16, 16);
  XuContainerSetTreeIconSize(&cnr_, 10, 10);
  EXPECT_EQ((std::vector<int32_t>{info().slBitmapOrIcon.cx, info().slBitmapOrIcon.cy,
                                  info().slTreeBitmapOrIcon.cx, info().slTreeBitmapOrIcon.cy}),
            (std::vector<int32_t>{16, 16, 10, 10}));
  // Five images fill the places 0 to 4, and the sixth stays null.
  XuContainerLoadIcons(&cnr_, kModule, 1, 2, 3, 4, 5);
  for (int k = 0; k < 5; ++k) EXPECT_NE(cnr_.icons[k], nullptr) << k;
  EXPECT_EQ(cnr_.icons[5], nullptr);
  XuContainerLoadTreeBitmaps(&cnr_, kModule, 6, 7);
  ASSERT_NE(cnr_.expandedBitmap, nullptr);
  ASSERT_NE(cnr_.collapsedBitmap, nullptr);
  EXPECT_EQ(info().hbmExpanded, cnr_.expandedBitmap);
  EXPECT_EQ(info().hbmCollapsed, cnr_.collapsedBitmap);
}

TEST_F(XuContainerTest, PoolOf250LastsUntilRemoveAll) {
  make();
  std::vector<RECORDCORE*> got;
  for (int i = 0; i < 250; ++i) got.push_back(XuContainerInsertFolder(&cnr_, kEnd, nullptr));
  // The pool hands out its records in chain order without skipping one.
  for (int i = 0; i < 250; ++i) ASSERT_EQ(got[i], poolRecord(i)) << i;
  EXPECT_EQ(cnr_.count, 250);
  EXPECT_EQ(XuContainerInsertFolder(&cnr_, kEnd, nullptr), nullptr);
  // Removing three records lowers count to 247 but makes no room: the next free record is already
  // past the end of the chain and does not move back.
  for (int i : {3, 10, 200}) EXPECT_EQ(XuContainerRemoveRecord(&cnr_, got[i]), 1);
  EXPECT_EQ(cnr_.count, 247);
  EXPECT_EQ(XuContainerInsertFolder(&cnr_, kEnd, nullptr), nullptr);
  EXPECT_EQ(XuContainerInsertItem(&cnr_, kEnd, nullptr), nullptr);
  // Emptying the container starts the pool again at its first record. A second call finds nothing
  // to remove and answers 0.
  EXPECT_EQ(XuContainerRemoveAll(&cnr_), 1);
  EXPECT_EQ(XuContainerQueryRecord(&cnr_, CMA_FIRST, nullptr), nullptr);
  EXPECT_EQ(XuContainerRemoveAll(&cnr_), 0);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(XuContainerInsertFolder(&cnr_, kEnd, nullptr), poolRecord(i)) << i;
  EXPECT_EQ(XuContainerInsertFolder(&cnr_, kEnd, nullptr), nullptr);
}

TEST_F(XuContainerTest, RemovedRecordsAreNotHandedOutAgain) {
  make(5);
  RECORDCORE* a = add(true, "a", kEnd, nullptr);
  RECORDCORE* b = add(true, "b", kEnd, nullptr);
  add(true, "c", kEnd, nullptr);
  EXPECT_EQ(XuContainerRemoveRecord(&cnr_, b), 1);
  // The records 0 to 2 are used, so d gets number 3, although b's number 1 is out of the tree
  // again.
  EXPECT_EQ(add(true, "d", kEnd, nullptr), poolRecord(3));
  EXPECT_EQ(tree(), "a,c,d");
  // Taking out the last record by itself rewinds the pool as well.
  for (RECORDCORE* r = XuContainerQueryRecord(&cnr_, CMA_FIRST, nullptr); r;
       r = XuContainerQueryRecord(&cnr_, CMA_FIRST, nullptr))
    EXPECT_EQ(XuContainerRemoveRecord(&cnr_, r), 1);
  // The loop asked for the first record anew each time, because a removed record cannot lead on to
  // the next. With count at 0 the pool begins again, so e below gets record 0.
  EXPECT_EQ(cnr_.count, 0);
  EXPECT_EQ(XuContainerRemoveRecord(&cnr_, a), 0);   // empty
  EXPECT_EQ(add(true, "e", kEnd, nullptr), poolRecord(0));
}

TEST_F(XuContainerTest, RemovingAFolderTakesWhatItHolds) {
  make(10);
  RECORDCORE* root = add(true, "R", kFirst, nullptr);
  RECORDCORE* f = add(true, "F", kEnd, root);
  RECORDCORE* inner = add(false, "i", kEnd, f);
  add(false, "j", kEnd, root);
  EXPECT_EQ(tree(), "R(F(i),j)");
  EXPECT_EQ(XuContainerRemoveRecord(&cnr_, f), 1);
  EXPECT_EQ(tree(), "R(j)");
  // Of four records two have left the tree, but count falls by one, from 4 to 3: it drops once for
  // the call, not once for each record the folder held.
  EXPECT_EQ(cnr_.count, 3);
  EXPECT_EQ(XuContainerRemoveRecord(&cnr_, inner), 0);   // gone with its folder
  EXPECT_EQ(cnr_.count, 3);
}

TEST_F(XuContainerTest, InsertionsGoWhereTheirPositionAndReferenceSay) {
  make(40);
  RECORDCORE* root = add(true, "R", kFirst, nullptr);
  RECORDCORE* f = add(true, "F", kEnd, root);
  RECORDCORE* a = add(false, "a", kEnd, root);
  XuContainerExpand(&cnr_, root);
  XuContainerExpand(&cnr_, f);
  enum Ref { None, Root, Folder, Item };
  // A case builds on the tree left by the ones before it, so a new row in the middle changes the
  // expected text of those that follow.
  struct Case {
    bool folder;
    RECORDCORE* position;   // nullptr, a marker, or kAfterItem for the item a
    Ref reference, selected;
    const char* title;
    const char* after;      // the tree afterwards; nullptr when nothing is inserted
  };
  // A placeholder for the table, exchanged for the record a before the call; it is not passed on.
  RECORDCORE* const kAfterItem = reinterpret_cast<RECORDCORE*>(1);
  const Case cases[] = {
      {false, kFirst, Root, None, "b", "R(b,F,a)"},
      {true, kEnd, Folder, None, "G", "R(b,F(G),a)"},
      {false, kAfterItem, Folder, None, "c", "R(b,F(G,c),a)"},         // last child of F
      {true, kAfterItem, Folder, None, "H", "R(b,F(G,c,H),a)"},
      {false, kAfterItem, Item, None, "d", "R(b,F(G,c,H),a,d)"},       // after a
      {false, kAfterItem, None, Folder, "e", "R(b,F(G,c,H,e),a,d)"},   // the selected folder
      {false, kAfterItem, None, Item, "f", "R(b,F(G,c,H,e),a,f,d)"},   // after the selected a
      {false, kFirst, None, None, "g", "g,R(b,F(G,c,H,e),a,f,d)"},     // first of the top level
      {false, kAfterItem, None, None, "x", nullptr},                     // no reference at all
      {true, nullptr, None, None, "T", "T,g,R(b,F(G,c,H,e),a,f,d)"},
      {true, kEnd, None, None, "U", "T,g,R(b,F(G,c,H,e),a,f,d),U"},
  };
  for (const Case& c : cases) {
    // Indexed by Ref, so the order must be that of the enumeration.
    RECORDCORE* refs[] = {nullptr, root, f, a};
    // An insertion without a reference may go by the selected record. For None the selection of
    // the case before is therefore switched off, or it would decide the place.
    RECORDCORE* selected = refs[c.selected];
    if (selected) XuContainerSelect(&cnr_, selected);
    else if (RECORDCORE* s = XuContainerQuerySelected(&cnr_))
      sendMsg(cnr_.container, CM_SETRECORDEMPHASIS, reinterpret_cast<MPARAM>(s),
              mpFrom2Short(0, CRA_SELECTED));
    ASSERT_EQ(XuContainerQuerySelected(&cnr_), selected) << c.title;
    RECORDCORE* position = c.position == kAfterItem ? a : c.position;
    // Nothing is removed in this test, so count is also the number of the next free record in the
    // chain.
    RECORDCORE* expectedRecord = poolRecord(cnr_.count);
    RECORDCORE* r = add(c.folder, c.title, position, refs[c.reference]);
    if (!c.after) {
      EXPECT_EQ(r, nullptr) << c.title;
      continue;
    }
    EXPECT_EQ(r, expectedRecord) << c.title;
    // The text of the tree does not show whether an empty record is a folder, so the kind is
    // checked here.
    EXPECT_EQ(XuContainerIsFolder(r), c.folder ? 1 : 0) << c.title;
    EXPECT_EQ(tree(), c.after) << c.title;
  }
  EXPECT_EQ(cnr_.nextFree, poolRecord(cnr_.count));   // the refused item took nothing
}

TEST_F(XuContainerTest, SetRecordGivesIconTextsAndAttributes) {
  make();
  XuContainerLoadIcons(&cnr_, kModule, 1, 2, 3, 4, 5, 6);
  HBITMAP own = loadBitmap(nullptr, kModule, 7);
  RECORDCORE* folder = XuContainerInsertFolder(&cnr_, kFirst, nullptr);
  RECORDCORE* item = XuContainerInsertItem(&cnr_, kEnd, folder);
  EXPECT_EQ(folder->cb, sizeof(RECORDCORE));
  // This field holds a mark in place of a bitmap: 0 for a folder and 1 for an item. It must not be
  // drawn or deleted as one.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(folder->hbmMiniBitmap), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(item->hbmMiniBitmap), 1u);
  EXPECT_EQ(XuContainerIsFolder(folder), 1);
  EXPECT_EQ(XuContainerIsFolder(item), 0);
  char* text = dataOf(item)->title;
  strcpy(text, "Item");
  // Numbers from 0 to 5 choose one of the loaded icons, and a bitmap handle is used as it is. The
  // other small numbers, tried up to 0xFFFF, give no icon.
  struct Case { uintptr_t kind; HBITMAP icon; } cases[] = {
      {0, cnr_.icons[0]}, {1, cnr_.icons[1]}, {4, cnr_.icons[4]}, {5, cnr_.icons[5]},
      {reinterpret_cast<uintptr_t>(own), own}, {6, nullptr}, {7, nullptr}, {0xFFFF, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(XuContainerSetRecord(&cnr_, item, 0, c.kind, text), 1);
    EXPECT_EQ(item->hbmBitmap, c.icon) << c.kind;
  }
  // A kind that names no icon draws none, and the shown record paints.
  XuContainerExpand(&cnr_, folder);
  XuContainerSetRecord(&cnr_, item, 0, 7, text);
  // Runs the loop so that the record is painted without an icon.
  xutest::pumpFor(100);
  EXPECT_EQ(item->hbmBitmap, nullptr);
  // The four text pointers are the one passed in, so the buffer must outlive its use by the
  // record; changing it changes the text of all four.
  EXPECT_EQ((std::vector<char*>{item->pszIcon, item->pszText, item->pszName, item->pszTree}),
            (std::vector<char*>(4, text)));
  XuContainerSetRecord(&cnr_, item, CRA_DROPONABLE, 1, text);
  XuContainerSetRecord(&cnr_, item, CRA_RECORDREADONLY, 1, text);
  // The second call did not name CRA_DROPONABLE, yet it is still set: attributes are added and not
  // replaced.
  EXPECT_EQ(item->flRecordAttr & (CRA_DROPONABLE | CRA_RECORDREADONLY),
            CRA_DROPONABLE | CRA_RECORDREADONLY);
  EXPECT_EQ(XuContainerSetRecord(&cnr_, nullptr, 0, 0, text), 0);
  // The bitmap belongs to the test and not to the container, so the container goes first and the
  // test deletes the bitmap afterwards.
  XuContainerDestroy(&cnr_);
  deleteBitmap(own);
}

TEST_F(XuContainerTest, SelectionExpansionAndQueriesInItemOrder) {
  make();
  EXPECT_EQ(XuContainerQuerySelected(&cnr_), nullptr);
  RECORDCORE* root = add(true, "R", kFirst, nullptr);
  RECORDCORE* a = add(false, "a", kEnd, root);
  RECORDCORE* b = add(false, "b", kEnd, root);
  RECORDCORE* top2 = add(true, "S", kEnd, nullptr);
  XuContainerExpand(&cnr_, root);
  EXPECT_TRUE(root->flRecordAttr & CRA_EXPANDED);
  XuContainerSelect(&cnr_, b);
  EXPECT_EQ(XuContainerQuerySelected(&cnr_), b);
  // CMA_NEXT stays on one level: from R it leads to S and not to the child a. The first and last
  // queries need no starting record, and one that is in the pool but not inserted gives null.
  struct Case { uint16_t relation; RECORDCORE* from; RECORDCORE* want; } cases[] = {
      {CMA_FIRST, nullptr, root}, {CMA_LAST, nullptr, top2},   {CMA_NEXT, root, top2},
      {CMA_NEXT, top2, nullptr},  {CMA_FIRSTCHILD, root, a},   {CMA_LASTCHILD, root, b},
      {CMA_NEXT, a, b},           {CMA_PREV, b, a},            {CMA_PARENT, b, root},
      {CMA_FIRSTCHILD, a, nullptr}, {CMA_NEXT, poolRecord(100), nullptr}};   // not inserted
  for (const Case& c : cases)
    EXPECT_EQ(XuContainerQueryRecord(&cnr_, c.relation, c.from), c.want) << c.relation;
}

// What reaches the owner for each notification the container may send the wrapper.
TEST_F(XuContainerTest, NotificationsAreSentPostedOrAnswered) {
  make();
  RECORDCORE* r = add(true, "R", kFirst, nullptr);
  MPARAM rec = reinterpret_cast<MPARAM>(r);
  HWND c = cnr_.container;
  DRAGINFO drag{};
  CNRDRAGINFO over{&drag, r};
  NOTIFYRECORDENTER enter{c, 1, r};
  CNREDITDATA edited{sizeof(CNREDITDATA), c, r, nullptr, &r->pszTree, 5, kId};
  // The length counts the terminating zero, so a text of exactly XU_CONTAINER_TEXT_SIZE is
  // accepted and one byte more is refused.
  CNREDITDATA fits = edited, tooLong = edited;
  fits.cbText = XU_CONTAINER_TEXT_SIZE;
  tooLong.cbText = XU_CONTAINER_TEXT_SIZE + 1;
  CNRDRAGINIT init{c, r, 3, 4, 0, 0};
  NOTIFYRECORDEMPHASIS emphasis{c, r, CRA_SELECTED};
  dragAnswer = mpFrom2Short(DOR_DROP, DO_MOVE);
  // Sent means that the owner has the message before the call returns, Posted that it arrives with
  // the loop, and Kept that the wrapper deals with it alone.
  enum Way { Sent, Posted, Kept };
  struct Case {
    uint16_t id, code;
    const void* data;
    Way way;
    MRESULT result;
    MPARAM forOwner;
  } cases[] = {
      {kId, CN_DRAGOVER, &over, Sent, dragAnswer, reinterpret_cast<MPARAM>(&over)},
      {kId, CN_ENTER, &enter, Posted, 0, rec},
      {kId, CN_ENDEDIT, &edited, Posted, 0, rec},
      {kId, CN_INITDRAG, &init, Posted, 0, rec},
      {kId, CN_EMPHASIS, &emphasis, Posted, 0, rec},
      {kId, CN_CONTEXTMENU, r, Posted, 0, rec},
      {kId, CN_CONTEXTMENU, nullptr, Posted, 0, 0},
      {kId, CN_REALLOCPSZ, &edited, Kept, 1, 0},
      {kId, CN_REALLOCPSZ, &fits, Kept, 1, 0},
      {kId, CN_REALLOCPSZ, &tooLong, Kept, 0, 0},
      {kId, CN_BEGINEDIT, &edited, Kept, 0, 0},
      {kId, CN_DROP, &over, Kept, 0, 0},
      {kId, CN_EXPANDTREE, r, Kept, 0, 0},
      {kId, CN_SETFOCUS, nullptr, Kept, 0, 0},
      {kId + 1, CN_ENTER, &enter, Kept, 0, 0},
      {kId + 1, CN_DRAGOVER, &over, Kept, 0, 0},
  };
  // Lets messages posted while the record was added arrive now, so that they do not count for the
  // first case.
  xutest::pumpFor(50);
  for (const Case& k : cases) {
    xutest::received().clear();
    MPARAM mp1 = mpFrom2Short(k.id, k.code);
    MRESULT result = sendMsg(cnr_.wrapper, WM_CONTROL, mp1, reinterpret_cast<MPARAM>(k.data));
    EXPECT_EQ(result, k.result) << k.code;
    std::vector<Msg> wanted;
    if (k.way != Kept) wanted.push_back(Msg{XUM_CONTAINERNOTIFY, mp1, k.forOwner});
    // Looked at before the loop runs: a posted notification must not be here yet, while a sent one
    // must be.
    EXPECT_EQ(xutest::received(), k.way == Sent ? wanted : std::vector<Msg>{}) << k.code;
    xutest::pumpFor(30);
    // After the loop has run, the one expected message is there, and a sent notification has not
    // been posted as well.
    EXPECT_EQ(xutest::received(), wanted) << k.code;
  }
}

TEST_F(XuContainerTest, SelectingARecordPostsItsEmphasisChange) {
  make();
  RECORDCORE* r = add(true, "R", kFirst, nullptr);
  xutest::pumpFor(50);
  xutest::received().clear();
  XuContainerSelect(&cnr_, r);
  // The change is posted, so the owner hears of it after XuContainerSelect has returned.
  EXPECT_TRUE(xutest::received().empty());
  xutest::pumpFor(50);
  ASSERT_FALSE(xutest::received().empty());
  // The number of messages is left open; there must be at least one, and each must name this
  // record.
  for (const Msg& m : xutest::received())
    EXPECT_EQ(m, (Msg{XUM_CONTAINERNOTIFY, mpFrom2Short(kId, CN_EMPHASIS), reinterpret_cast<MPARAM>(r)}));
}

// Typed titles reach the record's own buffer only when they fit in it.
TEST_F(XuContainerTest, DirectEditingNeverWritesPastTheTitle) {
  make();
  RECORDCORE* r = add(true, "Old", kFirst, nullptr);
  // Fills the field behind the title with a known letter, so that a single byte written too far
  // shows.
  memset(dataOf(r)->after, 'z', sizeof dataOf(r)->after);
  xutest::pointerOver(cnr_.wrapper, 60, 240);
  // Too long by one with its zero, just fitting, far too long: a refused edit keeps the text.
  std::string last = "Old";
  for (size_t length : {XU_CONTAINER_TEXT_SIZE, XU_CONTAINER_TEXT_SIZE - 1, 200u}) {
    std::string typed(length, 'k');
    // The first letter depends on the length, for example s for 200 since 200 % 26 is 18. This
    // tells the typed texts apart, so one left over from another round is noticed.
    typed[0] = static_cast<char>('a' + length % 26);
    CNREDITDATA ed{sizeof(CNREDITDATA), cnr_.container, r, nullptr, nullptr, 0, kId};
    ASSERT_TRUE(sendMsg(cnr_.container, CM_OPENEDIT, reinterpret_cast<MPARAM>(&ed)));
    xutest::run("xdotool key --delay 1 ctrl+a BackSpace");
    xutest::run("xdotool type --delay 0 " + typed);
    // Cleared after the typing, so that just what follows the Return key is searched.
    xutest::received().clear();
    xutest::run("xdotool key Return");
    Msg ended{XUM_CONTAINERNOTIFY, mpFrom2Short(kId, CN_ENDEDIT), reinterpret_cast<MPARAM>(r)};
    // CN_ENDEDIT is expected for the refused texts too, so it tells that editing is over and not
    // that the title has changed.
    EXPECT_TRUE(xutest::pumpUntil([&] {
      auto& got = xutest::received();
      return std::find(got.begin(), got.end(), ended) != got.end();
    })) << length;
    // A text with room for its zero becomes the expected title; after a refused one the title of
    // the round before must still stand.
    if (length < XU_CONTAINER_TEXT_SIZE) last = typed;
    EXPECT_EQ(std::string(dataOf(r)->title), last) << length;
    EXPECT_EQ(std::string(dataOf(r)->after, sizeof dataOf(r)->after), std::string(16, 'z'));
  }
}

}  // namespace
