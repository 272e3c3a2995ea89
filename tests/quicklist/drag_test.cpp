// The tree's own gestures reaching the QuickList through the window that holds it: a row
// activated (a double click or Enter) opens its link and counts the visit, and a drag of a
// link onto a folder moves it there while a folder dragged onto its own child stays.
#include <gtk/gtk.h>

#include <string>

#include "controls/xucontainer.h"
#include "platform/internal.h"
#include "quicklist/fixture.h"
#include "quicklist/quicklistcommands.h"

namespace {

using namespace qltest;

// A plain window procedure has no access to the test object, so the procedure it passes on to is
// kept here. SetUp stores it and TearDown puts it back.
pm::WndProc ownerPrevious = nullptr;

// The test's window carries the tree's notifications as the main window does.
pm::MRESULT carryingOwner(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  // The notification's result is returned as it comes from QuickListNotify; every other message
  // still reaches the procedure the window had before.
  if (msg == XUM_CONTAINERNOTIFY) return QuickListNotify(hwnd, mp1, mp2);
  return ownerPrevious(hwnd, msg, mp1, mp2);
}

class TreeGestures : public QuickListTest {
 protected:
  // The window is made once for the suite and outlives each test, so the subclassing has to be
  // undone after each one. Otherwise the next SetUp would store carryingOwner as its own
  // predecessor, and the first other message would call itself without end.
  void SetUp() override {
    QuickListTest::SetUp();
    ownerPrevious = pm::subclassWindow(browserState.clientWindow, carryingOwner);
    view_ = GTK_TREE_VIEW(gtk_bin_get_child(GTK_BIN(pm::detail::find(browserState.quickListListWindow)->inner)));
  }
  void TearDown() override { pm::subclassWindow(browserState.clientWindow, ownerPrevious); }

  // Finds the row whose column 0 holds the item's record pointer. The caller frees the path; it is
  // nullptr when no row matches.
  GtkTreePath* pathOf(QuickListItem* item) {
    struct Search {
      void* record;
      GtkTreePath* found = nullptr;
    } s{QuickListRecordOfItem(item)};
    gtk_tree_model_foreach(gtk_tree_view_get_model(view_),
                           [](GtkTreeModel* m, GtkTreePath* p, GtkTreeIter* it, gpointer data) -> gboolean {
                             auto* s = static_cast<Search*>(data);
                             gpointer r = nullptr;
                             gtk_tree_model_get(m, it, 0, &r, -1);
                             // The path passed to the callback belongs to the walk, so a copy is
                             // kept. Returning TRUE on the match ends the walk there.
                             if (r == s->record) s->found = gtk_tree_path_copy(p);
                             return r == s->record;
                           },
                           &s);
    return s.found;
  }
  // The area is in bin window coordinates. A row inside a collapsed folder has no displayed cell,
  // so the folders above it must be expanded and the loop pumped first.
  GdkRectangle cellOf(QuickListItem* item) {
    GtkTreePath* path = pathOf(item);
    GdkRectangle area{};
    gtk_tree_view_get_cell_area(view_, path, gtk_tree_view_get_column(view_, 0), &area);
    gtk_tree_path_free(path);
    return area;
  }
  void press(int x, int y) {
    GdkEvent* ev = gdk_event_new(GDK_BUTTON_PRESS);
    GdkWindow* bin = gtk_tree_view_get_bin_window(view_);
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    ev->button.window = GDK_WINDOW(g_object_ref(bin));
    ev->button.send_event = TRUE;
    ev->button.time = time_ += 10;
    ev->button.x = x;
    ev->button.y = y;
    ev->button.button = 1;
    gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(ev);
    gdk_event_free(ev);
  }
  // Drags item with the drag source's own moves to the middle of target and drops it.
  void drag(QuickListItem* item, QuickListItem* target) {
    // The button goes down on the same point where the drag then begins, five pixels into the cell
    // and halfway down the row.
    GdkRectangle from = cellOf(item);
    press(from.x + 5, from.y + from.height / 2);
    GdkDragContext* ctx = gtk_drag_begin_with_coordinates(
        GTK_WIDGET(view_), gtk_drag_source_get_target_list(GTK_WIDGET(view_)), GDK_ACTION_MOVE, 1,
        nullptr, from.x + 5, from.y + from.height / 2);
    // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(ctx);
    // This reference keeps the context usable after the drop has finished with it.
    g_object_ref(ctx);
    GdkRectangle at = cellOf(target);
    gint rx = 0, ry = 0;
    // Drag motion is given in root coordinates, while cellOf answers in those of the bin window.
    gdk_window_get_root_coords(gtk_tree_view_get_bin_window(view_), at.x + 5, at.y + at.height / 2, &rx, &ry);
    GdkWindow* dest = nullptr;
    GdkDragProtocol protocol = GDK_DRAG_PROTO_NONE;
    gdk_drag_find_window_for_screen(ctx, nullptr, gdk_screen_get_default(), rx, ry, &dest, &protocol);
    ASSERT_TRUE(dest);
    gdk_drag_motion(ctx, dest, protocol, rx, ry, GDK_ACTION_MOVE, GDK_ACTION_MOVE, time_ += 10);
    xutest::pumpFor(100);
    bool ended = false;
    // The handler writes to a local flag, so it must be disconnected before this function returns.
    gulong watch = g_signal_connect_swapped(view_, "drag-end", G_CALLBACK(+[](bool* flag) { *flag = true; }), &ended);
    gdk_drag_drop(ctx, time_ += 10);
    EXPECT_TRUE(xutest::pumpUntil([&] { return ended; }));
    g_signal_handler_disconnect(view_, watch);
    if (!ended) gtk_drag_cancel(ctx);
    g_object_unref(ctx);
    // The drag's grab would outlast the drop's invented time.
    gdk_seat_ungrab(gdk_display_get_default_seat(gdk_display_get_default()));
    xutest::pumpFor(60);
  }
  QuickListItem* add(QuickListItem* parent, int32_t kind, const char* title) {
    QuickListItem* i = kind == QUICKLIST_FOLDER ? QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, parent)
                                                : QuickListInsertLink(QUICKLIST_LAST_IN_FOLDER, parent);
    QuickListFillItem(i, kind, title, "http://127.0.0.1:1/x.html");
    QuickListShowItem(i);
    return i;
  }

  GtkTreeView* view_ = nullptr;
  // Shared by presses, motions and drops, which each add 10, so that every invented event is later
  // than the one before.
  guint32 time_ = 200000;
};

TEST_F(TreeGestures, AnActivatedRowOpensItsLinkAndCountsTheVisit) {
  QuickListItem* root = freshRoot();
  QuickListItem* link = add(root, QUICKLIST_LINK, "page");
  QuickListExpand(root);
  xutest::pumpFor(50);
  // Cleared so that an address left by an earlier load cannot satisfy the last check.
  browserState.loadingUrl[0] = 0;
  GtkTreePath* path = pathOf(link);
  gtk_tree_view_row_activated(view_, path, gtk_tree_view_get_column(view_, 0));
  gtk_tree_path_free(path);
  ASSERT_TRUE(xutest::pumpUntil([&] { return link->visits == 1; }));
  EXPECT_STREQ(browserState.loadingUrl, "http://127.0.0.1:1/x.html");
}

TEST_F(TreeGestures, ADraggedLinkMovesIntoAFolderAndAFolderNeverIntoItsChild) {
  QuickListItem* root = freshRoot();
  QuickListItem* a = add(root, QUICKLIST_FOLDER, "A");
  QuickListItem* b = add(a, QUICKLIST_FOLDER, "B");
  add(b, QUICKLIST_LINK, "in B");
  QuickListItem* link = add(root, QUICKLIST_LINK, "loose");
  // All three folders are opened so that the rows of B and of the loose link have cells to drag
  // from and to.
  for (QuickListItem* f : {root, a, b}) QuickListExpand(f);
  xutest::pumpFor(80);
  drag(link, b);
  EXPECT_EQ(treeText(), "Korvid QuickList[A[B[in B,loose]]]");
  // B is now the target inside the dragged folder itself, so the proof is that the text stays
  // exactly as after the first drag.
  drag(a, b);
  EXPECT_EQ(treeText(), "Korvid QuickList[A[B[in B,loose]]]") << "a folder stays out of its own child";
}

}  // namespace
