// Multi-line entry fields on GtkTextView. Positions are byte offsets in the UTF-8 text,
// whose line breaks are single line feeds; the import and export buffer carries them in
// the chosen format.
#include "platform/ctl_mle.h"
#include <algorithm>
#include <cstring>
#include "platform/ctl_common.h"

namespace pm::detail {
namespace {

struct MleExt : Extension {
  GtkTextView* view = nullptr;
  GtkTextBuffer* buffer = nullptr;
  int format = MLFIE_CFTEXT;
  char* xfer = nullptr;          // the program's import/export buffer
  size_t xferSize = 0;
  int32_t limit = -1;            // bytes the user may bring the text to; -1 for no limit
  bool quiet = false;
  // An import may end inside a character or between CR and LF; the next import at the
  // point where it ended goes on from there.
  std::string pending;
  int32_t pendingAt = -1, crAt = -1;

  // Enter gives the text a new line, and a plain Tab a tab while it can be edited; Shift or
  // Ctrl with Tab, and Tab in a read-only text, go on to the dialog, which moves to another
  // item. The editing keys are the text's own too.
  bool keepsKey(MPARAM mp1, MPARAM mp2) const override {
    bool editable = gtk_text_view_get_editable(view);
    bool textTab = pressedVirtualKey(mp1, mp2) == VK_TAB &&
                   !(short1FromMp(mp1) & (KC_SHIFT | KC_CTRL | KC_ALT)) && editable;
    return isEnterKey(mp1, mp2) || textTab || isEditingKey(mp1, mp2, editable, true);
  }
};

std::string allText(const MleExt* ext) {
  GtkTextIter a, b;
  gtk_text_buffer_get_bounds(ext->buffer, &a, &b);
  gchar* t = gtk_text_buffer_get_text(ext->buffer, &a, &b, TRUE);
  std::string out = t;
  g_free(t);
  return out;
}

GtkTextIter iterAt(const MleExt* ext, const std::string& text, int32_t byte) {
  GtkTextIter it;
  gtk_text_buffer_get_iter_at_offset(ext->buffer, &it, charOffsetOf(text.c_str(), byte));
  return it;
}

int32_t byteOf(const std::string& text, const GtkTextIter& it) {
  return byteOffsetOf(text.c_str(), gtk_text_iter_get_offset(&it));
}

int32_t clampByte(const std::string& text, MPARAM mp) {
  return static_cast<int32_t>(std::clamp<intptr_t>(mp, 0, static_cast<intptr_t>(text.size())));
}

// Line breaks of the transfer format as single line feeds.
std::string fromFormat(const std::string& in, int format) {
  if (format == MLFIE_NOTRANS) return in;
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\r') {
      out += in[i];
      continue;
    }
    if (format == MLFIE_WINFMT && in.compare(i, 3, "\r\r\n") == 0) {
      i += 2;   // a break of the word wrap, not of the text
      continue;
    }
    if (in.compare(i, 2, "\r\n") == 0) ++i;
    out += '\n';
  }
  return out;
}

// Length of s without a character that its end cuts off.
size_t wholeCharacters(const std::string& s) {
  size_t n = s.size();
  for (size_t back = 1; back <= std::min<size_t>(4, n); ++back) {
    auto c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;
    size_t need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    return need > back ? n - back : n;
  }
  return n;
}

void insertQuietly(MleExt* ext, const std::string& text, int32_t at, const std::string& add) {
  QuietScope quiet(ext->quiet);
  GtkTextIter it = iterAt(ext, text, at);
  gtk_text_buffer_insert(ext->buffer, &it, add.data(), static_cast<gint>(add.size()));
}

MRESULT mleImport(MleExt* ext, MPARAM mp1, MPARAM mp2) {
  auto* point = reinterpret_cast<int32_t*>(mp1);
  if (!ext->xfer || !point || mp2 < 0) return 0;
  size_t count = std::min(static_cast<size_t>(mp2), ext->xferSize);
  std::string data(ext->xfer, count), text = allText(ext);
  GtkTextIter cursor;
  gtk_text_buffer_get_iter_at_mark(ext->buffer, &cursor, gtk_text_buffer_get_insert(ext->buffer));
  int32_t at = *point < 0 ? byteOf(text, cursor) : clampByte(text, *point);
  if (!ext->pending.empty() && ext->pendingAt == at) {
    data = ext->pending + data;
  } else if (!ext->pending.empty()) {
    insertQuietly(ext, text, clampByte(text, ext->pendingAt), validUtf8(ext->pending));
    text = allText(ext);
  }
  ext->pending.clear();
  if (ext->format != MLFIE_NOTRANS && ext->crAt == at && !data.empty() && data[0] == '\n')
    data.erase(0, 1);   // the LF of a CR LF that the previous import ended between
  size_t whole = wholeCharacters(data);
  ext->pending = data.substr(whole);
  data.resize(whole);
  bool endsWithCr = ext->format != MLFIE_NOTRANS && !data.empty() && data.back() == '\r';
  std::string add = validUtf8(fromFormat(data, ext->format));
  insertQuietly(ext, text, at, add);
  at += static_cast<int32_t>(add.size());
  ext->pendingAt = ext->pending.empty() ? -1 : at;
  ext->crAt = endsWithCr ? at : -1;
  *point = at;
  return static_cast<MRESULT>(count);
}

// Copies from *start as much of the formatted text as *count and the buffer allow; a
// line break is never cut in two.
MRESULT mleExport(MleExt* ext, MPARAM mp1, MPARAM mp2) {
  auto* start = reinterpret_cast<int32_t*>(mp1);
  auto* count = reinterpret_cast<int32_t*>(mp2);
  if (!ext->xfer || !start || !count || *count <= 0) return 0;
  std::string text = allText(ext);
  size_t at = static_cast<size_t>(clampByte(text, *start));
  size_t room = std::min(static_cast<size_t>(*count), ext->xferSize), out = 0;
  bool crlf = ext->format != MLFIE_NOTRANS;
  for (; at < text.size() && out < room; ++at) {
    if (text[at] == '\n' && crlf) {
      if (out + 2 > room) break;
      ext->xfer[out++] = '\r';
    }
    ext->xfer[out++] = text[at];
  }
  *start = static_cast<int32_t>(at);
  *count -= static_cast<int32_t>(out);
  return static_cast<MRESULT>(out);
}

MRESULT mleFormatLength(MleExt* ext, MPARAM mp1, MPARAM mp2) {
  std::string text = allText(ext);
  size_t from = static_cast<size_t>(clampByte(text, mp1));
  size_t n = mp2 < 0 ? text.size() - from : std::min(static_cast<size_t>(mp2), text.size() - from);
  size_t breaks = ext->format == MLFIE_NOTRANS ? 0 : std::count(text.begin() + from,
                                                                text.begin() + from + n, '\n');
  return static_cast<MRESULT>(n + breaks);
}

MRESULT mleDelete(MleExt* ext, MPARAM mp1, MPARAM mp2) {
  std::string text = allText(ext);
  int32_t from = clampByte(text, mp1), to = clampByte(text, from + std::max<MPARAM>(0, mp2));
  GtkTextIter a = iterAt(ext, text, from), b = iterAt(ext, text, to);
  int32_t deleted = byteOf(text, b) - byteOf(text, a);
  QuietScope quiet(ext->quiet);
  gtk_text_buffer_delete(ext->buffer, &a, &b);
  return deleted;
}

MRESULT mleInsert(MleExt* ext, MPARAM mp1) {
  auto* text = reinterpret_cast<const char*>(mp1);
  if (!text) return 0;
  std::string add = validUtf8(fromFormat(text, MLFIE_CFTEXT));
  QuietScope quiet(ext->quiet);
  gtk_text_buffer_delete_selection(ext->buffer, FALSE, TRUE);
  gtk_text_buffer_insert_at_cursor(ext->buffer, add.data(), static_cast<gint>(add.size()));
  return static_cast<MRESULT>(add.size());
}

MRESULT mleSetSel(MleExt* ext, MPARAM mp1, MPARAM mp2) {
  std::string text = allText(ext);
  GtkTextIter anchor = iterAt(ext, text, clampByte(text, mp1));
  GtkTextIter cursor = iterAt(ext, text, clampByte(text, mp2));
  gtk_text_buffer_select_range(ext->buffer, &cursor, &anchor);
  return TRUE;
}

MRESULT mleQuerySel(MleExt* ext, MPARAM mp1) {
  std::string text = allText(ext);
  GtkTextIter cursor, anchor;
  gtk_text_buffer_get_iter_at_mark(ext->buffer, &cursor, gtk_text_buffer_get_insert(ext->buffer));
  gtk_text_buffer_get_iter_at_mark(ext->buffer, &anchor,
                                   gtk_text_buffer_get_selection_bound(ext->buffer));
  int32_t c = byteOf(text, cursor), a = byteOf(text, anchor);
  switch (mp1) {
    case MLFQS_MINSEL: return std::min(a, c);
    case MLFQS_MAXSEL: return std::max(a, c);
    case MLFQS_ANCHORSEL: return a;
    case MLFQS_CURSORSEL: return c;
    default: return mpFrom2Short(std::min(a, c), std::max(a, c));
  }
}

MRESULT mleSetFlagStyle(HWND hwnd, uint32_t bit, bool on) {
  bool was = (queryWindowStyle(hwnd) & bit) != 0;
  setWindowStyle(hwnd, on ? bit : 0, bit);
  return was;
}

MRESULT mleSetWrap(HWND hwnd, MleExt* ext, bool on) {
  gtk_text_view_set_wrap_mode(ext->view, on ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
  mleSetFlagStyle(hwnd, MLS_WORDWRAP, on);
  return TRUE;
}

MRESULT mleSetReadOnly(HWND hwnd, MleExt* ext, bool on) {
  gtk_text_view_set_editable(ext->view, !on);
  return mleSetFlagStyle(hwnd, MLS_READONLY, on);
}

MRESULT mleSetChanged(MleExt* ext, bool on) {
  bool was = gtk_text_buffer_get_modified(ext->buffer);
  gtk_text_buffer_set_modified(ext->buffer, on);
  return was;
}

// What the user types or pastes is cut to the limit at a character boundary.
void insertTextCb(GtkTextBuffer* buffer, GtkTextIter* where, gchar* text, gint length,
                  gpointer data) {
  auto* ext = controlExt<MleExt>(static_cast<HWND>(GPOINTER_TO_UINT(data)));
  if (!ext || ext->quiet || ext->limit < 0) return;
  size_t have = allText(ext).size(), size = static_cast<size_t>(length);
  size_t room = static_cast<size_t>(ext->limit) > have ? ext->limit - have : 0;
  if (size <= room) return;
  size_t fit = utf8Fit(text, size, room);
  if (fit > 0) {
    g_signal_handlers_block_by_func(buffer, reinterpret_cast<gpointer>(insertTextCb), data);
    gtk_text_buffer_insert(buffer, where, text, static_cast<gint>(fit));
    g_signal_handlers_unblock_by_func(buffer, reinterpret_cast<gpointer>(insertTextCb), data);
  }
  g_signal_stop_emission_by_name(buffer, "insert-text");
}

void changedCb(GtkTextBuffer*, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  Window* w = liveWindow(hwnd);
  auto* ext = w ? dynamic_cast<MleExt*>(w->ext) : nullptr;
  if (!ext) return;
  w->text = allText(ext);
  if (!ext->quiet) notifyOwner(hwnd, MLN_CHANGE, hwnd);
}

void mleSetText(Window* w, MleExt* ext) {
  std::string text = validUtf8(fromFormat(w->text, MLFIE_CFTEXT));
  QuietScope quiet(ext->quiet);
  gtk_text_buffer_set_text(ext->buffer, text.data(), static_cast<gint>(text.size()));
  w->text = text;
}

constexpr const char* kBackground = "textview text";

MRESULT mleCreate(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 1;
  auto* ext = new MleExt;
  w->ext = ext;
  GtkWidget* view = gtk_text_view_new();
  ext->view = GTK_TEXT_VIEW(view);
  ext->buffer = gtk_text_view_get_buffer(ext->view);
  gtk_text_view_set_wrap_mode(ext->view, (w->style & MLS_WORDWRAP) ? GTK_WRAP_WORD_CHAR : GTK_WRAP_NONE);
  gtk_text_view_set_editable(ext->view, !(w->style & MLS_READONLY));
  gpointer data = GUINT_TO_POINTER(hwnd);
  g_signal_connect(ext->buffer, "insert-text", G_CALLBACK(insertTextCb), data);
  g_signal_connect(ext->buffer, "changed", G_CALLBACK(changedCb), data);
  connectFocusNotify(view, hwnd, MLN_SETFOCUS, MLN_KILLFOCUS);
  mleSetText(w, ext);
  gtk_text_buffer_set_modified(ext->buffer, FALSE);
  // Without scroll bars the text still scrolls with the cursor.
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled),
                                 (w->style & MLS_HSCROLL) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL,
                                 (w->style & MLS_VSCROLL) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL);
  if (w->style & MLS_BORDER) gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  attachInner(hwnd, scrolled);
  applyPresParams(hwnd, scrolled, kBackground);
  return 0;
}

MRESULT mleProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return mleCreate(hwnd);
  auto* ext = controlExt<MleExt>(hwnd);
  Window* w = find(hwnd);
  if (!ext || !w->inner) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CHAR:   // its own keys stay with GTK's text view; the others go on to the owner
      return ext->keepsKey(mp1, mp2) ? FALSE : defWindowProc(hwnd, msg, mp1, mp2);
    case MLM_SETTEXTLIMIT: ext->limit = static_cast<int32_t>(mp1); return TRUE;
    case MLM_SETWRAP: return mleSetWrap(hwnd, ext, mp1 != 0);
    case MLM_QUERYWRAP: return gtk_text_view_get_wrap_mode(ext->view) != GTK_WRAP_NONE;
    case MLM_SETREADONLY: return mleSetReadOnly(hwnd, ext, mp1 != 0);
    case MLM_QUERYREADONLY: return !gtk_text_view_get_editable(ext->view);
    case MLM_QUERYCHANGED: return gtk_text_buffer_get_modified(ext->buffer);
    case MLM_SETCHANGED: return mleSetChanged(ext, mp1 != 0);
    case MLM_QUERYLINECOUNT: return gtk_text_buffer_get_line_count(ext->buffer);
    case MLM_QUERYTEXTLENGTH: return static_cast<MRESULT>(allText(ext).size());
    case MLM_QUERYFORMATTEXTLENGTH: return mleFormatLength(ext, mp1, mp2);
    case MLM_FORMAT:
      if (mp1 < MLFIE_CFTEXT || mp1 > MLFIE_WINFMT) return FALSE;
      ext->format = static_cast<int>(mp1);
      return TRUE;
    case MLM_SETIMPORTEXPORT:
      ext->xfer = reinterpret_cast<char*>(mp1);
      ext->xferSize = mp2 > 0 ? static_cast<size_t>(mp2) : 0;
      return TRUE;
    case MLM_IMPORT: return mleImport(ext, mp1, mp2);
    case MLM_EXPORT: return mleExport(ext, mp1, mp2);
    case MLM_DELETE: return mleDelete(ext, mp1, mp2);
    case MLM_INSERT: return mleInsert(ext, mp1);
    case MLM_SETSEL: return mleSetSel(ext, mp1, mp2);
    case MLM_QUERYSEL: return mleQuerySel(ext, mp1);
    case WM_SETWINDOWPARAMS: mleSetText(w, ext); return TRUE;
    case WM_PRESPARAMCHANGED: applyPresParams(hwnd, w->inner, kBackground); return 0;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void registerMleClasses() { registerClass(WC_MLE, mleProc, CS_SIZEREDRAW, 0); }

}  // namespace pm::detail
