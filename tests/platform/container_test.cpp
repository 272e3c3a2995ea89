// The container tree: driven by its messages and by input on its real GTK widget, with
// the notifications its owner receives compared against expected tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ctl_container.h"
#include "platform/internal.h"
#include "platform/queue.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "support/pump.h"

using namespace pm;
using testsupport::pumpUntil;

namespace {

// Runs the loop until GTK has nothing left to do now (layout happens when idle).
void settle() {
  // A fatal failure here returns from settle() alone, so a caller carries on after a timeout and
  // its own checks must cope with rows that are not laid out.
  ASSERT_TRUE(pumpUntil([] { return !gtk_events_pending(); }, 10000));
}

constexpr uint16_t kCnrId = 1105;
// Extra bytes asked for behind each record. alloc() copies the title there with strcpy and no
// length check, so a title may have at most 127 characters.
constexpr size_t kTitleBytes = 128;

// What the owner saw: the code and the record the notification is about.
struct Note {
  uint16_t code;
  // Compared by address. It is null for the focus codes and for a context menu away from the rows.
  RECORDCORE* record;
  bool operator==(const Note& o) const { return code == o.code && record == o.record; }
};
// Shared log: ownerProc appends to it, and SetUp empties it once the tree is built. Tests clear it
// again where they need to tell stages apart.
std::vector<Note> notes;
// Details that Note does not hold. SetUp does not reset them, so a value means something only
// after a notification that sets it.
uint32_t lastEmphasisMask = 0, lastEnterKey = 0, lastReallocSize = 0;
uintptr_t lastDragged = 0;
// What ownerProc returns to CN_REALLOCPSZ. SetUp puts it back to TRUE, so a refusal in one test
// does not reach the next.
MRESULT reallocAnswer = TRUE;
RECORDCORE* dropFolder = nullptr;   // the only record that takes a drop

// gtest finds this by argument-dependent lookup and uses it to show the notes when two lists
// differ.
void PrintTo(const Note& n, std::ostream* os) { *os << "{" << n.code << ", " << n.record << "}"; }

// The type behind mp2 depends on the code. The default takes mp2 as the record itself, so a code
// whose mp2 points to a structure needs its own case, or the log would hold the structure's
// address as a record.
RECORDCORE* recordOfNote(uint16_t code, MPARAM mp2) {
  switch (code) {
    case CN_ENTER: {
      auto* n = reinterpret_cast<NOTIFYRECORDENTER*>(mp2);
      lastEnterKey = n->fKey;
      return n->pRecord;
    }
    case CN_EMPHASIS: {
      auto* n = reinterpret_cast<NOTIFYRECORDEMPHASIS*>(mp2);
      lastEmphasisMask = n->fEmphasisMask;
      return n->pRecord;
    }
    case CN_BEGINEDIT:
    case CN_ENDEDIT:
    case CN_REALLOCPSZ: {
      auto* e = reinterpret_cast<CNREDITDATA*>(mp2);
      // The three edit codes share one structure, but the size is kept for CN_REALLOCPSZ alone, so
      // that the CN_ENDEDIT after it does not overwrite it.
      if (code == CN_REALLOCPSZ) lastReallocSize = e->cbText;
      return e->pRecord;
    }
    case CN_DRAGOVER:
    case CN_DROP: {
      auto* d = reinterpret_cast<CNRDRAGINFO*>(mp2);
      lastDragged = d->pDragInfo->item.ulItemID;
      return d->pRecord;
    }
    case CN_INITDRAG: return reinterpret_cast<CNRDRAGINIT*>(mp2)->pRecord;
    case CN_SETFOCUS:
    case CN_KILLFOCUS: return nullptr;
    default: return reinterpret_cast<RECORDCORE*>(mp2);
  }
}

// The low half of mp1 is the control's id and the high half the notification code. Messages other
// than WM_CONTROL from the container go on to the default procedure.
MRESULT ownerProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CONTROL || short1FromMp(mp1) != kCnrId) return defWindowProc(hwnd, msg, mp1, mp2);
  uint16_t code = short2FromMp(mp1);
  RECORDCORE* r = recordOfNote(code, mp2);
  // Logged before the answer is chosen, so refused edits and refused drops appear in the log too.
  notes.push_back({code, r});
  if (code == CN_REALLOCPSZ) return reallocAnswer;
  // The reply holds the drop indicator in its low half and the operation in its high half. Without
  // the test of r, a pointer over no record would equal a null dropFolder and be offered a drop.
  if (code == CN_DRAGOVER) return mpFrom2Short(r && r == dropFolder ? DOR_DROP : DOR_NODROP, DO_MOVE);
  return 0;
}

// Keeps the order of arrival and drops the other codes, so a test can compare an exact sequence
// without listing notifications it does not care about.
std::vector<Note> notesOf(std::initializer_list<uint16_t> codes) {
  std::vector<Note> out;
  for (const Note& n : notes)
    if (std::find(codes.begin(), codes.end(), n.code) != codes.end()) out.push_back(n);
  return out;
}

class ContainerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Both classes must be registered before SetUp creates windows of them; once for the suite is
    // enough.
    detail::registerContainerClass();
    registerClass("CnrTestOwner", ownerProc, 0, 0);
  }
  void SetUp() override {
    owner_ = createWindow(HWND_DESKTOP, "CnrTestOwner", "", WS_VISIBLE, 50, 50, 300, 300, 0,
                          HWND_TOP, 1);
    ASSERT_TRUE(owner_);
    // The test window is passed both as parent and as owner, and with kCnrId as the id, which is
    // what ownerProc filters on.
    cnr_ = createWindow(owner_, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL, 0, 0, 300, 300,
                        owner_, HWND_TOP, kCnrId);
    ASSERT_TRUE(cnr_);
    view_ = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(detail::find(cnr_)->inner)));
    // The tests click at positions in the view's bin window, so the view has to be on screen
    // before cell positions are asked for.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(view_)); }));
    a_ = add("Folder A", CMA_END);
    b_ = add("Item B", CMA_FIRST);
    // Placed after b_, so B must already be in the tree; likewise D and E need A as their parent.
    c_ = add("Item C", b_);
    d_ = add("Item D", CMA_END, a_);
    e_ = add("Item E", CMA_FIRST, a_);
    settle();   // GTK lays the rows out when idle
    // Whatever was notified while the tree was being built is dropped, so each test starts with an
    // empty log.
    notes.clear();
    reallocAnswer = TRUE;
    dropFolder = nullptr;
  }
  void TearDown() override { destroyWindow(owner_); }

  // The title is stored in the record's own extra bytes, so pszTree has no separate memory to
  // free.
  RECORDCORE* alloc(const char* title) {
    auto* r = reinterpret_cast<RECORDCORE*>(sendMsg(cnr_, CM_ALLOCRECORD, kTitleBytes, 1));
    if (!r) return nullptr;
    r->pszTree = static_cast<char*>(recordData(r));
    strcpy(r->pszTree, title);
    return r;
  }
  // order is either the record to insert after or a marker such as CMA_END cast to a pointer. The
  // answer is the number of top-level records after a top-level insert, or 0 when the insert is
  // refused.
  MRESULT insert(RECORDCORE* r, RECORDCORE* order, RECORDCORE* parent, uint32_t count = 1) {
    RECORDINSERT ri{sizeof(RECORDINSERT), order, parent, TRUE, CMA_TOP, count};
    return sendMsg(cnr_, CM_INSERTRECORD, reinterpret_cast<MPARAM>(r), reinterpret_cast<MPARAM>(&ri));
  }
  RECORDCORE* add(const char* title, uintptr_t marker, RECORDCORE* parent = nullptr) {
    return add(title, cmaMarker(marker), parent);
  }
  RECORDCORE* add(const char* title, RECORDCORE* order, RECORDCORE* parent = nullptr) {
    RECORDCORE* r = alloc(title);
    EXPECT_TRUE(r && insert(r, order, parent));
    return r;
  }
  // Three kinds of answer: the related record's address, 0 when there is no such relative, and -1
  // when r is not in the tree.
  MRESULT query(RECORDCORE* r, uint16_t cmd) {
    return sendMsg(cnr_, CM_QUERYRECORD, reinterpret_cast<MPARAM>(r),
                   mpFrom2Short(cmd, CMA_ITEMORDER));
  }
  MRESULT rec(RECORDCORE* r) { return reinterpret_cast<MRESULT>(r); }

  // Where the record's text is drawn, in the view's bin window.
  GdkRectangle cellOf(RECORDCORE* r) {
    // Searches the model for the row whose column 0 holds this record's address. A record that is
    // not in the model gives a rectangle of zeros.
    GtkTreeModel* m = gtk_tree_view_get_model(view_);
    GtkTreePath* found = nullptr;
    // The callback must convert to a plain function pointer and so cannot capture; the record and
    // the place for the result travel through this structure.
    struct Search { RECORDCORE* r; GtkTreePath** found; } s{r, &found};
    gtk_tree_model_foreach(
        m,
        [](GtkTreeModel* model, GtkTreePath* p, GtkTreeIter* it, gpointer data) -> gboolean {
          auto* s = static_cast<Search*>(data);
          gpointer rp = nullptr;
          gtk_tree_model_get(model, it, 0, &rp, -1);
          // The path belongs to the walk and is gone after the callback, hence the copy, which is
          // freed below. Returning true on the match ends the walk.
          if (rp == s->r) *s->found = gtk_tree_path_copy(p);
          return rp == s->r;
        },
        &s);
    GdkRectangle area{};
    if (found) gtk_tree_view_get_cell_area(view_, found, gtk_tree_view_get_column(view_, 0), &area);
    if (found) gtk_tree_path_free(found);
    return area;
  }
  // Hands GTK a made-up button event, so the container is reached through GTK's own event
  // handling. x and y are in the bin window, like the rectangles from cellOf().
  void button(GdkEventType type, int button, int x, int y, guint state = 0) {
    GdkEvent* ev = gdk_event_new(type);
    GdkWindow* bin = gtk_tree_view_get_bin_window(view_);
    // gdk_event_free() drops a reference to the event's window, so the event must be given one of
    // its own.
    ev->button.window = GDK_WINDOW(g_object_ref(bin));
    ev->button.send_event = TRUE;
    ev->button.time = eventTime_ += 10;
    ev->button.x = x;
    ev->button.y = y;
    gint rx = 0, ry = 0;
    // The root position is worked out from the same point, so that code reading either pair of
    // coordinates sees the same place.
    gdk_window_get_root_coords(bin, x, y, &rx, &ry);
    ev->button.x_root = rx;
    ev->button.y_root = ry;
    ev->button.button = static_cast<guint>(button);
    ev->button.state = state;
    gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
  }
  // A double click is made of two plain press and release pairs, with no GDK_2BUTTON_PRESS event.
  // Their times step by 10, which puts the two presses 20 apart.
  void clickRecord(RECORDCORE* r, int b = 1, guint state = 0, int clicks = 1) {
    GdkRectangle a = cellOf(r);
    for (int i = 0; i < clicks; ++i) {
      button(GDK_BUTTON_PRESS, b, a.x + a.width / 2, a.y + a.height / 2, state);
      button(GDK_BUTTON_RELEASE, b, a.x + a.width / 2, a.y + a.height / 2, state);
    }
    settle();
  }
  // Null when no cell is being edited, which the editing test uses to see that closing removed the
  // entry.
  GtkEntry* editEntry() {
    GtkCellArea* area = gtk_cell_layout_get_area(GTK_CELL_LAYOUT(gtk_tree_view_get_column(view_, 0)));
    GtkCellEditable* e = gtk_cell_area_get_edit_widget(area);
    return e && GTK_IS_ENTRY(e) ? GTK_ENTRY(e) : nullptr;
  }

  HWND owner_ = 0, cnr_ = 0;
  GtkTreeView* view_ = nullptr;
  RECORDCORE *a_ = nullptr, *b_ = nullptr, *c_ = nullptr, *d_ = nullptr, *e_ = nullptr;
  // Time stamp for made-up events, raised by 10 before each use. gtest builds a new fixture object
  // for each test, so it starts again from 100000.
  guint32 eventTime_ = 100000;
};

// Top level B, C, A (from inserting A at the end, B first, C after B); inside A: E, D.
TEST_F(ContainerTest, InsertsFirstLastAfterAndUnderAFolderInItemOrder) {
  // A null expected record stands for the answer 0: A is the last at top level, and B has no
  // children. The -1 for a record outside the tree is checked separately below.
  struct Case { RECORDCORE* from; uint16_t cmd; RECORDCORE* expected; } cases[] = {
      {nullptr, static_cast<uint16_t>(CMA_FIRST), b_}, {b_, static_cast<uint16_t>(CMA_NEXT), c_},
      {c_, static_cast<uint16_t>(CMA_NEXT), a_},       {a_, static_cast<uint16_t>(CMA_NEXT), nullptr},
      {c_, static_cast<uint16_t>(CMA_PREV), b_},       {a_, CMA_FIRSTCHILD, e_},
      {e_, static_cast<uint16_t>(CMA_NEXT), d_},       {a_, CMA_LASTCHILD, d_},
      {d_, CMA_PARENT, a_},                            {b_, CMA_FIRSTCHILD, nullptr},
      {nullptr, static_cast<uint16_t>(CMA_LAST), a_},
  };
  for (const Case& k : cases)
    EXPECT_EQ(query(k.from, k.cmd), rec(k.expected)) << "relation " << k.cmd;

  RECORDCORE* loose = alloc("loose");
  EXPECT_EQ(query(loose, static_cast<uint16_t>(CMA_NEXT)), -1);
  EXPECT_EQ(insert(loose, cmaMarker(CMA_END), loose), 0) << "a parent outside the tree";

  // Two records chained by the allocation go in one after the other.
  auto* pair = reinterpret_cast<RECORDCORE*>(sendMsg(cnr_, CM_ALLOCRECORD, 8, 2));
  ASSERT_TRUE(pair && pair->preccNextRecord);
  // Three top-level records plus the two new ones make 5; D and E inside A are not counted.
  EXPECT_EQ(insert(pair, c_, nullptr, 2), 5);
  EXPECT_EQ(query(c_, static_cast<uint16_t>(CMA_NEXT)), rec(pair));
  EXPECT_EQ(query(pair, static_cast<uint16_t>(CMA_NEXT)), rec(pair->preccNextRecord));
  EXPECT_EQ(insert(pair, cmaMarker(CMA_END), nullptr), 0) << "already in the tree";

  CNRINFO info{};
  EXPECT_EQ(sendMsg(cnr_, CM_QUERYCNRINFO, reinterpret_cast<MPARAM>(&info), sizeof info),
            static_cast<MRESULT>(sizeof info));
  // The top level is now B, C, the pair and A. The refused insert just before must have left the
  // count alone.
  EXPECT_EQ(info.cRecords, 5u);
}

TEST_F(ContainerTest, ExpandingAndSelectingNotifyTheOwner) {
  EXPECT_TRUE(sendMsg(cnr_, CM_EXPANDTREE, rec(a_)));
  EXPECT_TRUE(a_->flRecordAttr & CRA_EXPANDED);
  EXPECT_TRUE(sendMsg(cnr_, CM_SETRECORDEMPHASIS, rec(d_), mpFrom2Short(1, CRA_SELECTED)));
  EXPECT_TRUE(lastEmphasisMask & CRA_SELECTED);
  // The search starts from the first record and also finds a selected one inside a folder, here D
  // in A.
  EXPECT_EQ(sendMsg(cnr_, CM_QUERYRECORDEMPHASIS, rec(cmaMarker(CMA_FIRST)), CRA_SELECTED), rec(d_));
  clickRecord(b_);
  EXPECT_EQ(sendMsg(cnr_, CM_QUERYRECORDEMPHASIS, rec(cmaMarker(CMA_FIRST)), CRA_SELECTED), rec(b_));
  EXPECT_FALSE(d_->flRecordAttr & CRA_SELECTED);
  EXPECT_TRUE(sendMsg(cnr_, CM_COLLAPSETREE, rec(a_)));
  // D appears twice under CN_EMPHASIS: once when the message selects it, and once when the click
  // on B takes the selection away, just before B gains it.
  std::vector<Note> expected = {{CN_EXPANDTREE, a_}, {CN_EMPHASIS, d_}, {CN_EMPHASIS, d_},
                                {CN_EMPHASIS, b_}, {CN_COLLAPSETREE, a_}};
  EXPECT_EQ(notesOf({CN_EXPANDTREE, CN_COLLAPSETREE, CN_EMPHASIS}), expected);
}

TEST_F(ContainerTest, DoubleClickAndEnterOpenTheRecord) {
  clickRecord(c_, 1, 0, 2);
  // Only one CN_EMPHASIS, because the second click lands on a record that is already selected.
  EXPECT_EQ(notesOf({CN_EMPHASIS, CN_ENTER}),
            (std::vector<Note>{{CN_EMPHASIS, c_}, {CN_ENTER, c_}}));
  EXPECT_EQ(lastEnterKey, 0u);

  // Without a window manager the toplevel is told itself that it has the focus, after it
  // is told that it has lost it, in case X gave it the focus with the pointer over it.
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  for (bool hasFocus : {false, true}) {
    // Clearing on each pass drops the double click's CN_ENTER and anything from the loss of focus.
    // The counts below thus cover the toplevel gaining focus, setFocus() and the Return key.
    notes.clear();
    GdkEvent* in = gdk_event_new(GDK_FOCUS_CHANGE);
    in->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    in->focus_change.in = hasFocus;
    gtk_widget_send_focus_change(top, in);
    gdk_event_free(in);
  }
  EXPECT_TRUE(setFocus(cnr_));
  EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(view_)));
  // Exactly one, whether the toplevel's focus or the call to setFocus() brought it.
  EXPECT_EQ(notesOf({CN_SETFOCUS}).size(), 1u);
  GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
  ev->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_))));
  ev->key.keyval = GDK_KEY_Return;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                        GDK_KEY_Return, &keys, &n) && n > 0)
    ev->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);   // bindings look at it
  g_free(keys);
  ev->key.time = eventTime_ += 10;
  gdk_event_set_device(ev, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(ev);
  gdk_event_free(ev);
  // C is still the current record from the double click, so Return opens it; the flag is 1 for the
  // key where it was 0 for the mouse.
  EXPECT_EQ(notesOf({CN_ENTER}), (std::vector<Note>{{CN_ENTER, c_}}));
  EXPECT_EQ(lastEnterKey, 1u);
}

TEST_F(ContainerTest, RemovingOneRecordOrAll) {
  RECORDCORE* one[] = {c_};
  // The message takes an array of record pointers with their number in the low half of mp2. It
  // answers with the top-level records left, here B and A.
  EXPECT_EQ(sendMsg(cnr_, CM_REMOVERECORD, reinterpret_cast<MPARAM>(one), mpFrom2Short(1, CMA_INVALIDATE)), 2);
  EXPECT_EQ(query(b_, static_cast<uint16_t>(CMA_NEXT)), rec(a_));
  EXPECT_EQ(query(c_, static_cast<uint16_t>(CMA_NEXT)), -1);
  // Removing a record that is not in the tree gives -1, since 0 already means that none are left.
  EXPECT_EQ(sendMsg(cnr_, CM_REMOVERECORD, reinterpret_cast<MPARAM>(one), mpFrom2Short(1, 0)), -1);

  // A folder goes with what it holds; the records stay allocated unless freed.
  RECORDCORE* folder[] = {a_};
  EXPECT_EQ(sendMsg(cnr_, CM_REMOVERECORD, reinterpret_cast<MPARAM>(folder), mpFrom2Short(1, 0)), 1);
  EXPECT_EQ(query(e_, static_cast<uint16_t>(CMA_NEXT)), -1);
  EXPECT_EQ(insert(a_, cmaMarker(CMA_END), nullptr), 2);
  // D and E left the tree together with A and do not come back with it, so A is now an empty
  // folder.
  EXPECT_EQ(query(a_, CMA_FIRSTCHILD), 0);

  // A count of 0 removes everything, and CMA_FREE also frees what was in the tree, so a_ and b_
  // must not be used after this. C was taken out earlier and is still allocated.
  EXPECT_EQ(sendMsg(cnr_, CM_REMOVERECORD, 0, mpFrom2Short(0, CMA_FREE | CMA_INVALIDATE)), 0);
  EXPECT_EQ(query(nullptr, static_cast<uint16_t>(CMA_FIRST)), 0);
  RECORDCORE* kept[] = {c_};
  EXPECT_TRUE(sendMsg(cnr_, CM_FREERECORD, reinterpret_cast<MPARAM>(kept), 1));
  EXPECT_FALSE(sendMsg(cnr_, CM_FREERECORD, reinterpret_cast<MPARAM>(kept), 1)) << "freed twice";
}

// The owner's answer to CN_REALLOCPSZ decides whether the edited text is stored.
TEST_F(ContainerTest, DirectEditingAsksTheOwnerBeforeStoringTheText) {
  // The order matters: the refused second edit must leave the text that the first one stored.
  struct Case { MRESULT answer; const char* typed; const char* stored; } cases[] = {
      {TRUE, "Renamed B", "Renamed B"},
      {FALSE, "Refused", "Renamed B"},
  };
  for (const Case& k : cases) {
    notes.clear();
    reallocAnswer = k.answer;
    CNREDITDATA ed{sizeof ed, cnr_, b_, nullptr, nullptr, 0, kCnrId};
    ASSERT_TRUE(sendMsg(cnr_, CM_OPENEDIT, reinterpret_cast<MPARAM>(&ed)));
    // The entry exists only while the edit is open, so it is fetched anew in each round and not
    // used after CM_CLOSEEDIT.
    GtkEntry* entry = editEntry();
    ASSERT_TRUE(entry);
    gtk_entry_set_text(entry, k.typed);
    EXPECT_TRUE(sendMsg(cnr_, CM_CLOSEEDIT));
    // A refusal changes only the stored text; the owner gets the same three notifications in both
    // rounds.
    EXPECT_EQ(notesOf({CN_BEGINEDIT, CN_REALLOCPSZ, CN_ENDEDIT}),
              (std::vector<Note>{{CN_BEGINEDIT, b_}, {CN_REALLOCPSZ, b_}, {CN_ENDEDIT, b_}}));
    // The size includes the terminating zero: 10 for "Renamed B" and 8 for "Refused".
    EXPECT_EQ(lastReallocSize, strlen(k.typed) + 1);
    EXPECT_STREQ(b_->pszTree, k.stored);
    EXPECT_FALSE(editEntry());
  }
  EXPECT_FALSE(sendMsg(cnr_, CM_CLOSEEDIT)) << "nothing is being edited";
}

TEST_F(ContainerTest, ContextMenuNamesTheRecordUnderThePointer) {
  clickRecord(c_, 3);
  // A is closed and the last row, so a point three row heights below its top is on no record and
  // the note carries null.
  GdkRectangle last = cellOf(a_);
  button(GDK_BUTTON_PRESS, 3, last.x + 5, last.y + last.height * 3);
  button(GDK_BUTTON_RELEASE, 3, last.x + 5, last.y + last.height * 3);
  EXPECT_EQ(notesOf({CN_CONTEXTMENU}),
            (std::vector<Note>{{CN_CONTEXTMENU, c_}, {CN_CONTEXTMENU, nullptr}}));
  EXPECT_TRUE(notesOf({CN_EMPHASIS}).empty()) << "the context menu leaves the selection";
}

// A drag of B: over the item C the owner refuses, over the folder A it takes the drop.
// The pointer's moves are those GTK's drag source would make; GDK delivers them to the
// tree as a drop site in this process.
TEST_F(ContainerTest, DraggingAsksTheOwnerAboutEachRecordUnderThePointer) {
  dropFolder = a_;
  GdkRectangle from = cellOf(b_);
  // No release follows, because the drag starts with the button held down.
  button(GDK_BUTTON_PRESS, 1, from.x + 5, from.y + from.height / 2);
  GdkDragContext* ctx = gtk_drag_begin_with_coordinates(
      GTK_WIDGET(view_), gtk_drag_source_get_target_list(GTK_WIDGET(view_)), GDK_ACTION_MOVE, 1,
      nullptr, from.x + 5, from.y + from.height / 2);
  ASSERT_TRUE(ctx);
  // Keeps the context valid until the end of the test, even after GTK has finished the drag.
  g_object_ref(ctx);
  // A has to come last, since the drop happens where the pointer was moved to last.
  for (RECORDCORE* over : {c_, a_}) {
    GdkRectangle at = cellOf(over);
    gint rx = 0, ry = 0;
    gdk_window_get_root_coords(gtk_tree_view_get_bin_window(view_), at.x + 5,
                               at.y + at.height / 2, &rx, &ry);
    GdkWindow* dest = nullptr;
    GdkDragProtocol protocol = GDK_DRAG_PROTO_NONE;
    gdk_drag_find_window_for_screen(ctx, nullptr, gdk_screen_get_default(), rx, ry, &dest,
                                    &protocol);
    ASSERT_TRUE(dest);
    gdk_drag_motion(ctx, dest, protocol, rx, ry, GDK_ACTION_MOVE, GDK_ACTION_MOVE,
                    eventTime_ += 10);
    // The motion reaches the tree through the event loop, so the test waits until the newest
    // CN_DRAGOVER names the record under the pointer.
    ASSERT_TRUE(pumpUntil([&] {
      auto seen = notesOf({CN_DRAGOVER});
      return !seen.empty() && seen.back().record == over;
    }));
    // The dragged item's id is the address of the record being dragged.
    EXPECT_EQ(lastDragged, reinterpret_cast<uintptr_t>(b_));
    settle();
    GtkTreePath* row = nullptr;
    gtk_tree_view_get_drag_dest_row(view_, &row, nullptr);
    EXPECT_EQ(row != nullptr, over == a_) << "the drop target shows only where it is taken";
    if (row) gtk_tree_path_free(row);
  }
  bool ended = false;
  // The unary plus turns the lambda into the function pointer that G_CALLBACK casts, and the
  // swapped connection passes the flag as first argument.
  gulong watch = g_signal_connect_swapped(view_, "drag-end", G_CALLBACK(+[](bool* flag) {
    *flag = true;
  }), &ended);
  gdk_drag_drop(ctx, eventTime_ += 10);
  EXPECT_TRUE(pumpUntil([&] { return ended; })) << "the drop finishes the drag";
  // The handler points at a local variable, so it must go before the test returns; the view itself
  // lives on until TearDown.
  g_signal_handler_disconnect(view_, watch);
  // A drag that did not end is cancelled, so that it does not run on into the next test.
  if (!ended) gtk_drag_cancel(ctx);
  g_object_unref(ctx);
  // The drag's grab of pointer and keyboard, taken at the X server's time, would outlast
  // the drop's invented time; it is released so that the tests after this one have them.
  gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
  EXPECT_EQ(notesOf({CN_INITDRAG, CN_DROP}),
            (std::vector<Note>{{CN_INITDRAG, b_}, {CN_DROP, a_}}));
}

// A 2 x 2 picture of red and blue, as a record's icon of 16 x 16.
const char* const kRedBlue[] = {"2 2 2 1", "r c #FF0000", "b c #0000FF", "rb", "br"};
// Runs during static initialisation, before any test. The result is kept so that the test can
// check it, and the pair 96, 1 must match the one given to loadBitmap.
const bool redBlueRegistered = registerBitmap(96, 1, kRedBlue);

// What the screen shows of a record's icon: each of its pixels a block of scale x scale
// display pixels of one colour, none of them blended.
TEST_F(ContainerTest, IconsShowSharpAtTheDisplaysScale) {
  ASSERT_TRUE(redBlueRegistered);
  HPS ps = createMemoryPS(1, 1);
  HBITMAP icon = loadBitmap(ps, 96, 1);
  destroyMemoryPS(ps);
  CNRINFO info{};
  info.cb = sizeof info;
  info.flWindowAttr = CV_TREE | CV_ICON | CA_DRAWBITMAP;
  ASSERT_TRUE(sendMsg(cnr_, CM_SETCNRINFO, reinterpret_cast<MPARAM>(&info), CMA_FLWINDOWATTR));
  // The field is written directly into the record, so the container learns of it only from the
  // CM_INVALIDATERECORD that follows.
  c_->hbmBitmap = icon;
  sendMsg(cnr_, CM_INVALIDATERECORD, 0, 0);
  settle();
  int red = 0, blended = 0;
  // Called again and again until red shows up, so both counts start from zero each time. The
  // picture spans the bin window's full width, because cellOf() gives the place of the text and
  // not of the icon.
  auto look = [&] {
    GdkRectangle row = cellOf(c_);
    GdkWindow* bin = gtk_tree_view_get_bin_window(view_);
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(bin, 0, row.y, gdk_window_get_width(bin), row.height);
    red = blended = 0;
    if (!shot) return false;
    const guchar* px = gdk_pixbuf_read_pixels(shot);
    int stride = gdk_pixbuf_get_rowstride(shot), n = gdk_pixbuf_get_n_channels(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
      for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
        const guchar* p = px + y * stride + x * n;
        if (p[0] == 0xFF && p[1] == 0 && p[2] == 0) ++red;
        // Counts mixtures of the two colours: no green, with red and blue both in the middle
        // range. A pixel of 80 00 80 in hex counts, while pure red or pure blue does not.
        if (p[1] == 0 && p[0] > 0x20 && p[0] < 0xE0 && p[2] > 0x20 && p[2] < 0xE0) ++blended;
      }
    g_object_unref(shot);
    return red > 0;
  };
  ASSERT_TRUE(testsupport::pumpUntil(look, 5000)) << "the icon is drawn at the next frame";
  testsupport::pumpFor(50);
  // Counts once more after a short wait, so the checks use the settled picture and not the first
  // frame that held some red.
  look();
  const int scale = desktopScale();
  // Half of the icon's 256 pixels are red: 128 display pixels at scale 1, and 512 at scale 2.
  EXPECT_EQ(red, 16 * 16 / 2 * scale * scale);
  EXPECT_EQ(blended, 0);
  // The record must let go of the bitmap before it is deleted, or a later redraw would use a
  // deleted one.
  c_->hbmBitmap = nullptr;
  sendMsg(cnr_, CM_INVALIDATERECORD, 0, 0);
  deleteBitmap(icon);
}

// The QuickList's view: tree, icons, tree lines and bitmaps, with its own tree marks.
TEST_F(ContainerTest, TreeBitmapsStandInForTheExpanders) {
  HPS ps = createMemoryPS(1, 1);
  CNRINFO info{};
  info.cb = sizeof info;
  info.flWindowAttr = 0x420044;
  info.slTreeBitmapOrIcon = {10, 10};
  info.hbmExpanded = loadBitmap(ps, 0, 149);
  info.hbmCollapsed = loadBitmap(ps, 0, 148);
  destroyMemoryPS(ps);
  ASSERT_TRUE(info.hbmExpanded && info.hbmCollapsed);
  // The flags in the last argument name the fields to take from info, so each field set above
  // needs its flag here.
  ASSERT_TRUE(sendMsg(cnr_, CM_SETCNRINFO, reinterpret_cast<MPARAM>(&info),
                      CMA_FLWINDOWATTR | CMA_SLTREEBITMAPORICON | CMA_TREEBITMAP));
  EXPECT_TRUE(gtk_tree_view_get_enable_tree_lines(view_));
  // GTK's own expanders are off, so a click on a mark opens the folder only if the container
  // handles it itself.
  EXPECT_FALSE(gtk_tree_view_get_show_expanders(view_));
  settle();

  GdkRectangle cell = cellOf(a_);
  GdkRectangle background{};
  GtkTreeViewColumn* column = gtk_tree_view_get_column(view_, 0);
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_path_at_pos(view_, cell.x + 1, cell.y + 1, &path, nullptr, nullptr, nullptr);
  ASSERT_TRUE(path);
  // The cell area begins at the text, whereas the background area begins at the row's left edge,
  // where the mark of a top-level folder stands.
  gtk_tree_view_get_background_area(view_, path, column, &background);
  gtk_tree_path_free(path);
  // The first click opens A and the second closes it. The same position serves for both, because
  // A's children appear below its row and do not move it.
  for (int i = 0; i < 2; ++i) {
    button(GDK_BUTTON_PRESS, 1, background.x + 6, cell.y + cell.height / 2);
    button(GDK_BUTTON_RELEASE, 1, background.x + 6, cell.y + cell.height / 2);
    settle();
  }
  EXPECT_EQ(notesOf({CN_EXPANDTREE, CN_COLLAPSETREE}),
            (std::vector<Note>{{CN_EXPANDTREE, a_}, {CN_COLLAPSETREE, a_}}));
  deleteBitmap(info.hbmExpanded);
  deleteBitmap(info.hbmCollapsed);
}

}  // namespace
