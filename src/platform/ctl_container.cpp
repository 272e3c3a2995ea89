// The container control (WC_CONTAINER) as a tree: a GtkTreeView over a GtkTreeStore whose
// rows point at the caller's records, with direct editing and dragging within the tree.
#include "platform/ctl_container.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ctl_common.h"
#include "platform/queue.h"
#include "platform/window.h"

namespace pm {
namespace {

using detail::controlExt;
using detail::notifyOwner;

constexpr int kRecordColumn = 0;           // the model's only column: the record
constexpr uintptr_t kMarkerLimit = 0x10000; // smaller "records" are CMA_ markers
// These two bits mirror what the GTK view shows. syncEmphasis derives them from the view, while
// other attribute bits live in the record alone.
constexpr uint32_t kViewEmphasis = CRA_SELECTED | CRA_CURSORED;
// Taken as a pair: iconSize falls back to it when either side of slBitmapOrIcon is zero or
// negative, so {24, 0} gives 16x16 and not 24x16.
constexpr SIZEL kDefaultIconSize{16, 16};
// GTK's expander slot is its expander-size plus this; tree lines follow that slot.
constexpr int kExpanderPadding = 4;
constexpr const char* kBackgroundNodes = "treeview.view";
// Records travel only within the container they belong to.
GtkTargetEntry kRecordTarget = {const_cast<gchar*>("PM_CNR_RECORD"), GTK_TARGET_SAME_WIDGET, 0};

struct PathFree {
  void operator()(GtkTreePath* p) const { gtk_tree_path_free(p); }
};
using Path = std::unique_ptr<GtkTreePath, PathFree>;

// State of one container window, hung on the window's ext by cnrCreate. Each record in rows is
// also in allocated: insertion accepts nothing else, CM_FREERECORD refuses records still in the
// tree, and removal takes a record out of rows before freeing it.
struct Container : detail::Extension {
  ~Container() override;
  HWND hwnd = 0;
  GtkTreeView* view = nullptr;
  GtkTreeStore* store = nullptr;
  GtkTreeViewColumn* column = nullptr;
  GtkCellRenderer* expander = nullptr;   // the tree bitmaps, when CNRINFO gives them
  GtkCellRenderer* icon = nullptr;
  GtkCellRenderer* text = nullptr;
  CNRINFO info{};
  // Owned here from CM_ALLOCRECORD until CM_FREERECORD, a removal with CMA_FREE, or the
  // destructor, whether or not the record is in the tree.
  std::unordered_set<RECORDCORE*> allocated;
  // Doubles as the membership test: a record is in the tree exactly when iterOf finds it here.
  std::unordered_map<RECORDCORE*, GtkTreeIter> rows;  // a tree store's iterators persist
  // Pictures at the icon size and the view's scale.
  std::unordered_map<HBITMAP, cairo_surface_t*> icons;
  // Both pictures are owned; either may be null, and the rows in that state then show no bitmap.
  cairo_surface_t* expandedPic = nullptr;
  cairo_surface_t* collapsedPic = nullptr;
  int expanderWidth = 0;   // slot of the tree bitmaps and the view's level indentation
  // Holds back notifications only. While it is set, syncEmphasis and treeStateChanged still bring
  // the records' attributes up to date.
  bool quiet = false;      // the container itself is changing the view
  bool editing = false;
  // ppszText points at the record's own pszTree field, so a buffer the owner puts there during the
  // edit is the one that gets used.
  CNREDITDATA edit{};
  RECORDCORE* pressed = nullptr;   // under the last button-1 press: what a drag carries
  POINTL pressPoint{0, 0};
  RECORDCORE* dragged = nullptr;
  // Last row the pointer was over. The owner may remove that record in the meantime, so dragDropCb
  // looks it up in rows before handing it out.
  RECORDCORE* dropTarget = nullptr;
  bool dropAllowed = false;
};

// Needed whenever the icon size changes or a bitmap is redrawn under the same handle; iconOf makes
// the pictures again on demand.
void clearIcons(Container* c) {
  for (auto& entry : c->icons) cairo_surface_destroy(entry.second);
  c->icons.clear();
}

void dropTreePictures(Container* c) {
  if (c->expandedPic) cairo_surface_destroy(c->expandedPic);
  if (c->collapsedPic) cairo_surface_destroy(c->collapsedPic);
  c->expandedPic = c->collapsedPic = nullptr;
}

// The store's rows hold plain pointers, so releasing the store frees no record; that is done here
// from allocated.
Container::~Container() {
  for (RECORDCORE* r : allocated) std::free(r);
  clearIcons(this);
  dropTreePictures(this);
  if (store) g_object_unref(store);
}

// Callbacks carry the window handle instead of a Container pointer, so a signal that arrives
// during or after destruction yields nullptr here and not a dangling object.
Container* cnr(gpointer data) { return controlExt<Container>(GPOINTER_TO_UINT(data)); }
gpointer handleData(HWND hwnd) { return GUINT_TO_POINTER(hwnd); }
GtkTreeModel* modelOf(Container* c) { return GTK_TREE_MODEL(c->store); }
// True for nullptr too, so a null parent in RECORDINSERT means the root level just as a marker
// does.
bool isMarker(const RECORDCORE* r) { return reinterpret_cast<uintptr_t>(r) < kMarkerLimit; }

// Gives nullptr for a row that has been inserted but whose column is not set yet, which is why the
// cell data callbacks test the result.
RECORDCORE* recordOf(GtkTreeModel* m, GtkTreeIter* it) {
  gpointer p = nullptr;
  gtk_tree_model_get(m, it, kRecordColumn, &p, -1);
  return static_cast<RECORDCORE*>(p);
}

// Looks up the pointer without dereferencing it, so messages can pass in whatever the caller sent.
// The result points into rows and dies when the record's entry is erased.
GtkTreeIter* iterOf(Container* c, RECORDCORE* r) {
  auto found = c->rows.find(r);
  return found == c->rows.end() ? nullptr : &found->second;
}

// Empty when the record is not in the tree. A path is a snapshot of positions, so take it anew
// after rows were inserted or removed.
Path pathOf(Container* c, RECORDCORE* r) {
  GtkTreeIter* it = iterOf(c, r);
  return Path(it ? gtk_tree_model_get_path(modelOf(c), it) : nullptr);
}

RECORDCORE* recordAt(Container* c, GtkTreePath* path) {
  GtkTreeIter it;
  return path && gtk_tree_model_get_iter(modelOf(c), &it, path) ? recordOf(modelOf(c), &it)
                                                                 : nullptr;
}

// GTK hands out a copy of the path, which Path frees. The result is nullptr when no row has the
// cursor.
RECORDCORE* cursorRecord(Container* c) {
  GtkTreePath* p = nullptr;
  gtk_tree_view_get_cursor(c->view, &p, nullptr);
  Path path(p);
  return recordAt(c, path.get());
}

// Counts root records only, not those inside folders. Inserting, removing and CNRINFO's cRecords
// all report this number.
int32_t rootCount(Container* c) { return gtk_tree_model_iter_n_children(modelOf(c), nullptr); }

// Depth first, each folder before its contents, including rows hidden in collapsed folders. The
// result is a separate list, so callers can change the view while going through it.
std::vector<RECORDCORE*> recordsInOrder(Container* c) {
  std::vector<RECORDCORE*> out;
  gtk_tree_model_foreach(
      modelOf(c),
      [](GtkTreeModel* m, GtkTreePath*, GtkTreeIter* it, gpointer data) -> gboolean {
        static_cast<std::vector<RECORDCORE*>*>(data)->push_back(recordOf(m, it));
        // FALSE keeps the walk going; TRUE would end it at this row.
        return FALSE;
      },
      &out);
  return out;
}

// The list starts with the row itself, then its descendants. It must be made before
// gtk_tree_store_remove, which drops the whole subtree and with it the way to find the records.
void collectSubtree(GtkTreeModel* m, GtkTreeIter* it, std::vector<RECORDCORE*>& out) {
  out.push_back(recordOf(m, it));
  GtkTreeIter child;
  for (gboolean ok = gtk_tree_model_iter_children(m, &child, it); ok;
       ok = gtk_tree_model_iter_next(m, &child))
    collectSubtree(m, &child, out);
}

// Expands the folders above the record so that GTK can select or edit it.
void revealRecord(Container* c, RECORDCORE* r) {
  // A root row has depth 1 and nothing above it to open.
  Path path = pathOf(c, r);
  if (!path || gtk_tree_path_get_depth(path.get()) < 2) return;
  detail::QuietScope quiet(c->quiet);
  // gtk_tree_view_expand_to_path also opens the row it is given, so the path goes up one level
  // first: for 2:0:1 it becomes 2:0, which opens 2 and 2:0 but not the record itself.
  gtk_tree_path_up(path.get());
  gtk_tree_view_expand_to_path(c->view, path.get());
}

// ---- Pictures ----

// GTK would enlarge a picture for a scaled display by blending its pixels.
cairo_surface_t* scaledPicture(Container* c, HBITMAP hbm, SIZEL size) {
  GdkPixbuf* pb = hbm ? detail::bitmapPixbuf(hbm) : nullptr;
  if (!pb) return nullptr;
  // Each side falls back by itself to the bitmap's own: a 20x20 bitmap with size {0, 16} is drawn
  // 20x16.
  int cx = size.cx > 0 ? size.cx : gdk_pixbuf_get_width(pb);
  int cy = size.cy > 0 ? size.cy : gdk_pixbuf_get_height(pb);
  return detail::pictureSurface(pb, cx, cy, gtk_widget_get_scale_factor(GTK_WIDGET(c->view)));
}

SIZEL iconSize(const Container* c) {
  const SIZEL& s = c->info.slBitmapOrIcon;
  return s.cx > 0 && s.cy > 0 ? s : kDefaultIconSize;
}

// The returned surface belongs to the cache. A bitmap that gives no picture is not remembered, so
// it is tried again the next time the row is drawn.
cairo_surface_t* iconOf(Container* c, HBITMAP hbm) {
  if (!hbm) return nullptr;
  auto found = c->icons.find(hbm);
  if (found != c->icons.end()) return found->second;
  cairo_surface_t* pic = scaledPicture(c, hbm, iconSize(c));
  if (pic) c->icons[hbm] = pic;
  return pic;
}

// The text is read from the record whenever GTK asks for it and never copied into the model. A
// changed pszTree therefore shows reliably only after gtk_tree_model_row_changed, which
// CM_INVALIDATERECORD triggers.
void textDataCb(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* m, GtkTreeIter* it,
                gpointer) {
  RECORDCORE* r = recordOf(m, it);
  std::string text = r && r->pszTree ? detail::validUtf8(r->pszTree) : std::string();
  g_object_set(cell, "text", text.c_str(), nullptr);
}

// One renderer serves all rows, so the surface is set even when it is null; otherwise a row
// without a bitmap would show the picture of the row drawn before it.
void iconDataCb(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* m, GtkTreeIter* it,
                gpointer data) {
  Container* c = cnr(data);
  RECORDCORE* r = recordOf(m, it);
  g_object_set(cell, "surface", c && r ? iconOf(c, r->hbmBitmap) : nullptr, nullptr);
}

void expanderDataCb(GtkTreeViewColumn*, GtkCellRenderer* cell, GtkTreeModel* m,
                    GtkTreeIter* it, gpointer data) {
  Container* c = cnr(data);
  cairo_surface_t* pic = nullptr;
  // A row without children gets no bitmap, but the renderer's fixed width still keeps its text in
  // line with its neighbours.
  if (c && gtk_tree_model_iter_has_child(m, it)) {
    Path path(gtk_tree_model_get_path(m, it));
    pic = gtk_tree_view_row_expanded(c->view, path.get()) ? c->expandedPic : c->collapsedPic;
  }
  g_object_set(cell, "surface", pic, nullptr);
}

// Applies the view attributes, the title, the icon size and the tree bitmaps.
void applyInfo(Container* c) {
  const CNRINFO& in = c->info;
  gtk_tree_view_set_enable_tree_lines(c->view, (in.flWindowAttr & CA_TREELINE) != 0);
  gtk_tree_view_set_headers_visible(c->view, (in.flWindowAttr & CA_CONTAINERTITLE) != 0);
  // The converted title is a temporary that lives until the call ends, by which time GTK has made
  // its own copy.
  gtk_tree_view_column_set_title(
      c->column, in.pszCnrTitle ? detail::validUtf8(in.pszCnrTitle).c_str() : "");

  dropTreePictures(c);
  c->expandedPic = scaledPicture(c, in.hbmExpanded, in.slTreeBitmapOrIcon);
  c->collapsedPic = scaledPicture(c, in.hbmCollapsed, in.slTreeBitmapOrIcon);
  // One bitmap is enough to replace GTK's expanders altogether.
  bool ownExpanders = c->expandedPic || c->collapsedPic;
  int expanderSize = 0;
  gtk_widget_style_get(GTK_WIDGET(c->view), "expander-size", &expanderSize, nullptr);
  // With the slot as wide as GTK's own, its tree lines meet the bitmaps.
  c->expanderWidth = ownExpanders ? expanderSize + kExpanderPadding : 0;
  // GTK's expanders and the indentation set below are alternatives. With own bitmaps and an
  // expander-size of 14, each level moves in by 14 + 4 = 18 pixels; without them the width is 0
  // and GTK indents by itself.
  gtk_tree_view_set_show_expanders(c->view, !ownExpanders);
  gtk_tree_view_set_level_indentation(c->view, c->expanderWidth);
  gtk_cell_renderer_set_fixed_size(c->expander, c->expanderWidth, -1);
  gtk_cell_renderer_set_visible(c->expander, ownExpanders);

  // The cached pictures were made at the previous icon size.
  clearIcons(c);
  SIZEL size = iconSize(c);
  // CV_TEXT wins over CA_DRAWBITMAP: a text view shows no icons even if both are set.
  bool icons = (in.flWindowAttr & CA_DRAWBITMAP) && !(in.flWindowAttr & CV_TEXT);
  gtk_cell_renderer_set_visible(c->icon, icons);
  gtk_cell_renderer_set_fixed_size(c->icon, size.cx, size.cy);
  gtk_tree_view_columns_autosize(c->view);
  gtk_widget_queue_draw(GTK_WIDGET(c->view));
}

// ---- Emphasis ----

// Takes the selection and the cursor of the view into the records' attributes and tells
// the owner about each record whose emphasis changed, those that lost it first.
void syncEmphasis(Container* c) {
  GtkTreeSelection* sel = gtk_tree_view_get_selection(c->view);
  RECORDCORE* cursored = cursorRecord(c);
  // Notifications are gathered first and sent after the walk, because the owner may change the
  // tree or destroy the container while it handles one.
  std::vector<NOTIFYRECORDEMPHASIS> lost, gained;
  for (RECORDCORE* r : recordsInOrder(c)) {
    GtkTreeIter* it = iterOf(c, r);
    if (!it) continue;
    uint32_t now = (gtk_tree_selection_iter_is_selected(sel, it) ? CRA_SELECTED : 0) |
                   (r == cursored ? CRA_CURSORED : 0);
    // XOR leaves the bits that differ. A record that was selected and cursored and is now only
    // cursored gives CRA_SELECTED, which is not in now, so it goes to lost. With one bit won and
    // another lost it goes to gained.
    uint32_t changed = (r->flRecordAttr & kViewEmphasis) ^ now;
    if (!changed) continue;
    r->flRecordAttr = (r->flRecordAttr & ~kViewEmphasis) | now;
    ((now & changed) ? gained : lost).push_back({c->hwnd, r, changed});
  }
  // The attributes are already updated at this point, so changes made quietly are not reported by
  // a later call either.
  if (c->quiet) return;
  HWND hwnd = c->hwnd;
  for (auto* list : {&lost, &gained})
    for (NOTIFYRECORDEMPHASIS& n : *list) {
      // An earlier notification may have destroyed the window, so the container is looked up by
      // handle each time and c is not used any more.
      if (!controlExt<Container>(hwnd)) return;
      notifyOwner(hwnd, CN_EMPHASIS, reinterpret_cast<MPARAM>(&n));
    }
}

// One click can raise both this signal and cursor-changed. syncEmphasis compares with the records'
// attributes, so the second call finds nothing new and stays silent.
void selectionChangedCb(GtkTreeSelection*, gpointer data) {
  if (Container* c = cnr(data)) syncEmphasis(c);
}

void cursorChangedCb(GtkTreeView*, gpointer data) {
  if (Container* c = cnr(data)) syncEmphasis(c);
}

// ---- Expansion ----

void treeStateChanged(gpointer data, GtkTreeIter* it, bool expanded) {
  Container* c = cnr(data);
  if (!c) return;
  RECORDCORE* r = recordOf(modelOf(c), it);
  // The two bits exclude each other; exactly one is set once the row has opened or closed.
  r->flRecordAttr = (r->flRecordAttr & ~(CRA_EXPANDED | CRA_COLLAPSED)) |
                    (expanded ? CRA_EXPANDED : CRA_COLLAPSED);
  if (expanded) {
    // Folders inside that were open when this one closed open again, as they were.
    detail::QuietScope quiet(c->quiet);
    GtkTreeIter child;
    for (gboolean ok = gtk_tree_model_iter_children(modelOf(c), &child, it); ok;
         ok = gtk_tree_model_iter_next(modelOf(c), &child)) {
      // Opening a child emits row-expanded again and so comes back here for its own children. In
      // this way the marks are followed down level by level, and unmarked folders stay closed.
      if (!(recordOf(modelOf(c), &child)->flRecordAttr & CRA_EXPANDED)) continue;
      Path path(gtk_tree_model_get_path(modelOf(c), &child));
      gtk_tree_view_expand_row(c->view, path.get(), FALSE);
    }
  }
  // The scope above has ended, so quiet has its earlier value again: the user opening one folder
  // gives one CN_EXPANDTREE, not one for each folder that reopened inside it.
  if (!c->quiet)
    notifyOwner(c->hwnd, expanded ? CN_EXPANDTREE : CN_COLLAPSETREE, reinterpret_cast<MPARAM>(r));
}

void rowExpandedCb(GtkTreeView*, GtkTreeIter* it, GtkTreePath*, gpointer data) {
  treeStateChanged(data, it, true);
}

void rowCollapsedCb(GtkTreeView*, GtkTreeIter* it, GtkTreePath*, gpointer data) {
  treeStateChanged(data, it, false);
}

// The attributes and the notification follow from the row-expanded and row-collapsed signals, so
// nothing is recorded here.
void toggleExpanded(Container* c, GtkTreePath* path) {
  if (gtk_tree_view_row_expanded(c->view, path))
    gtk_tree_view_collapse_row(c->view, path);
  else
    gtk_tree_view_expand_row(c->view, path, FALSE);
}

// Whether a click at cellX (from the column's left edge) hits the row's tree bitmap.
bool onTreeBitmap(Container* c, GtkTreePath* path, int cellX) {
  // With GTK's own expanders the width is 0 and GTK handles the click.
  if (!c->expanderWidth || !path) return false;
  GtkTreeIter it;
  if (!gtk_tree_model_get_iter(modelOf(c), &it, path) ||
      !gtk_tree_model_iter_has_child(modelOf(c), &it))
    return false;
  // With a slot of 18 pixels, a row at depth 3 has its bitmap at 36 to 53; a click at 54 is
  // already on the icon or text.
  int start = (gtk_tree_path_get_depth(path) - 1) * c->expanderWidth;
  return cellX >= start && cellX < start + c->expanderWidth;
}

// ---- Direct editing ----

bool openEdit(Container* c, RECORDCORE* r) {
  // The membership test must come before the record's attributes are read, as the pointer comes
  // straight from the caller in CM_OPENEDIT.
  if (c->editing || !iterOf(c, r) || (queryWindowStyle(c->hwnd) & CCS_READONLY) ||
      (r->flRecordAttr & CRA_RECORDREADONLY))
    return false;
  revealRecord(c, r);
  HWND hwnd = c->hwnd;
  Path path = pathOf(c, r);
  // Editable only while the program or the edit gesture asks, never on a plain click.
  g_object_set(c->text, "editable", TRUE, nullptr);
  // GTK opens the editor inside this call, which runs editingStartedCb and sends CN_BEGINEDIT. The
  // owner may destroy the window there, hence the new lookup after it.
  gtk_tree_view_set_cursor_on_cell(c->view, path.get(), c->column, c->text, TRUE);
  if (!(c = controlExt<Container>(hwnd))) return false;
  g_object_set(c->text, "editable", FALSE, nullptr);
  // Set by editingStartedCb, so this tells whether an editor really opened.
  return c->editing;
}

// The flag is cleared and the data copied before the owner hears of it, so that it can start
// another edit or destroy the container from CN_ENDEDIT. The container is not touched afterwards.
void endEdit(Container* c) {
  c->editing = false;
  CNREDITDATA ended = c->edit;
  notifyOwner(c->hwnd, CN_ENDEDIT, reinterpret_cast<MPARAM>(&ended));
}

void editingStartedCb(GtkCellRenderer*, GtkCellEditable*, gchar* pathText, gpointer data) {
  Container* c = cnr(data);
  if (!c) return;
  Path path(gtk_tree_path_new_from_string(pathText));
  RECORDCORE* r = recordAt(c, path.get());
  if (!r) return;
  // Set before the owner is told, so that a CM_OPENEDIT sent from CN_BEGINEDIT is refused and a
  // CM_CLOSEEDIT is accepted.
  c->editing = true;
  // cbText counts the terminating zero: "Docs" gives 5, and a null text counts as empty and gives
  // 1.
  c->edit = CNREDITDATA{sizeof(CNREDITDATA), c->hwnd, r, nullptr, &r->pszTree,
                        static_cast<uint32_t>(r->pszTree ? strlen(r->pszTree) + 1 : 1),
                        queryWindowId(c->hwnd)};
  notifyOwner(c->hwnd, CN_BEGINEDIT, reinterpret_cast<MPARAM>(&c->edit));
}

// The owner is asked first (CN_REALLOCPSZ) whether its buffer takes the new text.
void editedCb(GtkCellRendererText*, gchar*, gchar* newText, gpointer data) {
  Container* c = cnr(data);
  if (!c || !c->editing) return;
  HWND hwnd = c->hwnd;
  RECORDCORE* r = c->edit.pRecord;
  const char* old = *c->edit.ppszText ? *c->edit.ppszText : "";
  // An unchanged text skips the question and the copy but still ends the edit with CN_ENDEDIT.
  if (iterOf(c, r) && strcmp(old, newText) != 0) {
    // The size the owner's buffer must have for the new text, terminating zero included.
    c->edit.cbText = static_cast<uint32_t>(strlen(newText) + 1);
    bool accepted = notifyOwner(hwnd, CN_REALLOCPSZ, reinterpret_cast<MPARAM>(&c->edit)) != 0;
    if (!(c = controlExt<Container>(hwnd))) return;
    // The owner may have removed the record while answering, or left it without a buffer; the new
    // text is then dropped.
    if (accepted && iterOf(c, r) && *c->edit.ppszText) {
      // ppszText is read again after the answer, so the text goes into a buffer the owner has just
      // put in place. The copied bytes include the terminating zero.
      memcpy(*c->edit.ppszText, newText, c->edit.cbText);
      Path path = pathOf(c, r);
      gtk_tree_model_row_changed(modelOf(c), path.get(), iterOf(c, r));
    }
  }
  // Comes after the copy, so the owner already finds the new text in the record when CN_ENDEDIT
  // arrives.
  endEdit(c);
}

void editingCanceledCb(GtkCellRenderer*, gpointer data) {
  Container* c = cnr(data);
  if (c && c->editing) endEdit(c);
}

// Ends the edit within the call: cancelling leads to editingCanceledCb, otherwise the text is
// taken through editedCb. Both notify the owner, so callers must look the container up again
// before using it.
void stopEditing(Container* c, bool cancel) {
  gtk_cell_area_stop_editing(gtk_cell_layout_get_area(GTK_CELL_LAYOUT(c->column)), cancel);
}

// ---- Mouse and keyboard ----

gboolean buttonPressCb(GtkWidget*, GdkEventButton* ev, gpointer data) {
  Container* c = cnr(data);
  // GTK sends an extra event for a double click besides the plain presses; it is left to the view.
  // Presses outside the bin window, such as on the title, have coordinates that do not refer to
  // rows.
  if (!c || ev->type != GDK_BUTTON_PRESS || ev->window != gtk_tree_view_get_bin_window(c->view))
    return FALSE;
  GtkTreePath* p = nullptr;
  gint cellX = 0;
  gtk_tree_view_get_path_at_pos(c->view, static_cast<gint>(ev->x), static_cast<gint>(ev->y), &p,
                                nullptr, &cellX, nullptr);
  Path path(p);
  RECORDCORE* r = recordAt(c, path.get());
  // The record is null for a press below the last row, and the owner is still told. TRUE keeps GTK
  // from changing the selection on this press.
  if (ev->button == GDK_BUTTON_SECONDARY) {
    notifyOwner(c->hwnd, CN_CONTEXTMENU, reinterpret_cast<MPARAM>(r));
    return TRUE;
  }
  if (ev->button != GDK_BUTTON_PRIMARY || !r) return FALSE;
  // dragBeginCb is given no position, so the record and point of a possible drag are remembered at
  // the press.
  c->pressed = r;
  gint wx = 0, wy = 0;
  // Coordinates in the bin window move with scrolling and leave out the title, so they are turned
  // into widget coordinates before y is flipped to count from the bottom.
  gtk_tree_view_convert_bin_window_to_widget_coords(c->view, static_cast<gint>(ev->x),
                                                    static_cast<gint>(ev->y), &wx, &wy);
  c->pressPoint = {wx, detail::flipY(detail::find(c->hwnd), wy)};
  if (ev->state & GDK_MOD1_MASK) {   // PM's direct-edit gesture: Alt with button 1
    openEdit(c, r);
    return TRUE;
  }
  // TRUE ends the event here, so a click on the bitmap opens or closes the folder without
  // selecting it or starting a drag.
  if (onTreeBitmap(c, path.get(), cellX)) {
    toggleExpanded(c, path.get());
    return TRUE;
  }
  return FALSE;
}

// The keyboard's way to the context menu: it concerns the record at the cursor, not under the
// pointer, and reports null when there is none.
gboolean popupMenuCb(GtkWidget*, gpointer data) {
  Container* c = cnr(data);
  if (!c) return FALSE;
  notifyOwner(c->hwnd, CN_CONTEXTMENU, reinterpret_cast<MPARAM>(cursorRecord(c)));
  return TRUE;
}

gboolean keyPressCb(GtkWidget*, GdkEventKey* ev, gpointer data) {
  Container* c = cnr(data);
  if (!c || ev->keyval != GDK_KEY_F2) return FALSE;
  if (RECORDCORE* r = cursorRecord(c)) openEdit(c, r);
  // F2 is used up even when no editor opens, for example on a read-only record.
  return TRUE;
}

void rowActivatedCb(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer data) {
  Container* c = cnr(data);
  if (!c) return;
  // The signal does not say what caused it, so the current event does: a key press reports 1, a
  // double click 0. GTK returns a copy that has to be freed.
  GdkEvent* ev = gtk_get_current_event();
  bool key = ev && ev->type == GDK_KEY_PRESS;
  if (ev) gdk_event_free(ev);
  NOTIFYRECORDENTER n{c->hwnd, key ? 1u : 0u, recordAt(c, path)};
  notifyOwner(c->hwnd, CN_ENTER, reinterpret_cast<MPARAM>(&n));
}

// The scrolled window is the control's widget; the focus belongs to the tree inside.
void grabFocusCb(GtkWidget* scroller, gpointer view) {
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // Without this the scrolled window's default handler would run next and could take the focus
  // away from the tree.
  g_signal_stop_emission_by_name(scroller, "grab-focus");
}

// ---- Dragging within the tree ----

DRAGINFO dragInfoAt(Container* c, gint x, gint y) {
  // GTK counts y from the top of the widget. The point is flipped for the window first and then
  // mapped to the desktop, whose coordinates DRAGINFO carries.
  POINTL pt{x, detail::flipY(detail::find(c->hwnd), y)};
  mapWindowPoints(c->hwnd, HWND_DESKTOP, &pt, 1);
  return DRAGINFO{sizeof(DRAGINFO), DO_MOVE, c->hwnd, pt.x, pt.y, 1,
                  {c->hwnd, reinterpret_cast<uintptr_t>(c->dragged)}};
}

void dragBeginCb(GtkWidget*, GdkDragContext*, gpointer data) {
  Container* c = cnr(data);
  if (!c) return;
  // The record under the press, not under the pointer now, which has already moved by the drag
  // threshold. It is null if that record was removed since.
  c->dragged = c->pressed;
  c->dropTarget = nullptr;
  c->dropAllowed = false;
  CNRDRAGINIT init{c->hwnd, c->dragged, c->pressPoint.x, c->pressPoint.y, 0, 0};
  notifyOwner(c->hwnd, CN_INITDRAG, reinterpret_cast<MPARAM>(&init));
}

// The owner's answer to CN_DRAGOVER decides whether the record under the pointer takes it.
gboolean dragMotionCb(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time,
                      gpointer data) {
  Container* c = cnr(data);
  if (!c) return FALSE;
  GtkTreePath* p = nullptr;
  // Leaves the path null where no row lies under the pointer; the owner is then asked with a null
  // target.
  gtk_tree_view_get_dest_row_at_pos(c->view, x, y, &p, nullptr);
  Path path(p);
  RECORDCORE* target = recordAt(c, path.get());
  HWND hwnd = c->hwnd;
  DRAGINFO info = dragInfoAt(c, x, y);
  CNRDRAGINFO over{&info, target};
  MRESULT answer = notifyOwner(hwnd, CN_DRAGOVER, reinterpret_cast<MPARAM>(&over));
  if (!(c = controlExt<Container>(hwnd))) return FALSE;
  // Only the low half of the answer decides; the result is kept for dragDropCb, which does not ask
  // again.
  c->dropAllowed = short1FromMp(answer) == DOR_DROP;
  c->dropTarget = target;
  gdk_drag_status(ctx, c->dropAllowed ? GDK_ACTION_MOVE : static_cast<GdkDragAction>(0), time);
  gtk_tree_view_set_drag_dest_row(c->view, c->dropAllowed ? path.get() : nullptr,
                                  GTK_TREE_VIEW_DROP_INTO_OR_AFTER);
  // TRUE even when the drop is refused: the refusal was given by gdk_drag_status, and GTK's own
  // handler for the tree must not run as well.
  return TRUE;
}

// GTK sends drag-leave just before drag-drop too, so only the row highlight is cleared here;
// clearing dropAllowed or dropTarget would make every drop fail.
void dragLeaveCb(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  if (Container* c = cnr(data))
    gtk_tree_view_set_drag_dest_row(c->view, nullptr, GTK_TREE_VIEW_DROP_INTO_OR_AFTER);
}

gboolean dragDropCb(GtkWidget*, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data) {
  Container* c = cnr(data);
  if (!c) return FALSE;
  // Copied because the window may be gone after CN_DROP, while the drag still has to be finished.
  bool drop = c->dropAllowed;
  if (drop) {
    DRAGINFO info = dragInfoAt(c, x, y);
    CNRDRAGINFO at{&info, iterOf(c, c->dropTarget) ? c->dropTarget : nullptr};
    notifyOwner(c->hwnd, CN_DROP, reinterpret_cast<MPARAM>(&at));
  }
  // Called for a refused drop as well, or GTK would keep the drag open. The FALSE asks for no
  // deletion of the source: moving the record is up to the owner.
  gtk_drag_finish(ctx, drop, FALSE, time);
  return TRUE;
}

void dragEndCb(GtkWidget*, GdkDragContext*, gpointer data) {
  if (Container* c = cnr(data)) {
    c->dragged = c->dropTarget = nullptr;
    c->dropAllowed = false;
  }
}

// ---- Messages ----

MRESULT cnrAllocRecord(Container* c, uint32_t extra, uint32_t count) {
  RECORDCORE* first = nullptr;
  // link always points at the pointer to fill next, first itself and then each record's
  // preccNextRecord, so the chain keeps the order of allocation. A count of 0 returns 0.
  RECORDCORE** link = &first;
  for (uint32_t i = 0; i < count; ++i) {
    // The extra bytes follow the RECORDCORE for the caller's own data. calloc clears them along
    // with the link, which ends the chain at the last record.
    auto* r = static_cast<RECORDCORE*>(std::calloc(1, sizeof(RECORDCORE) + extra));
    if (!r) {
      // All or nothing: the records made so far are unregistered and freed.
      for (RECORDCORE* q = first; q;) {
        RECORDCORE* next = q->preccNextRecord;
        c->allocated.erase(q);
        std::free(q);
        q = next;
      }
      return 0;
    }
    r->cb = sizeof(RECORDCORE);
    c->allocated.insert(r);
    *link = r;
    link = &r->preccNextRecord;
  }
  return reinterpret_cast<MRESULT>(first);
}

// The whole list is checked before anything is freed, so a foreign record or one still in the tree
// leaves all of them untouched.
MRESULT cnrFreeRecord(Container* c, RECORDCORE** recs, uint32_t count) {
  if (!recs) return FALSE;
  for (uint32_t i = 0; i < count; ++i)
    if (!c->allocated.count(recs[i]) || iterOf(c, recs[i])) return FALSE;
  // A record listed twice passes the check above; erase succeeds just once, so it is freed once.
  for (uint32_t i = 0; i < count; ++i)
    if (c->allocated.erase(recs[i])) std::free(recs[i]);
  return TRUE;
}

// The records chained from first, all allocated here and none in the tree yet.
bool insertableChain(Container* c, RECORDCORE* first, uint32_t count,
                     std::vector<RECORDCORE*>& chain) {
  for (RECORDCORE* r = first; chain.size() < count; r = r->preccNextRecord) {
    // Tested before preccNextRecord is read. This also catches a chain shorter than count, since
    // nullptr is not in allocated, and the search through chain catches one that loops back.
    if (!c->allocated.count(r) || iterOf(c, r) ||
        std::find(chain.begin(), chain.end(), r) != chain.end())
      return false;
    chain.push_back(r);
  }
  return true;
}

MRESULT cnrInsertRecord(Container* c, RECORDCORE* first, const RECORDINSERT* ri) {
  std::vector<RECORDCORE*> chain;
  // Everything is verified before the store changes, so a return of 0 means that nothing was
  // inserted.
  if (!ri || ri->cb < sizeof(RECORDINSERT) || ri->cRecordsInsert == 0 ||
      !insertableChain(c, first, ri->cRecordsInsert, chain))
    return 0;
  GtkTreeIter parent{}, after{};
  // A marker or null as parent stands for the root level.
  bool hasParent = !isMarker(ri->pRecordParent);
  if (hasParent && !iterOf(c, ri->pRecordParent)) return 0;
  if (hasParent) parent = *iterOf(c, ri->pRecordParent);
  RECORDCORE* order = ri->pRecordOrder;
  bool atFirst = order == cmaMarker(CMA_FIRST);
  bool atEnd = order == cmaMarker(CMA_END) || order == cmaMarker(CMA_LAST);
  // A record to follow names the level itself.
  if (!atFirst && !atEnd && (isMarker(order) || !iterOf(c, order))) return 0;
  if (!atFirst && !atEnd) after = *iterOf(c, order);

  detail::QuietScope quiet(c->quiet);
  GtkTreeIter it, prev;
  for (size_t i = 0; i < chain.size(); ++i) {
    // Only the first record is placed by the order field; each later one follows its predecessor.
    // Inserting A, B, C with CMA_FIRST thus gives A, B, C and not the reverse.
    if (i > 0) gtk_tree_store_insert_after(c->store, &it, nullptr, &prev);
    else if (atFirst) gtk_tree_store_prepend(c->store, &it, hasParent ? &parent : nullptr);
    else if (atEnd) gtk_tree_store_append(c->store, &it, hasParent ? &parent : nullptr);
    else gtk_tree_store_insert_after(c->store, &it, nullptr, &after);
    // A record taken out earlier could still carry these bits, though its new row is neither
    // selected nor at the cursor.
    chain[i]->flRecordAttr &= ~kViewEmphasis;
    c->rows[chain[i]] = it;
    gtk_tree_store_set(c->store, &it, kRecordColumn, chain[i], -1);
    prev = it;
  }
  // A folder marked expanded opens as soon as it has something to show.
  GtkTreeIter up;
  // Asked of the inserted row, as a record given as the order decides the level regardless of
  // pRecordParent.
  if (gtk_tree_model_iter_parent(modelOf(c), &up, &it) &&
      (recordOf(modelOf(c), &up)->flRecordAttr & CRA_EXPANDED)) {
    Path path(gtk_tree_model_get_path(modelOf(c), &up));
    gtk_tree_view_expand_row(c->view, path.get(), FALSE);
  }
  return rootCount(c);
}

// Takes the records out of the bookkeeping of the tree and of a drag.
void forgetRecords(Container* c, const std::vector<RECORDCORE*>& gone) {
  // Must run before the rows leave the store: GTK then reports selection changes, and syncEmphasis
  // passes over records that iterOf no longer finds. It also writes to the records, so it comes
  // before any freeing.
  for (RECORDCORE* r : gone) {
    c->rows.erase(r);
    r->flRecordAttr &= ~kViewEmphasis;
    if (c->pressed == r) c->pressed = nullptr;
    if (c->dragged == r) c->dragged = nullptr;
    if (c->dropTarget == r) c->dropTarget = nullptr;
  }
}

MRESULT cnrRemoveRecord(Container* c, RECORDCORE** recs, uint16_t count, uint16_t flags) {
  std::vector<RECORDCORE*> targets;
  // A count of 0 empties the container. Root records suffice as targets, because their subtrees go
  // with them.
  if (count == 0) {
    GtkTreeIter it;
    for (gboolean ok = gtk_tree_model_iter_children(modelOf(c), &it, nullptr); ok;
         ok = gtk_tree_model_iter_next(modelOf(c), &it))
      targets.push_back(recordOf(modelOf(c), &it));
  } else {
    if (!recs) return -1;
    // Checked in full first, so an unknown record returns -1 with nothing removed.
    for (uint16_t i = 0; i < count; ++i)
      if (!iterOf(c, recs[i])) return -1;
    targets.assign(recs, recs + count);
  }
  HWND hwnd = c->hwnd;
  for (RECORDCORE* top : targets) {
    GtkTreeIter* found = iterOf(c, top);
    if (!found) continue;   // inside a folder removed before it
    std::vector<RECORDCORE*> gone;
    collectSubtree(modelOf(c), found, gone);
    // The open editor refers to a record that is about to go, so it is cancelled first. That sends
    // CN_ENDEDIT, during which the owner may destroy the window.
    if (c->editing && std::find(gone.begin(), gone.end(), c->edit.pRecord) != gone.end()) {
      stopEditing(c, true);
      if (!(c = controlExt<Container>(hwnd))) return -1;
    }
    detail::QuietScope quiet(c->quiet);
    // A copy, because forgetRecords erases the map entry that iterOf points into.
    GtkTreeIter it = *iterOf(c, top);
    forgetRecords(c, gone);
    gtk_tree_store_remove(c->store, &it);
    // Applies to the whole subtree. Without the flag the records stay allocated and can be
    // inserted again.
    if (flags & CMA_FREE)
      for (RECORDCORE* r : gone)
        if (c->allocated.erase(r)) std::free(r);
  }
  return rootCount(c);
}

// One row for each command of CM_QUERYRECORD: fromRecord says whether it starts at a given record,
// and step writes the row found to out or returns FALSE when there is none.
struct Relation {
  uint16_t cmd;
  bool fromRecord;
  gboolean (*step)(GtkTreeModel* m, GtkTreeIter* out, GtkTreeIter* from);
};

// A null parent means the root level, which lets CMA_LAST share this with CMA_LASTCHILD.
gboolean lastChild(GtkTreeModel* m, GtkTreeIter* out, GtkTreeIter* parent) {
  int n = gtk_tree_model_iter_n_children(m, parent);
  return n > 0 && gtk_tree_model_iter_nth_child(m, out, parent, n - 1);
}

const Relation kRelations[] = {
    {CMA_FIRST, false,
     [](GtkTreeModel* m, GtkTreeIter* out, GtkTreeIter*) {
       return gtk_tree_model_iter_children(m, out, nullptr);
     }},
    {CMA_LAST, false,
     [](GtkTreeModel* m, GtkTreeIter* out, GtkTreeIter*) { return lastChild(m, out, nullptr); }},
    {CMA_NEXT, true,
     [](GtkTreeModel* m, GtkTreeIter* out, GtkTreeIter* from) {
       *out = *from;
       // GTK moves the iterator in place, so it works on the copy; from points into rows and must
       // keep its position.
       return gtk_tree_model_iter_next(m, out);
     }},
    {CMA_PREV, true,
     [](GtkTreeModel* m, GtkTreeIter* out, GtkTreeIter* from) {
       *out = *from;
       return gtk_tree_model_iter_previous(m, out);
     }},
    {CMA_FIRSTCHILD, true,
     [](GtkTreeModel* m, GtkTreeIter* out, GtkTreeIter* from) {
       return gtk_tree_model_iter_children(m, out, from);
     }},
    {CMA_LASTCHILD, true, lastChild},
    {CMA_PARENT, true,
     [](GtkTreeModel* m, GtkTreeIter* out, GtkTreeIter* from) {
       return gtk_tree_model_iter_parent(m, out, from);
     }},
};

// Three kinds of result: the record found, 0 when there is none in that direction, and -1 for an
// unknown command or a starting record that is not in the tree.
MRESULT cnrQueryRecord(Container* c, RECORDCORE* r, uint16_t cmd) {
  for (const Relation& rel : kRelations) {
    if (rel.cmd != cmd) continue;
    GtkTreeIter* from = rel.fromRecord ? iterOf(c, r) : nullptr;
    if (rel.fromRecord && !from) return -1;
    GtkTreeIter out;
    return rel.step(modelOf(c), &out, from) ? reinterpret_cast<MRESULT>(recordOf(modelOf(c), &out))
                                            : 0;
  }
  return -1;
}

// Finds the next record after the given one, in tree order, that has all the bits of attr. With A,
// B, C and A and C selected, CMA_FIRST gives A, A gives C, and C gives 0. A record not in the tree
// gives -1.
MRESULT cnrQueryEmphasis(Container* c, RECORDCORE* after, uint32_t attr) {
  std::vector<RECORDCORE*> all = recordsInOrder(c);
  auto pos = all.begin();
  if (after != cmaMarker(CMA_FIRST)) {
    if (!iterOf(c, after)) return -1;
    pos = std::find(all.begin(), all.end(), after) + 1;
  }
  for (; attr && pos < all.end(); ++pos)
    if (((*pos)->flRecordAttr & attr) == attr) return reinterpret_cast<MRESULT>(*pos);
  return 0;
}

MRESULT cnrSetEmphasis(Container* c, RECORDCORE* r, bool on, uint32_t attr) {
  if (!iterOf(c, r)) return FALSE;
  HWND hwnd = c->hwnd;
  // Emphasis that the view does not show is only kept, and reported.
  uint32_t before = r->flRecordAttr;
  // Selection and cursor are left out here; they are set through the view below, whose signals
  // make syncEmphasis record and report them.
  uint32_t kept = attr & ~kViewEmphasis;
  r->flRecordAttr = on ? (before | kept) : (before & ~kept);
  if (r->flRecordAttr != before) {
    NOTIFYRECORDEMPHASIS n{hwnd, r, r->flRecordAttr ^ before};
    notifyOwner(hwnd, CN_EMPHASIS, reinterpret_cast<MPARAM>(&n));
    // The owner may have destroyed the window or removed the record while handling the
    // notification.
    if (!(c = controlExt<Container>(hwnd)) || !iterOf(c, r)) return TRUE;
  }
  GtkTreeSelection* sel = gtk_tree_view_get_selection(c->view);
  bool single = gtk_tree_selection_get_mode(sel) != GTK_SELECTION_MULTIPLE;
  // Setting the cursor also drops the other selected rows, so in a multiple selection CRA_SELECTED
  // alone takes the next branch, which adds to the selection.
  if (on && (attr & CRA_CURSORED || (attr & CRA_SELECTED && single))) {
    revealRecord(c, r);
    Path path = pathOf(c, r);
    gtk_tree_view_set_cursor(c->view, path.get(), nullptr, FALSE);  // selects it as well
  } else if (on && (attr & CRA_SELECTED)) {
    revealRecord(c, r);
    gtk_tree_selection_select_iter(sel, iterOf(c, r));
  } else if (!on && (attr & CRA_SELECTED)) {
    gtk_tree_selection_unselect_iter(sel, iterOf(c, r));
  }
  return TRUE;
}

MRESULT cnrExpand(Container* c, RECORDCORE* r) {
  if (!iterOf(c, r)) return FALSE;
  // GTK opens a folder only once it has children; the mark opens it then.
  r->flRecordAttr = (r->flRecordAttr & ~CRA_COLLAPSED) | CRA_EXPANDED;
  Path path = pathOf(c, r);
  // Has no effect on a folder that is open already or has no children; otherwise rowExpandedCb
  // tells the owner.
  gtk_tree_view_expand_row(c->view, path.get(), FALSE);
  return TRUE;
}

MRESULT cnrCollapse(Container* c, RECORDCORE* r) {
  if (r && !iterOf(c, r)) return FALSE;
  // Null means the whole tree, with all marks cleared so that no inner folder reopens with its
  // parent. For a single record the folders inside keep their marks and come back when it opens
  // again.
  for (RECORDCORE* q : r ? std::vector<RECORDCORE*>{r} : recordsInOrder(c))
    q->flRecordAttr = (q->flRecordAttr & ~CRA_EXPANDED) | CRA_COLLAPSED;
  if (!r) {
    gtk_tree_view_collapse_all(c->view);
  } else {
    Path path = pathOf(c, r);
    gtk_tree_view_collapse_row(c->view, path.get());
  }
  return TRUE;
}

MRESULT cnrInvalidate(Container* c, RECORDCORE** recs, uint16_t count) {
  std::vector<RECORDCORE*> targets = count ? std::vector<RECORDCORE*>() : recordsInOrder(c);
  if (count && !recs) return FALSE;
  if (count) targets.assign(recs, recs + count);
  clearIcons(c);   // a record may show another bitmap at the same address
  // Stops at the first record not in the tree; those before it have been refreshed by then.
  for (RECORDCORE* r : targets) {
    GtkTreeIter* it = iterOf(c, r);
    if (!it) return FALSE;
    Path path = pathOf(c, r);
    gtk_tree_model_row_changed(modelOf(c), path.get(), it);
  }
  return TRUE;
}

MRESULT cnrQueryInfo(Container* c, CNRINFO* out, uint32_t size) {
  if (!out) return 0;
  // Brought up to date at the time of the query, not on each insertion or removal.
  c->info.cRecords = static_cast<uint32_t>(rootCount(c));
  // A caller with a smaller structure gets its leading part, and the return value is the number of
  // bytes copied.
  size = std::min<uint32_t>(size, sizeof(CNRINFO));
  memcpy(out, &c->info, size);
  return size;
}

// Ties a CMA_ flag to the bytes of CNRINFO it covers, so that cnrSetInfo can copy any combination
// of fields with one loop.
struct InfoField {
  uint32_t flag;
  size_t offset, size;
};
// A count of 2 lets one flag cover a field and the one of the same type right after it.
#define PM_INFO_FIELD(flag, field, count) \
  {flag, offsetof(CNRINFO, field), sizeof(CNRINFO::field) * (count)}
const InfoField kInfoFields[] = {
    PM_INFO_FIELD(CMA_PSORTRECORD, pSortRecord, 1),
    PM_INFO_FIELD(CMA_PFIELDINFOLAST, pFieldInfoLast, 1),
    PM_INFO_FIELD(CMA_PFIELDINFOOBJECT, pFieldInfoObject, 1),
    PM_INFO_FIELD(CMA_CNRTITLE, pszCnrTitle, 1),
    PM_INFO_FIELD(CMA_FLWINDOWATTR, flWindowAttr, 1),
    PM_INFO_FIELD(CMA_PTLORIGIN, ptlOrigin, 1),
    PM_INFO_FIELD(CMA_DELTA, cDelta, 1),
    PM_INFO_FIELD(CMA_SLBITMAPORICON, slBitmapOrIcon, 1),
    PM_INFO_FIELD(CMA_SLTREEBITMAPORICON, slTreeBitmapOrIcon, 1),
    PM_INFO_FIELD(CMA_TREEBITMAP, hbmExpanded, 2),     // with hbmCollapsed
    PM_INFO_FIELD(CMA_TREEICON, hptrExpanded, 2),      // with hptrCollapsed
    PM_INFO_FIELD(CMA_LINESPACING, cyLineSpacing, 1),
    PM_INFO_FIELD(CMA_CXTREEINDENT, cxTreeIndent, 1),
    PM_INFO_FIELD(CMA_CXTREELINE, cxTreeLine, 1),
    PM_INFO_FIELD(CMA_XVERTSPLITBAR, xVertSplitbar, 1),
};
#undef PM_INFO_FIELD
// The entries with a count of 2 copy across both fields at once, so moving them apart in CNRINFO
// has to stop the build.
static_assert(offsetof(CNRINFO, hbmCollapsed) == offsetof(CNRINFO, hbmExpanded) + sizeof(HBITMAP));
static_assert(offsetof(CNRINFO, hptrCollapsed) == offsetof(CNRINFO, hptrExpanded) + sizeof(HPOINTER));

MRESULT cnrSetInfo(Container* c, const CNRINFO* in, uint32_t flags) {
  if (!in) return FALSE;
  // Fields without their flag keep their values. Pointers are copied as pointers, and applyInfo
  // reads the title again on each call, so the caller's string must outlive later CM_SETCNRINFO
  // messages.
  for (const InfoField& f : kInfoFields)
    if (flags & f.flag)
      memcpy(reinterpret_cast<char*>(&c->info) + f.offset,
             reinterpret_cast<const char*>(in) + f.offset, f.size);
  applyInfo(c);
  return TRUE;
}

MRESULT cnrOpenEdit(Container* c, const CNREDITDATA* ed) {
  return ed && openEdit(c, ed->pRecord);
}

MRESULT cnrCloseEdit(Container* c) {
  if (!c->editing) return FALSE;
  // Not cancelled: the text typed so far goes through editedCb as if the user had confirmed it.
  stopEditing(c, false);
  return TRUE;
}

// ---- Creation ----

GtkCellRenderer* addRenderer(Container* c, GtkCellRenderer* cell, bool expand,
                             GtkTreeCellDataFunc func) {
  // Needs c->column and c->hwnd set beforehand. Packing hands the renderer to the column, so
  // Container keeps a plain pointer to it.
  gtk_tree_view_column_pack_start(c->column, cell, expand);
  gtk_tree_view_column_set_cell_data_func(c->column, cell, func, handleData(c->hwnd), nullptr);
  return cell;
}

void connectSignals(Container* c, GtkWidget* view) {
  gpointer data = handleData(c->hwnd);
  g_signal_connect(gtk_tree_view_get_selection(c->view), "changed",
                   G_CALLBACK(selectionChangedCb), data);
  g_signal_connect(view, "cursor-changed", G_CALLBACK(cursorChangedCb), data);
  g_signal_connect(view, "row-activated", G_CALLBACK(rowActivatedCb), data);
  g_signal_connect(view, "row-expanded", G_CALLBACK(rowExpandedCb), data);
  g_signal_connect(view, "row-collapsed", G_CALLBACK(rowCollapsedCb), data);
  g_signal_connect(view, "button-press-event", G_CALLBACK(buttonPressCb), data);
  g_signal_connect(view, "popup-menu", G_CALLBACK(popupMenuCb), data);
  g_signal_connect(view, "key-press-event", G_CALLBACK(keyPressCb), data);
  g_signal_connect(c->text, "editing-started", G_CALLBACK(editingStartedCb), data);
  g_signal_connect(c->text, "edited", G_CALLBACK(editedCb), data);
  g_signal_connect(c->text, "editing-canceled", G_CALLBACK(editingCanceledCb), data);
  // Connected after the default handler, so GTK has finished its own start of the drag before the
  // owner is told.
  g_signal_connect_after(view, "drag-begin", G_CALLBACK(dragBeginCb), data);
  g_signal_connect(view, "drag-motion", G_CALLBACK(dragMotionCb), data);
  g_signal_connect(view, "drag-leave", G_CALLBACK(dragLeaveCb), data);
  g_signal_connect(view, "drag-drop", G_CALLBACK(dragDropCb), data);
  g_signal_connect(view, "drag-end", G_CALLBACK(dragEndCb), data);
  detail::connectFocusNotify(view, c->hwnd, CN_SETFOCUS, CN_KILLFOCUS);
}

MRESULT cnrCreate(HWND hwnd, const CREATESTRUCT* cs) {
  detail::Window* w = detail::find(hwnd);
  if (!w) return 1;
  auto* c = new Container;
  // Attached before any signal is connected, because the callbacks reach the container through the
  // window's ext.
  w->ext = c;
  c->hwnd = hwnd;
  c->info.cb = sizeof(CNRINFO);
  c->info.flWindowAttr = CV_ICON;
  c->store = gtk_tree_store_new(1, G_TYPE_POINTER);
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c->store));
  c->view = GTK_TREE_VIEW(view);
  // Otherwise typing in the tree would open GTK's search box.
  gtk_tree_view_set_enable_search(c->view, FALSE);
  bool multiple = cs && (cs->flStyle & (CCS_EXTENDSEL | CCS_MULTIPLESEL));
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(c->view),
                              multiple ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_SINGLE);
  c->column = gtk_tree_view_column_new();
  // The order of packing is the order on screen: tree bitmap, icon, text, with the text taking the
  // remaining width.
  c->expander = addRenderer(c, gtk_cell_renderer_pixbuf_new(), false, expanderDataCb);
  gtk_cell_renderer_set_padding(c->expander, 0, 0);
  c->icon = addRenderer(c, gtk_cell_renderer_pixbuf_new(), false, iconDataCb);
  c->text = addRenderer(c, gtk_cell_renderer_text_new(), true, textDataCb);
  gtk_tree_view_append_column(c->view, c->column);
  gtk_tree_view_enable_model_drag_source(c->view, GDK_BUTTON1_MASK, &kRecordTarget, 1,
                                         GDK_ACTION_MOVE);
  // No default behaviour: accepting, highlighting and finishing a drop are all done by
  // dragMotionCb and dragDropCb.
  gtk_drag_dest_set(view, static_cast<GtkDestDefaults>(0), &kRecordTarget, 1, GDK_ACTION_MOVE);
  connectSignals(c, view);

  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC,
                                 GTK_POLICY_AUTOMATIC);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  g_signal_connect(scroller, "grab-focus", G_CALLBACK(grabFocusCb), view);
  detail::attachInner(hwnd, scroller);
  // Must follow adding the view to the scroller: the first call attaches the CSS provider to the
  // widgets that exist by then, and later calls only reload its rules.
  detail::applyPresParams(hwnd, scroller, kBackgroundNodes);
  applyInfo(c);
  return 0;
}

MRESULT containerProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  // Handled before the lookup, as there is no Container yet. Other messages that arrive without
  // one, early or during destruction, get the default treatment.
  if (msg == WM_CREATE) return cnrCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(mp2));
  Container* c = controlExt<Container>(hwnd);
  if (!c) return defWindowProc(hwnd, msg, mp1, mp2);
  // mp1 is a record in some messages and an array of records in others; each case uses the view of
  // it that fits.
  auto* rec = reinterpret_cast<RECORDCORE*>(mp1);
  auto* recs = reinterpret_cast<RECORDCORE**>(mp1);
  switch (msg) {
    case WM_PRESPARAMCHANGED:
      detail::applyPresParams(hwnd, detail::find(hwnd)->inner, kBackgroundNodes);
      return 0;
    case CM_ALLOCRECORD: return cnrAllocRecord(c, static_cast<uint32_t>(mp1), short1FromMp(mp2));
    case CM_FREERECORD: return cnrFreeRecord(c, recs, short1FromMp(mp2));
    case CM_INSERTRECORD:
      return cnrInsertRecord(c, rec, reinterpret_cast<const RECORDINSERT*>(mp2));
    case CM_REMOVERECORD:
      return cnrRemoveRecord(c, recs, short1FromMp(mp2), short2FromMp(mp2));
    case CM_QUERYRECORD: return cnrQueryRecord(c, rec, short1FromMp(mp2));
    case CM_QUERYRECORDEMPHASIS: return cnrQueryEmphasis(c, rec, short1FromMp(mp2));
    case CM_SETRECORDEMPHASIS:
      return cnrSetEmphasis(c, rec, short1FromMp(mp2) != 0, short2FromMp(mp2));
    case CM_EXPANDTREE: return cnrExpand(c, rec);
    case CM_COLLAPSETREE: return cnrCollapse(c, rec);
    case CM_INVALIDATERECORD: return cnrInvalidate(c, recs, short1FromMp(mp2));
    case CM_QUERYCNRINFO:
      return cnrQueryInfo(c, reinterpret_cast<CNRINFO*>(mp1), short1FromMp(mp2));
    case CM_SETCNRINFO:
      return cnrSetInfo(c, reinterpret_cast<const CNRINFO*>(mp1), static_cast<uint32_t>(mp2));
    case CM_OPENEDIT: return cnrOpenEdit(c, reinterpret_cast<const CNREDITDATA*>(mp1));
    case CM_CLOSEEDIT: return cnrCloseEdit(c);
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

namespace detail {

void registerContainerClass() { registerClass(WC_CONTAINER, containerProc, 0, 4); }

}  // namespace detail
}  // namespace pm
