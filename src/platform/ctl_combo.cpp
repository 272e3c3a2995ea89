// Combination boxes on GtkComboBox over the shared item store, with the shared entry
// part for the drop-down kinds. The control sits at the top of its window at its natural
// height; the rest of the window is where the list drops (GTK shows it as a popup).
#include "platform/ctl_combo.h"
#include "platform/ctl_common.h"

namespace pm::detail {
namespace {

// Joins a GtkComboBox, the item store behind it and, except in the drop-down list kind, a text
// entry into one control. comboProc offers a message to the entry part first, then handles
// selection and text itself, and leaves the rest to the item store. GTK reports a change of
// selection in the same way whether the user or the program made it, so program changes run under
// the part's quiet flag, and comboSelectItem then sends its own notification.
struct ComboExt : EntryPartExt {
  GtkListStore* store = newItemStore();
  GtkComboBox* combo = nullptr;
  ~ComboExt() override { g_object_unref(store); }
};

bool hasEntry(const ComboExt* ext) { return ext->part.entry != nullptr; }

// Without an entry part the window's text is the selected item's.
void syncListText(Window* w, ComboExt* ext) {
  if (!hasEntry(ext)) w->text = itemText(ext->store, gtk_combo_box_get_active(ext->combo));
}

// Typing in the entry part clears GTK's selection; only a chosen item is a selection.
void comboChangedCb(GtkComboBox* combo, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  Window* w = liveWindow(hwnd);
  auto* ext = w ? dynamic_cast<ComboExt*>(w->ext) : nullptr;
  if (!ext) return;
  // Done even when quiet, and before the owner is told, so that the owner reads the new item's
  // text.
  syncListText(w, ext);
  if (!ext->part.quiet && gtk_combo_box_get_active(combo) >= 0)
    notifyOwner(hwnd, CBN_LBSELECT, hwnd);
}

void popupShownCb(GObject* combo, GParamSpec*, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  gboolean shown = FALSE;
  g_object_get(combo, "popup-shown", &shown, nullptr);
  // The property also changes when the list closes; only its opening is reported.
  if (shown && controlExt<ComboExt>(hwnd)) notifyOwner(hwnd, CBN_SHOWLIST, hwnd);
}

void activateCb(GtkEntry*, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  if (controlExt<ComboExt>(hwnd)) notifyOwner(hwnd, CBN_ENTER, hwnd);
}

MRESULT comboSelectItem(HWND hwnd, ComboExt* ext, MPARAM mp1, MPARAM mp2) {
  int index = sshort1FromMp(mp1), active = gtk_combo_box_get_active(ext->combo);
  // LIT_NONE is let past the range test because it stands for clearing the selection.
  if (index != LIT_NONE && (index < 0 || index >= gtk_tree_model_iter_n_children(
                                                      GTK_TREE_MODEL(ext->store), nullptr)))
    return FALSE;
  // A zero mp2 deselects, but only the item that is selected now. With item 2 active, (2, 0) gives
  // -1, (4, 0) leaves 2 and (4, 1) gives 4.
  int wanted = (index == LIT_NONE || (!mp2 && index == active)) ? -1 : mp2 ? index : active;
  if (wanted == active) return TRUE;
  {
    // The inner block ends the quiet time before the owner is notified, so comboChangedCb stays
    // silent and the owner hears of the selection once, from the line below.
    QuietScope quiet(ext->part.quiet);
    gtk_combo_box_set_active(ext->combo, wanted);
  }
  if (wanted >= 0) notifyOwner(hwnd, CBN_LBSELECT, hwnd);
  return TRUE;
}

MRESULT comboQuerySelection(ComboExt* ext, MPARAM mp1) {
  int active = gtk_combo_box_get_active(ext->combo);
  // mp1 is the item after which to look. With item 3 active, 2 gives 3, and asking again with 3
  // gives LIT_NONE, which ends a caller's loop.
  return active > sshort1FromMp(mp1) ? active : LIT_NONE;
}

// A drop-down list shows a text only as one of its items.
void comboSetText(Window* w, ComboExt* ext) {
  if (hasEntry(ext)) {
    setEntryPartText(ext->part, w->text);
    return;
  }
  MRESULT found = 0;
  itemStoreMessage(ext->store, LM_SEARCHSTRING, mpFrom2Short(LSS_CASESENSITIVE, LIT_FIRST),
                   reinterpret_cast<MPARAM>(w->text.c_str()), &found);
  QuietScope quiet(ext->part.quiet);
  if (found >= 0) gtk_combo_box_set_active(ext->combo, static_cast<gint>(found));
  // When no item matches, the selection stays and this puts its text back into w->text in place of
  // the one just set.
  syncListText(w, ext);
}

MRESULT comboCreate(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 1;
  auto* ext = new ComboExt;
  // Set before attachEntryPart, which gets only the handle and has to reach the extension through
  // the window.
  w->ext = ext;
  GtkTreeModel* model = GTK_TREE_MODEL(ext->store);
  // True only when CBS_DROPDOWNLIST is the sole kind bit; the simple and the drop-down kinds both
  // take the branch with an entry.
  bool list = (w->style & (CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST)) == CBS_DROPDOWNLIST;
  GtkWidget* combo = list ? gtk_combo_box_new_with_model(model)
                          : gtk_combo_box_new_with_model_and_entry(model);
  ext->combo = GTK_COMBO_BOX(combo);
  if (list) {
    GtkCellRenderer* cell = gtk_cell_renderer_text_new();
    gtk_cell_layout_pack_start(GTK_CELL_LAYOUT(combo), cell, TRUE);
    gtk_cell_layout_set_attributes(GTK_CELL_LAYOUT(combo), cell, "text", 0, nullptr);
  } else {
    gtk_combo_box_set_entry_text_column(ext->combo, 0);
    // The combo box made this entry itself and owns it as its child, so it is not released here.
    GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo)));
    attachEntryPart(hwnd, entry, CBN_EFCHANGE);
    g_signal_connect(entry, "activate", G_CALLBACK(activateCb), GUINT_TO_POINTER(hwnd));
  }
  g_signal_connect(combo, "changed", G_CALLBACK(comboChangedCb), GUINT_TO_POINTER(hwnd));
  g_signal_connect(combo, "notify::popup-shown", G_CALLBACK(popupShownCb), GUINT_TO_POINTER(hwnd));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Neither expanding nor filling, the combo keeps its natural height however tall the window is.
  gtk_box_pack_start(GTK_BOX(box), combo, FALSE, FALSE, 0);
  comboSetText(w, ext);
  // The text given at creation went in through the entry like an edit; clearing the flag keeps it
  // from counting as one.
  ext->part.changed = false;
  attachInner(hwnd, box);
  applyPresParams(hwnd, box, "entry");
  return 0;
}

MRESULT comboProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return comboCreate(hwnd);
  auto* ext = controlExt<ComboExt>(hwnd);
  Window* w = find(hwnd);
  if (!ext || !w->inner) return defWindowProc(hwnd, msg, mp1, mp2);
  MRESULT result = 0;
  // Comes before the switch, so for kinds with an entry the entry part can answer a message, even
  // one listed below, and end its handling here.
  if (hasEntry(ext) && entryPartMessage(hwnd, ext->part, msg, mp1, mp2, &result)) return result;
  switch (msg) {
    case LM_SELECTITEM: return comboSelectItem(hwnd, ext, mp1, mp2);
    case LM_QUERYSELECTION: return comboQuerySelection(ext, mp1);
    case WM_SETWINDOWPARAMS: comboSetText(w, ext); return TRUE;
    case WM_PRESPARAMCHANGED: applyPresParams(hwnd, w->inner, "entry"); return 0;
    default: break;
  }
  {
    QuietScope quiet(ext->part.quiet);   // deleting the selected item is no new selection
    if (itemStoreMessage(ext->store, msg, mp1, mp2, &result)) return result;
  }
  return defWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void registerComboClasses() { registerClass(WC_COMBOBOX, comboProc, CS_SIZEREDRAW, 0); }

}  // namespace pm::detail
