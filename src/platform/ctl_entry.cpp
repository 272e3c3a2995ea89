// Entry fields on GtkEntry, and the entry part that combination boxes share with them:
// the byte limit of what the user types, change notification and Window::text.
#include "platform/ctl_entry.h"
#include <cstring>
#include "platform/ctl_common.h"

namespace pm::detail {
namespace {

// The signal handlers carry the window handle instead of a pointer, so every signal looks the part
// up anew and gets nullptr when the window has no entry extension.
EntryPart* partOf(gpointer data) {
  auto* ext = controlExt<EntryPartExt>(static_cast<HWND>(GPOINTER_TO_UINT(data)));
  return ext ? &ext->part : nullptr;
}

// What the user brings in is cut to the limit at a character boundary.
void insertTextCb(GtkEditable* editable, const gchar* text, gint length, gint* position,
                  gpointer data) {
  // While quiet is set, as it is in setEntryPartText, text passes whatever its length.
  EntryPart* part = partOf(data);
  if (!part || part->quiet) return;
  size_t size = length < 0 ? strlen(text) : static_cast<size_t>(length);
  size_t have = strlen(gtk_entry_get_text(GTK_ENTRY(editable)));
  // The text may already exceed the limit, since setEntryPartText bypasses it. With limit 10 and
  // 12 bytes present, a plain subtraction would wrap to a huge unsigned value; here room is 0.
  size_t room = part->limit > have ? part->limit - have : 0;
  if (size <= room) return;
  // With limit 10 and 8 bytes present, room is 2: of "aé" (3 bytes) only "a" goes in, as "é" would
  // be split.
  size_t fit = utf8Fit(text, size, room);
  gtk_widget_error_bell(GTK_WIDGET(editable));
  if (fit > 0) {
    // The nested insertion emits insert-text again; the block keeps this handler from measuring
    // the cut piece a second time. Passing position on lets GTK move it past what went in.
    g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(insertTextCb), data);
    gtk_editable_insert_text(editable, text, static_cast<gint>(fit), position);
    g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(insertTextCb), data);
  }
  // Without this the default handler would go on to insert the uncut text as well. It is needed
  // even when nothing fits.
  g_signal_stop_emission_by_name(editable, "insert-text");
}

// Copies the widget's text to Window::text and marks it changed even while quiet; only the
// notification to the owner is held back then.
void changedCb(GtkEditable* editable, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  Window* w = liveWindow(hwnd);
  auto* ext = w ? dynamic_cast<EntryPartExt*>(w->ext) : nullptr;
  if (!ext) return;
  w->text = gtk_entry_get_text(GTK_ENTRY(editable));
  ext->part.changed = true;
  if (!ext->part.quiet) notifyOwner(hwnd, ext->part.changeCode, hwnd);
}

// GTK counts characters, the message bytes: with "éa" and the caret after "é", GTK's 1 becomes 2.
// Without a selection both halves give the caret position.
MRESULT querySel(const EntryPart& part) {
  gint start = 0, end = 0;
  const char* text = gtk_entry_get_text(part.entry);
  if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(part.entry), &start, &end))
    start = end = gtk_editable_get_position(GTK_EDITABLE(part.entry));
  return mpFrom2Short(byteOffsetOf(text, start), byteOffsetOf(text, end));
}

MRESULT setSel(const EntryPart& part, MPARAM mp1) {
  const char* text = gtk_entry_get_text(part.entry);
  gtk_editable_select_region(GTK_EDITABLE(part.entry), charOffsetOf(text, short1FromMp(mp1)),
                             charOffsetOf(text, short2FromMp(mp1)));
  return TRUE;
}

MRESULT setReadOnly(HWND hwnd, const EntryPart& part, bool on) {
  // Read before the switch, because the message answers with the previous state.
  bool was = !gtk_editable_get_editable(GTK_EDITABLE(part.entry));
  gtk_editable_set_editable(GTK_EDITABLE(part.entry), !on);
  // ES_READONLY belongs to the entry field's styles, so another class that shares the part keeps
  // its style word untouched.
  if (queryClassName(hwnd) == WC_ENTRYFIELD) setWindowStyle(hwnd, on ? ES_READONLY : 0, ES_READONLY);
  return was;
}

bool keepsEntryKey(const EntryPart& part, MPARAM mp1, MPARAM mp2) {
  return part.entry && isEditingKey(mp1, mp2, gtk_editable_get_editable(GTK_EDITABLE(part.entry)), false);
}

// The clipboard messages act as the user's edits do.
using EditableFn = void (*)(GtkEditable*);
constexpr std::pair<uint32_t, EditableFn> kClipboardOps[] = {
    {EM_CUT, gtk_editable_cut_clipboard},
    {EM_COPY, gtk_editable_copy_clipboard},
    {EM_CLEAR, gtk_editable_delete_selection},
    {EM_PASTE, gtk_editable_paste_clipboard},
};

}  // namespace

bool EntryPartExt::keepsKey(MPARAM mp1, MPARAM mp2) const { return keepsEntryKey(part, mp1, mp2); }

// The window's extension must exist before this call, or nothing is connected. Text set afterwards
// reaches Window::text through changedCb.
void attachEntryPart(HWND hwnd, GtkEntry* entry, uint16_t changeCode) {
  auto* ext = controlExt<EntryPartExt>(hwnd);
  if (!ext) return;
  ext->part.entry = entry;
  ext->part.changeCode = changeCode;
  gtk_entry_set_activates_default(entry, TRUE);
  g_signal_connect(entry, "insert-text", G_CALLBACK(insertTextCb), GUINT_TO_POINTER(hwnd));
  g_signal_connect(entry, "changed", G_CALLBACK(changedCb), GUINT_TO_POINTER(hwnd));
}

void setEntryPartText(EntryPart& part, const std::string& text) {
  QuietScope quiet(part.quiet);
  gtk_entry_set_text(part.entry, validUtf8(text).c_str());
}

// Returns whether the message was handled; on false the caller passes it on and ignores result.
bool entryPartMessage(HWND hwnd, EntryPart& part, uint32_t msg, MPARAM mp1, MPARAM mp2,
                      MRESULT* result) {
  for (auto [op, fn] : kClipboardOps) {
    if (msg != op) continue;
    // These run without quiet, so a paste is still cut to the limit by insertTextCb and the owner
    // hears of the change.
    fn(GTK_EDITABLE(part.entry));
    *result = TRUE;
    return true;
  }
  switch (msg) {
    // Applies to later insertions only; text already present is not shortened.
    case EM_SETTEXTLIMIT: part.limit = short1FromMp(mp1); *result = TRUE; return true;
    case EM_QUERYSEL: *result = querySel(part); return true;
    case EM_SETSEL: *result = setSel(part, mp1); return true;
    // Asking clears the flag, so a second query with no edit in between answers FALSE.
    case EM_QUERYCHANGED: *result = part.changed; part.changed = false; return true;
    case EM_QUERYREADONLY: *result = !gtk_editable_get_editable(GTK_EDITABLE(part.entry)); return true;
    case EM_SETREADONLY: *result = setReadOnly(hwnd, part, mp1 != 0); return true;
    case WM_CHAR:   // the entry's own keys stay with GTK; the others go on to the owner
      *result = FALSE;
      return keepsEntryKey(part, mp1, mp2);
    default: return false;
  }
}

namespace {

constexpr std::pair<uint32_t, float> kAlignments[] = {
    {ES_LEFT, 0.0f}, {ES_CENTER, 0.5f}, {ES_RIGHT, 1.0f}};

MRESULT entryCreate(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 1;
  w->ext = new EntryPartExt;
  GtkWidget* entry = gtk_entry_new();
  GtkEntry* e = GTK_ENTRY(entry);
  // Only the center and right bits are compared. With both set no row matches, and GTK's own
  // alignment stays.
  for (auto [bits, x] : kAlignments)
    if ((w->style & (ES_CENTER | ES_RIGHT)) == bits) gtk_entry_set_alignment(e, x);
  gtk_entry_set_has_frame(e, (w->style & ES_MARGIN) != 0);
  gtk_entry_set_visibility(e, !(w->style & ES_UNREADABLE));
  gtk_editable_set_editable(GTK_EDITABLE(e), !(w->style & ES_READONLY));
  attachEntryPart(hwnd, e, EN_CHANGE);
  auto* ext = controlExt<EntryPartExt>(hwnd);
  setEntryPartText(ext->part, w->text);
  // Setting the initial text went through changedCb, which raises the flag even while quiet; a new
  // field must start as unchanged.
  ext->part.changed = false;
  connectFocusNotify(entry, hwnd, EN_SETFOCUS, EN_KILLFOCUS);
  attachInner(hwnd, entry);
  applyPresParams(hwnd, entry, "entry");
  return 0;
}

MRESULT entryProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return entryCreate(hwnd);
  auto* ext = controlExt<EntryPartExt>(hwnd);
  Window* w = find(hwnd);
  if (!ext || !w->inner) return defWindowProc(hwnd, msg, mp1, mp2);
  MRESULT result = 0;
  if (entryPartMessage(hwnd, ext->part, msg, mp1, mp2, &result)) return result;
  switch (msg) {
    // The new text is read from Window::text, not from the message's parameters.
    case WM_SETWINDOWPARAMS: setEntryPartText(ext->part, w->text); return TRUE;
    case WM_PRESPARAMCHANGED: applyPresParams(hwnd, w->inner, "entry"); return 0;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void registerEntryClasses() { registerClass(WC_ENTRYFIELD, entryProc, CS_SIZEREDRAW, 0); }

}  // namespace pm::detail
