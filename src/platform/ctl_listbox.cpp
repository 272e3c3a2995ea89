// List boxes on a GtkTreeView, and the item store (text, handle) that list boxes and
// combination boxes share with the LM_ messages that do not touch the selection.
#include "platform/ctl_listbox.h"
#include <cstring>
#include "platform/ctl_common.h"

namespace pm::detail {
namespace {

enum { kTextColumn = 0, kHandleColumn = 1 };

int itemCount(GtkListStore* store) {
  return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store), nullptr);
}

bool iterAt(GtkListStore* store, int index, GtkTreeIter* it) {
  return index >= 0 && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), it, nullptr, index);
}

// Where a sorted insertion goes: before the first item that sorts after the text.
int sortedPosition(GtkListStore* store, const std::string& text, bool ascending) {
  int n = itemCount(store);
  for (int i = 0; i < n; ++i) {
    int order = g_utf8_collate(itemText(store, i).c_str(), text.c_str());
    if (ascending ? order > 0 : order < 0) return i;
  }
  return n;
}

MRESULT insertItem(GtkListStore* store, MPARAM mp1, MPARAM mp2) {
  auto* text = reinterpret_cast<const char*>(mp2);
  if (!text) return LIT_ERROR;
  std::string valid = validUtf8(text);
  int n = itemCount(store), where = sshort1FromMp(mp1);
  if (where == LIT_END) where = n;
  else if (where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING)
    where = sortedPosition(store, valid, where == LIT_SORTASCENDING);
  if (where < 0 || where > n) return LIT_ERROR;
  gtk_list_store_insert_with_values(store, nullptr, where, kTextColumn, valid.c_str(),
                                    kHandleColumn, static_cast<gint64>(0), -1);
  return where;
}

MRESULT deleteItem(GtkListStore* store, MPARAM mp1, MPARAM) {
  GtkTreeIter it;
  if (iterAt(store, sshort1FromMp(mp1), &it)) gtk_list_store_remove(store, &it);
  return itemCount(store);
}

MRESULT setItemText(GtkListStore* store, MPARAM mp1, MPARAM mp2) {
  GtkTreeIter it;
  auto* text = reinterpret_cast<const char*>(mp2);
  if (!text || !iterAt(store, sshort1FromMp(mp1), &it)) return FALSE;
  gtk_list_store_set(store, &it, kTextColumn, validUtf8(text).c_str(), -1);
  return TRUE;
}

MRESULT queryItemTextLength(GtkListStore* store, MPARAM mp1, MPARAM) {
  GtkTreeIter it;
  if (!iterAt(store, sshort1FromMp(mp1), &it)) return LIT_ERROR;
  return static_cast<MRESULT>(itemText(store, sshort1FromMp(mp1)).size());
}

// Copies as much as fits with its terminator, never half a character.
MRESULT queryItemText(GtkListStore* store, MPARAM mp1, MPARAM mp2) {
  auto* buffer = reinterpret_cast<char*>(mp2);
  size_t size = short2FromMp(mp1);
  GtkTreeIter it;
  if (!buffer || size == 0 || !iterAt(store, sshort1FromMp(mp1), &it)) return 0;
  std::string text = itemText(store, sshort1FromMp(mp1));
  size_t n = utf8Fit(text.c_str(), text.size(), size - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<MRESULT>(n);
}

MRESULT setItemHandle(GtkListStore* store, MPARAM mp1, MPARAM mp2) {
  GtkTreeIter it;
  if (!iterAt(store, sshort1FromMp(mp1), &it)) return FALSE;
  gtk_list_store_set(store, &it, kHandleColumn, static_cast<gint64>(mp2), -1);
  return TRUE;
}

MRESULT queryItemHandle(GtkListStore* store, MPARAM mp1, MPARAM) {
  GtkTreeIter it;
  if (!iterAt(store, sshort1FromMp(mp1), &it)) return 0;
  gint64 handle = 0;
  gtk_tree_model_get(GTK_TREE_MODEL(store), &it, kHandleColumn, &handle, -1);
  return static_cast<MRESULT>(handle);
}

bool matches(const std::string& item, const std::string& wanted, uint16_t flags) {
  auto fold = [&](const std::string& s) {
    if (flags & LSS_CASESENSITIVE) return s;
    gchar* f = g_utf8_casefold(s.c_str(), -1);
    std::string out = f;
    g_free(f);
    return out;
  };
  std::string a = fold(item), b = fold(wanted);
  if (flags & LSS_SUBSTRING) return a.find(b) != std::string::npos;
  if (flags & LSS_PREFIX) return a.compare(0, b.size(), b) == 0;
  return a == b;
}

// Searches from the item after start (from the first for LIT_FIRST) round to start.
MRESULT searchString(GtkListStore* store, MPARAM mp1, MPARAM mp2) {
  auto* text = reinterpret_cast<const char*>(mp2);
  int n = itemCount(store), start = sshort2FromMp(mp1);
  if (!text || start < LIT_FIRST || start >= n) return LIT_ERROR;
  std::string wanted = validUtf8(text);
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    if (matches(itemText(store, i), wanted, short1FromMp(mp1))) return i;
  }
  return LIT_NONE;
}

MRESULT deleteAll(GtkListStore* store, MPARAM, MPARAM) {
  gtk_list_store_clear(store);
  return TRUE;
}

MRESULT queryItemCount(GtkListStore* store, MPARAM, MPARAM) { return itemCount(store); }

using ItemHandler = MRESULT (*)(GtkListStore*, MPARAM, MPARAM);
constexpr std::pair<uint32_t, ItemHandler> kItemMessages[] = {
    {LM_QUERYITEMCOUNT, queryItemCount},
    {LM_INSERTITEM, insertItem},
    {LM_DELETEITEM, deleteItem},
    {LM_SETITEMTEXT, setItemText},
    {LM_QUERYITEMTEXTLENGTH, queryItemTextLength},
    {LM_QUERYITEMTEXT, queryItemText},
    {LM_SETITEMHANDLE, setItemHandle},
    {LM_QUERYITEMHANDLE, queryItemHandle},
    {LM_SEARCHSTRING, searchString},
    {LM_DELETEALL, deleteAll},
};

}  // namespace

GtkListStore* newItemStore() { return gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_INT64); }

std::string itemText(GtkListStore* store, int index) {
  GtkTreeIter it;
  if (!iterAt(store, index, &it)) return {};
  gchar* text = nullptr;
  gtk_tree_model_get(GTK_TREE_MODEL(store), &it, kTextColumn, &text, -1);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

bool itemStoreMessage(GtkListStore* store, uint32_t msg, MPARAM mp1, MPARAM mp2,
                      MRESULT* result) {
  for (auto [m, handler] : kItemMessages) {
    if (m != msg) continue;
    *result = handler(store, mp1, mp2);
    return true;
  }
  return false;
}

namespace {

struct ListExt : Extension {
  GtkListStore* store = newItemStore();
  GtkTreeView* view = nullptr;
  bool quiet = false;
  ~ListExt() override { g_object_unref(store); }
};

std::vector<int> selectedRows(GtkTreeView* view) {
  std::vector<int> rows;
  GList* paths = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(view), nullptr);
  for (GList* l = paths; l; l = l->next)
    rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(l->data))[0]);
  g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
  return rows;
}

MRESULT listSelectItem(HWND hwnd, ListExt* ext, MPARAM mp1, MPARAM mp2) {
  int index = sshort1FromMp(mp1);
  GtkTreeSelection* sel = gtk_tree_view_get_selection(ext->view);
  std::vector<int> before = selectedRows(ext->view);
  {
    QuietScope quiet(ext->quiet);
    if (index == LIT_NONE) {
      gtk_tree_selection_unselect_all(sel);
    } else {
      if (index < 0 || index >= itemCount(ext->store)) return FALSE;
      GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
      if (!mp2) {
        gtk_tree_selection_unselect_path(sel, path);
      } else {
        gtk_tree_view_set_cursor(ext->view, path, nullptr, FALSE);
        gtk_tree_selection_select_path(sel, path);
        gtk_tree_view_scroll_to_cell(ext->view, path, nullptr, FALSE, 0, 0);
      }
      gtk_tree_path_free(path);
    }
  }
  if (selectedRows(ext->view) != before) notifyOwner(hwnd, LN_SELECT, hwnd);
  return TRUE;
}

MRESULT listQuerySelection(ListExt* ext, MPARAM mp1) {
  int after = sshort1FromMp(mp1);
  for (int row : selectedRows(ext->view))
    if (row > after) return row;
  return LIT_NONE;
}

void selectionChangedCb(GtkTreeSelection*, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  auto* ext = controlExt<ListExt>(hwnd);
  if (ext && !ext->quiet) notifyOwner(hwnd, LN_SELECT, hwnd);
}

void rowActivatedCb(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  if (controlExt<ListExt>(hwnd)) notifyOwner(hwnd, LN_ENTER, hwnd);
}

MRESULT listCreate(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 1;
  auto* ext = new ListExt;
  w->ext = ext;
  GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(ext->store));
  ext->view = GTK_TREE_VIEW(view);
  gtk_tree_view_set_headers_visible(ext->view, FALSE);
  gtk_tree_view_set_enable_search(ext->view, FALSE);
  gtk_tree_view_insert_column_with_attributes(ext->view, -1, "", gtk_cell_renderer_text_new(),
                                              "text", kTextColumn, nullptr);
  GtkTreeSelection* sel = gtk_tree_view_get_selection(ext->view);
  gtk_tree_selection_set_mode(sel, (w->style & LS_MULTIPLESEL) ? GTK_SELECTION_MULTIPLE
                                                               : GTK_SELECTION_SINGLE);
  g_signal_connect(sel, "changed", G_CALLBACK(selectionChangedCb), GUINT_TO_POINTER(hwnd));
  g_signal_connect(view, "row-activated", G_CALLBACK(rowActivatedCb), GUINT_TO_POINTER(hwnd));
  connectFocusNotify(view, hwnd, LN_SETFOCUS, LN_KILLFOCUS);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  attachInner(hwnd, scrolled);
  applyPresParams(hwnd, scrolled, "treeview.view:not(:selected)");
  return 0;
}

MRESULT listProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return listCreate(hwnd);
  auto* ext = controlExt<ListExt>(hwnd);
  Window* w = find(hwnd);
  if (!ext || !w->inner) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CHAR:
      if (!isEnterKey(mp1, mp2)) break;
      notifyOwner(hwnd, LN_ENTER, hwnd);   // the list box's own, never the default button's
      return TRUE;
    case LM_SELECTITEM: return listSelectItem(hwnd, ext, mp1, mp2);
    case LM_QUERYSELECTION: return listQuerySelection(ext, mp1);
    case WM_PRESPARAMCHANGED:
      applyPresParams(hwnd, w->inner, "treeview.view:not(:selected)");
      return 0;
    default: break;
  }
  MRESULT result = 0;
  {
    QuietScope quiet(ext->quiet);   // deleting selected items is no new selection
    if (itemStoreMessage(ext->store, msg, mp1, mp2, &result)) return result;
  }
  return defWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerListBoxClasses() { registerClass(WC_LISTBOX, listProc, CS_SIZEREDRAW, 0); }

}  // namespace pm::detail
