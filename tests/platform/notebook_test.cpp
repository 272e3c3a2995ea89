// The notebook and the value set: driven by their messages and by input on their real
// windows, with the notifications their owner receives compared against expected tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ctl_notebook.h"
#include "platform/ctl_valueset.h"
#include "platform/gpi.h"
#include "platform/internal.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "support/pump.h"

using namespace pm;
using testsupport::pumpUntil;

namespace {

// Runs the loop until GTK has nothing left to do now (layout happens when idle).
void settle() {
  // The fatal assertion returns only from this helper, so a timeout is recorded as a failure while
  // the calling test runs on.
  ASSERT_TRUE(pumpUntil([] { return !gtk_events_pending(); }, 10000));
}

constexpr uint16_t kBookId = 401, kValueSetId = 506;

// A notification: its code and two numbers (pages turned from and to, or row and column).
struct Note {
  uint16_t code;
  uint32_t a, b;
  // EXPECT_EQ on whole vectors needs this, so a missing, extra or misplaced notification fails the
  // comparison.
  bool operator==(const Note& o) const { return code == o.code && a == o.a && b == o.b; }
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Note.
void PrintTo(const Note& n, std::ostream* os) { *os << "{" << n.code << ", " << n.a << ", " << n.b << "}"; }
// Shared with ownerProc, a plain function with no access to the fixture. ControlTest::SetUp()
// resets both this and keepPage, so nothing carries over between tests.
std::vector<Note> notes;
bool keepPage = false;   // the owner refuses every turn

// Splits mp1 into control id (low half) and notification code (high half). The notebook passes a
// pointer in mp2, the value set packs row and column into it. Other value set codes are dropped,
// so expected tables list only VN_SELECT and VN_ENTER.
MRESULT ownerProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_CONTROL) return defWindowProc(hwnd, msg, mp1, mp2);
  uint16_t id = short1FromMp(mp1), code = short2FromMp(mp1);
  if (id == kBookId) {
    auto* n = reinterpret_cast<PAGESELECTNOTIFY*>(mp2);
    notes.push_back({code, n->ulPageIdCur, n->ulPageIdNew});
    // Zeroing the new page id refuses the turn. The note is stored first, so it still names the
    // page that was asked for.
    if (code == BKN_PAGESELECTEDPENDING && keepPage) n->ulPageIdNew = 0;
  } else if (id == kValueSetId && (code == VN_SELECT || code == VN_ENTER)) {
    notes.push_back({code, short1FromMp(mp2), short2FromMp(mp2)});
  }
  return 0;
}

// Hands a press and then a release to GTK directly, without the event queue, so the handlers have
// run on return. x and y count from the top left of the given GdkWindow.
void pressOn(GdkWindow* window, int x, int y, GdkEventType type = GDK_BUTTON_PRESS) {
  GdkEvent* ev = gdk_event_new(type);
  // gdk_event_free() drops a reference to the window, so the event must own one.
  ev->button.window = GDK_WINDOW(g_object_ref(window));
  ev->button.send_event = TRUE;
  ev->button.time = GDK_CURRENT_TIME;
  ev->button.x = x;
  ev->button.y = y;
  ev->button.button = 1;
  gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_main_do_event(ev);
  ev->type = GDK_BUTTON_RELEASE;
  gtk_main_do_event(ev);
  gdk_event_free(ev);
}

class ControlTest : public testing::Test {
 protected:
  // Runs once for each derived suite, so these registrations are repeated when both suites run in
  // one process.
  static void SetUpTestSuite() {
    detail::registerNotebookClass();
    detail::registerValueSetClass();
    registerClass("BookTestOwner", ownerProc, 0, 0);
    registerClass("BookTestPage", defWindowProc, 0, 0);
  }
  void SetUp() override {
    owner_ = createWindow(HWND_DESKTOP, "BookTestOwner", "", WS_VISIBLE, 50, 50, 400, 300, 0,
                          HWND_TOP, 1);
    ASSERT_TRUE(owner_);
    // Waits for the real widget to be mapped, since the tests look at visibility, layout and
    // clicks.
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(detail::find(owner_)->widget); }));
    notes.clear();
    keepPage = false;
  }
  void TearDown() override { destroyWindow(owner_); }
  HWND owner_ = 0;
};

class NotebookTest : public ControlTest {
 protected:
  void SetUp() override {
    // Must come first: owner_ is both parent and owner of the notebook, and the owner is what
    // receives WM_CONTROL.
    ControlTest::SetUp();
    book_ = createWindow(owner_, WC_NOTEBOOK, "", WS_VISIBLE | BKS_MAJORTABTOP, 0, 0, 400, 300,
                         owner_, HWND_TOP, kBookId);
    ASSERT_TRUE(book_);
    gbook_ = GTK_NOTEBOOK(detail::find(book_)->inner);
  }
  // Returns the new page's id, or 0 on failure. Style goes in the low half of mp2 and order in the
  // high half; pageId() puts the order in the low half instead.
  uint32_t insert(uint32_t ref, uint16_t order, uint16_t style = BKA_MAJOR | BKA_STATUSTEXTON) {
    return static_cast<uint32_t>(sendMsg(book_, BKM_INSERTPAGE, ref, mpFrom2Short(style, order)));
  }
  // Gives 0 when there is no such page. An unknown ref yields -1, which this cast would turn into
  // 4294967295, so that case is tested with sendMsg directly.
  uint32_t pageId(uint32_t ref, uint16_t order) {
    return static_cast<uint32_t>(sendMsg(book_, BKM_QUERYPAGEID, ref, mpFrom2Short(order, 0)));
  }
  std::string text(uint32_t msg, uint32_t page) {
    // The "?" keeps an untouched buffer from passing for an empty text.
    char buf[64] = "?";
    BOOKTEXT bt{buf, sizeof buf};
    sendMsg(book_, msg, page, reinterpret_cast<MPARAM>(&bt));
    return buf;
  }
  // The window starts hidden and 10 by 10, so being visible or wider later shows that the notebook
  // did it.
  HWND pageWindow(uint32_t page) {
    HWND w = createWindow(book_, "BookTestPage", "", 0, 0, 0, 10, 10, book_, HWND_TOP, 0);
    EXPECT_TRUE(sendMsg(book_, BKM_SETPAGEWINDOWHWND, page, w));
    return w;
  }
  HWND book_ = 0;
  GtkNotebook* gbook_ = nullptr;
};

// Pages inserted each as the new first page read in the reverse order.
TEST_F(NotebookTest, PagesCarryTabAndStatusTextsInTheirOrder) {
  uint32_t external = insert(0, BKA_FIRST), viewers = insert(0, BKA_FIRST),
           general = insert(0, BKA_FIRST);
  // The list grows from general, viewers, external to general, addresses, viewers, external, and
  // then last goes to the end.
  uint32_t addresses = insert(general, BKA_NEXT), last = insert(0, BKA_LAST, BKA_MAJOR);
  ASSERT_TRUE(external && viewers && general && addresses && last);
  std::vector<uint32_t> order;
  for (uint32_t p = pageId(0, BKA_FIRST); p; p = pageId(p, BKA_NEXT)) order.push_back(p);
  EXPECT_EQ(order, (std::vector<uint32_t>{general, addresses, viewers, external, last}));
  EXPECT_EQ(pageId(general, BKA_PREV), 0u);
  EXPECT_EQ(pageId(0, BKA_LAST), last);
  // An unknown reference page answers -1, unlike the 0 for a page that merely has no neighbour.
  EXPECT_EQ(sendMsg(book_, BKM_QUERYPAGEID, 999, mpFrom2Short(BKA_NEXT, 0)), -1);
  EXPECT_EQ(sendMsg(book_, BKM_QUERYPAGECOUNT, 0, mpFrom2Short(BKA_END, 0)), 5);
  EXPECT_EQ(sendMsg(book_, BKM_INSERTPAGE, 999, mpFrom2Short(BKA_MAJOR, BKA_NEXT)), 0);

  const char* status = " Items with (*) requires you to restart program.";
  EXPECT_TRUE(sendMsg(book_, BKM_SETTABTEXT, viewers, reinterpret_cast<MPARAM>("Viewers(*)")));
  EXPECT_TRUE(sendMsg(book_, BKM_SETSTATUSLINETEXT, viewers, reinterpret_cast<MPARAM>(status)));
  EXPECT_EQ(text(BKM_QUERYTABTEXT, viewers), "Viewers(*)");
  EXPECT_EQ(text(BKM_QUERYSTATUSLINETEXT, viewers), status);
  // GTK counts from 0, so viewers, third after general and addresses, is number 2.
  GtkWidget* child = gtk_notebook_get_nth_page(gbook_, 2);
  EXPECT_STREQ(gtk_notebook_get_tab_label_text(gbook_, child), "Viewers(*)");
  GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
  GtkWidget* statusLine = GTK_WIDGET(g_list_last(parts)->data);
  // Frees only the list; the widgets still belong to the container, so statusLine stays valid.
  g_list_free(parts);
  ASSERT_TRUE(GTK_IS_LABEL(statusLine));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(statusLine)), status);
  EXPECT_TRUE(gtk_widget_get_visible(statusLine));
  EXPECT_TRUE(sendMsg(book_, BKM_SETDIMENSIONS, mpFrom2Short(80, 25), 0));
}

TEST_F(NotebookTest, TurningPagesNotifiesAndShowsOnlyTheTopPageWindow) {
  uint32_t p1 = insert(0, BKA_LAST), p2 = insert(0, BKA_LAST), p3 = insert(0, BKA_LAST);
  HWND w1 = pageWindow(p1), w2 = pageWindow(p2), w3 = pageWindow(p3);
  EXPECT_EQ(static_cast<HWND>(sendMsg(book_, BKM_QUERYPAGEWINDOWHWND, p2)), w2);
  EXPECT_EQ(pageId(0, BKA_TOP), p1);
  EXPECT_TRUE(notes.empty()) << "inserting pages turns none";

  EXPECT_TRUE(sendMsg(book_, BKM_TURNTOPAGE, p3));
  EXPECT_EQ(notes, (std::vector<Note>{{BKN_PAGESELECTEDPENDING, p1, p3},
                                      {BKN_PAGESELECTED, p1, p3}}));
  EXPECT_EQ(pageId(0, BKA_TOP), p3);
  EXPECT_TRUE(isWindowVisible(w3));
  EXPECT_FALSE(isWindowVisible(w1) || isWindowVisible(w2));
  // The page window covers the page: below the tabs, inside the notebook.
  SWP swp{};
  // Layout happens in the loop, so the size is polled until it has clearly left the initial 10.
  ASSERT_TRUE(pumpUntil([&] { return queryWindowPos(w3, &swp) && swp.cx > 100; }));
  EXPECT_GE(swp.x, 0);
  EXPECT_GE(swp.y, 0);
  EXPECT_LE(swp.x + swp.cx, 400);
  // The origin is bottom left, so y + cy is the top edge. In a notebook 300 high, staying under
  // 290 leaves room for the tabs above.
  EXPECT_LT(swp.y + swp.cy, 290);

  notes.clear();
  keepPage = true;
  // A refused turn returns false, sends the pending note without BKN_PAGESELECTED, and leaves p3
  // on top.
  EXPECT_FALSE(sendMsg(book_, BKM_TURNTOPAGE, p2));
  EXPECT_EQ(notes, (std::vector<Note>{{BKN_PAGESELECTEDPENDING, p3, p2}}));
  EXPECT_EQ(pageId(0, BKA_TOP), p3);

  // A click on the first tab turns to it as the user would.
  notes.clear();
  keepPage = false;
  GtkWidget* tab = gtk_notebook_get_tab_label(gbook_, gtk_notebook_get_nth_page(gbook_, 0));
  GtkAllocation a;
  gtk_widget_get_allocation(tab, &a);
  GdkWindow* input = nullptr;
  // Looks for the notebook's own non-native child window, which takes the tab clicks; its user
  // data points back to the widget. GDK owns the peeked list, so it is not freed.
  for (GList* l = gdk_window_peek_children(gtk_widget_get_window(GTK_WIDGET(gbook_))); l; l = l->next) {
    gpointer user = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(l->data), &user);
    if (user == gbook_ && !gdk_window_has_native(GDK_WINDOW(l->data))) input = GDK_WINDOW(l->data);
  }
  ASSERT_TRUE(input);
  gint ix = 0, iy = 0;
  gdk_window_get_position(input, &ix, &iy);
  // The label's allocation is relative to the parent window, so the input window's position is
  // subtracted. With a label at 20, 40 wide, and the window at 5, x is 20 - 5 + 20 = 35.
  pressOn(input, a.x - ix + a.width / 2, a.y - iy + a.height / 2);
  settle();
  EXPECT_EQ(notes, (std::vector<Note>{{BKN_PAGESELECTEDPENDING, p3, p1},
                                      {BKN_PAGESELECTED, p3, p1}}));
  EXPECT_TRUE(isWindowVisible(w1));
  EXPECT_FALSE(isWindowVisible(w3));
}

TEST_F(NotebookTest, DeletedPagesLeaveTheirWindowsToTheProgram) {
  uint32_t p1 = insert(0, BKA_LAST), p2 = insert(0, BKA_LAST), p3 = insert(0, BKA_LAST);
  HWND w1 = pageWindow(p1);
  EXPECT_TRUE(sendMsg(book_, BKM_DELETEPAGE, p1, mpFrom2Short(BKA_SINGLE, 0)));
  EXPECT_EQ(sendMsg(book_, BKM_QUERYPAGECOUNT, 0, mpFrom2Short(BKA_END, 0)), 2);
  EXPECT_EQ(pageId(0, BKA_FIRST), p2);
  EXPECT_TRUE(isWindow(w1));
  EXPECT_FALSE(isWindowVisible(w1));
  // The id is dead after the first deletion, so deleting it again fails.
  EXPECT_FALSE(sendMsg(book_, BKM_DELETEPAGE, p1, mpFrom2Short(BKA_SINGLE, 0)));
  EXPECT_TRUE(sendMsg(book_, BKM_DELETEPAGE, 0, mpFrom2Short(BKA_ALL, 0)));
  EXPECT_EQ(sendMsg(book_, BKM_QUERYPAGECOUNT, 0, mpFrom2Short(BKA_END, 0)), 0);
  EXPECT_EQ(pageId(p3, BKA_TOP), 0u);
  // Holds even though p1 was the top page when it was deleted: deletion does not count as a turn.
  EXPECT_TRUE(notes.empty());
}

// The preferences' colour grid: 4 x 4 colour indexes, number n in row n / 4 + 1,
// column n % 4 + 1.
class ValueSetTest : public ControlTest {
 protected:
  // Indexed by n: number 6, CLR_CYAN, lands in row 2, column 3, which the selection test reads
  // back.
  static constexpr int32_t kColors[16] = {
      CLR_WHITE,    CLR_BLACK,   CLR_BLUE,     CLR_RED,       CLR_PINK,      CLR_GREEN,
      CLR_CYAN,     CLR_YELLOW,  CLR_DARKGRAY, CLR_DARKBLUE,  CLR_DARKRED,   CLR_DARKPINK,
      CLR_DARKGREEN, CLR_DARKCYAN, CLR_BROWN,  CLR_PALEGRAY};
  void SetUp() override {
    ControlTest::SetUp();
    VSCDATA data{sizeof data, 4, 4};
    vs_ = createWindow(owner_, WC_VALUESET, "", WS_VISIBLE | VS_COLORINDEX, 10, 10, 160, 120,
                       owner_, HWND_TOP, kValueSetId, &data);
    ASSERT_TRUE(vs_);
    for (int n = 0; n < 16; ++n)
      ASSERT_TRUE(sendMsg(vs_, VM_SETITEM, mpFrom2Short(n / 4 + 1, n % 4 + 1), kColors[n]));
    notes.clear();
  }
  // The middle of a cell in the window's coordinates (origin bottom left).
  MPARAM centre(int row, int col) {
    // Cells are 40 by 30, so centres lie at odd multiples of 20 and 15. Row 1, column 2 gives x =
    // 3 * 160 / 8 = 60 and y = 120 - 15 = 105.
    return mpFrom2Short((2 * col - 1) * 160 / 8, 120 - (2 * row - 1) * 120 / 8);
  }
  HWND vs_ = 0;
};

TEST_F(ValueSetTest, SelectionFollowsClicksKeysAndMessages) {
  EXPECT_EQ(sendMsg(vs_, VM_QUERYITEM, mpFrom2Short(2, 3)), CLR_CYAN);
  EXPECT_EQ(sendMsg(vs_, VM_QUERYSELECTEDITEM), mpFrom2Short(1, 1));
  EXPECT_TRUE(sendMsg(vs_, VM_SETITEMATTR, mpFrom2Short(4, 4), mpFrom2Short(VIA_DISABLED, 1)));

  EXPECT_TRUE(sendMsg(vs_, VM_SELECTITEM, mpFrom2Short(2, 3)));
  // Selecting the current item succeeds without a second VN_SELECT, while row 5 lies outside the
  // grid and fails.
  EXPECT_TRUE(sendMsg(vs_, VM_SELECTITEM, mpFrom2Short(2, 3))) << "already selected";
  EXPECT_FALSE(sendMsg(vs_, VM_SELECTITEM, mpFrom2Short(5, 1)));
  sendMsg(vs_, WM_BUTTON1DOWN, centre(1, 2), 0);
  sendMsg(vs_, WM_BUTTON1DOWN, centre(4, 4), 0);   // disabled
  sendMsg(vs_, WM_BUTTON1DBLCLK, centre(1, 2), 0);
  sendMsg(vs_, WM_CHAR, mpFrom2Short(KC_VIRTUALKEY, 1), mpFrom2Short(0, VK_DOWN));
  sendMsg(vs_, WM_CHAR, mpFrom2Short(KC_VIRTUALKEY, 1), mpFrom2Short(0, VK_ENTER));
  // The disabled cell adds nothing, the double click on the selected cell gives only VN_ENTER, and
  // the down key moves from row 1 to row 2 in the same column.
  EXPECT_EQ(notes, (std::vector<Note>{{VN_SELECT, 2, 3}, {VN_SELECT, 1, 2}, {VN_ENTER, 1, 2},
                                      {VN_SELECT, 2, 2}, {VN_ENTER, 2, 2}}));
  EXPECT_EQ(sendMsg(vs_, VM_QUERYSELECTEDITEM), mpFrom2Short(2, 2));

  // A click through GTK near the top right corner is row 1, column 4.
  notes.clear();
  // Here y counts from the top, unlike in centre(): x = 150 falls in column 4 (120 to 160) and y =
  // 10 in row 1 (0 to 30).
  pressOn(gtk_widget_get_window(detail::find(vs_)->widget), 150, 10);
  EXPECT_EQ(notes, (std::vector<Note>{{VN_SELECT, 1, 4}}));
}

TEST_F(ValueSetTest, CellsShowTheirColours) {
  ASSERT_TRUE(updateWindow(vs_));
  // Same size as the value set, so centre() gives valid positions in the copy too.
  HPS shot = createMemoryPS(160, 120);
  ASSERT_TRUE(copyWindowToPS(vs_, shot));
  for (int n = 0; n < 16; ++n) {
    MPARAM at = centre(n / 4 + 1, n % 4 + 1);
    EXPECT_EQ(queryPel(shot, short1FromMp(at), short2FromMp(at)), colorRgb(kColors[n])) << n;
  }
  destroyMemoryPS(shot);
}

}  // namespace
