// Spin buttons on GtkSpinButton: a numeric range, or a list of texts shown through the
// index that the adjustment holds. Both wrap around at the ends.
#include "platform/ctl_spin.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "platform/ctl_common.h"

namespace pm::detail {
namespace {

// State of one spin button. Whether texts is empty decides the mode everywhere: the adjustment
// then holds either the number itself or an index into texts. Signal handlers reach this state
// through the window handle.
struct SpinExt : Extension {
  GtkSpinButton* spin = nullptr;
  GtkAdjustment* adj = nullptr;
  std::vector<std::string> texts;   // empty in numeric mode
  // Set while the program changes the value, so that the handlers do not report it as the user's
  // doing.
  bool quiet = false;
  bool showing = false;             // the field shows the value: no typing, even read-only
  bool spinning = false;            // an arrow step was reported and not yet ended
  double last = 0;                  // the value before the latest change
};

SpinExt* extOf(gpointer data) { return controlExt<SpinExt>(static_cast<HWND>(GPOINTER_TO_UINT(data))); }
HWND hwndOf(gpointer data) { return static_cast<HWND>(GPOINTER_TO_UINT(data)); }

int32_t currentValue(const SpinExt* ext) {
  // The adjustment stores a double, so it is rounded instead of cut off.
  return static_cast<int32_t>(std::lround(gtk_adjustment_get_value(ext->adj)));
}

// The field's text as a value: a number in the range, or one of the texts.
bool parseText(const SpinExt* ext, const char* text, int32_t* value) {
  if (!ext->texts.empty()) {
    // The match is exact, and of two equal texts the first index wins.
    for (size_t i = 0; i < ext->texts.size(); ++i)
      if (ext->texts[i] == text) return *value = static_cast<int32_t>(i), true;
    return false;
  }
  char* end = nullptr;
  errno = 0;
  long n = strtol(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // Trailing blanks are accepted but other leftovers are not, so "12x" fails; errno catches
  // numbers too large for a long.
  if (end == text || !end || *end || errno) return false;
  // The limits come from int32_t values, so passing this test also means that the cast below loses
  // nothing.
  if (n < gtk_adjustment_get_lower(ext->adj) || n > gtk_adjustment_get_upper(ext->adj)) return false;
  *value = static_cast<int32_t>(n);
  return true;
}

std::string textOf(const SpinExt* ext, int32_t value) {
  if (ext->texts.empty()) return std::to_string(value);
  return value >= 0 && static_cast<size_t>(value) < ext->texts.size() ? ext->texts[value] : "";
}

// Sets the value and shows it, without notification.
void showValue(SpinExt* ext, int32_t value) {
  QuietScope quiet(ext->quiet);
  // When the value is unchanged GTK still emits "output", which rewrites the field. That is how an
  // invalid typed text gets replaced by the value already held.
  gtk_spin_button_set_value(ext->spin, value);
}

// Steps by the arrows, keys or wheel, not values taken from typing (Enter, leaving it).
bool isStep() {
  GdkEvent* ev = gtk_get_current_event();
  // With no current event, as when a held arrow repeats from a timer, the change counts as a step.
  bool step = true;
  // When the field loses the focus, GTK takes over the typed text as the value.
  if (ev && ev->type == GDK_FOCUS_CHANGE) step = false;
  if (ev && ev->type == GDK_KEY_PRESS) {
    guint key = ev->key.keyval;
    step = key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter &&
           key != GDK_KEY_Tab && key != GDK_KEY_ISO_Left_Tab;
  }
  // gtk_get_current_event hands out a copy that the caller has to free.
  if (ev) gdk_event_free(ev);
  return step;
}

// Connected before the spin button's own handler, so the arrow comes before the change
// of the text. A jump across the whole range is a wrap in the other direction.
void valueChangedCb(GtkAdjustment* adj, gpointer data) {
  SpinExt* ext = extOf(data);
  if (!ext) return;
  double now = gtk_adjustment_get_value(adj), was = ext->last;
  // Recorded before the quiet test, so that the next user step is compared with the real previous
  // value even after a change by the program.
  ext->last = now;
  if (ext->quiet || !isStep()) return;
  double range = gtk_adjustment_get_upper(adj) - gtk_adjustment_get_lower(adj);
  bool up = now > was;
  // With limits 0 and 100, stepping up from 100 lands on 0: the value fell by the full range of
  // 100, so the direction is flipped to up. In a range of 1 a plain step looks the same as a wrap,
  // so it is taken as it appears.
  if (range > 1 && std::fabs(now - was) >= range) up = !up;
  ext->spinning = true;
  notifyOwner(hwndOf(data), up ? SPBN_UPARROW : SPBN_DOWNARROW, hwndOf(data));
}

void textChangedCb(GtkEditable* editable, gpointer data) {
  Window* w = liveWindow(hwndOf(data));
  auto* ext = w ? dynamic_cast<SpinExt*>(w->ext) : nullptr;
  if (!ext) return;
  // The window's text follows the field even for quiet changes; only the notification depends on
  // the flag.
  w->text = gtk_entry_get_text(GTK_ENTRY(editable));
  if (!ext->quiet) notifyOwner(w->hwnd, SPBN_CHANGE, w->hwnd);
}

gboolean releaseCb(GtkWidget*, GdkEvent*, gpointer data) {
  SpinExt* ext = extOf(data);
  // Serves both mouse button and key release. A held arrow may report many steps, but the flag
  // gives them a single SPBN_ENDSPIN, and a release without a step gives none.
  if (ext && ext->spinning) {
    ext->spinning = false;
    notifyOwner(hwndOf(data), SPBN_ENDSPIN, hwndOf(data));
  }
  // FALSE lets GTK handle the release as well, which it needs to stop its own repeat.
  return FALSE;
}

// Every value the field shows comes through here, so that a read-only field can refuse
// all other edits and still spin (GTK stops spinning a field that is not editable).
gboolean outputCb(GtkSpinButton* spin, gpointer data) {
  SpinExt* ext = extOf(data);
  if (!ext) return FALSE;
  std::string text = textOf(ext, currentValue(ext));
  // Setting the entry's text emits delete-text and insert-text; this flag lets both through
  // refuseTyping.
  QuietScope showing(ext->showing);
  if (text != gtk_entry_get_text(GTK_ENTRY(spin))) gtk_entry_set_text(GTK_ENTRY(spin), text.c_str());
  // TRUE tells GTK the text is done; FALSE would make it write the bare number, which in list mode
  // is the index.
  return TRUE;
}

void refuseTyping(GtkEditable* editable, gpointer data, const char* signal) {
  Window* w = liveWindow(hwndOf(data));
  auto* ext = w ? dynamic_cast<SpinExt*>(w->ext) : nullptr;
  if (ext && (w->style & SPBS_READONLY) && !ext->showing) {
    gtk_widget_error_bell(GTK_WIDGET(editable));
    // Stops the signal before the entry's default handler changes the text.
    g_signal_stop_emission_by_name(editable, signal);
  }
}
void insertTextCb(GtkEditable* e, gchar*, gint, gint*, gpointer data) { refuseTyping(e, data, "insert-text"); }
void deleteTextCb(GtkEditable* e, gint, gint, gpointer data) { refuseTyping(e, data, "delete-text"); }

gint inputCb(GtkSpinButton* spin, gdouble* value, gpointer data) {
  SpinExt* ext = extOf(data);
  // In numeric mode FALSE leaves the conversion to GTK. In list mode a text is turned into its
  // index: "Tue" in {"Mon", "Tue"} gives 1.
  if (!ext || ext->texts.empty()) return FALSE;
  int32_t index = 0;
  if (!parseText(ext, gtk_entry_get_text(GTK_ENTRY(spin)), &index)) return GTK_INPUT_ERROR;
  *value = index;
  return TRUE;
}

void setRange(SpinExt* ext, int32_t lower, int32_t upper) {
  if (upper < lower) std::swap(lower, upper);
  // The current value is kept where possible: 80 becomes 50 under limits 0 to 50.
  int32_t value = std::clamp(currentValue(ext), lower, upper);
  QuietScope quiet(ext->quiet);
  // The page size of 0 matters, as GTK subtracts it from the upper limit to get the highest
  // reachable value.
  gtk_adjustment_configure(ext->adj, value, lower, upper, 1, 10, 0);
  // Forces the text to be written again even if the number stayed the same, as when a new list
  // puts another text at index 0.
  gtk_spin_button_set_value(ext->spin, value);
}

MRESULT spinSetLimits(Window* w, SpinExt* ext, MPARAM mp1, MPARAM mp2) {
  // Must come before setRange, whose output would otherwise still look the value up in the old
  // list.
  ext->texts.clear();
  gtk_spin_button_set_numeric(ext->spin, (w->style & SPBS_NUMERICONLY) != 0);
  setRange(ext, static_cast<int32_t>(mp2), static_cast<int32_t>(mp1));
  return TRUE;
}

MRESULT spinSetArray(SpinExt* ext, MPARAM mp1, MPARAM mp2) {
  auto* texts = reinterpret_cast<const char* const*>(mp1);
  int count = static_cast<int>(mp2);
  if (count < 0 || (count > 0 && !texts)) return FALSE;
  // A count of 0 leaves texts empty, which the other methods read as numeric mode, here with the
  // range 0 to 0.
  ext->texts.clear();
  for (int i = 0; i < count; ++i) ext->texts.push_back(validUtf8(texts[i] ? texts[i] : ""));
  // GTK's numeric filter would block typing the letters of a text.
  gtk_spin_button_set_numeric(ext->spin, FALSE);
  setRange(ext, 0, std::max(0, count - 1));
  return TRUE;
}

MRESULT spinSetValue(SpinExt* ext, MPARAM mp1) {
  auto value = static_cast<int32_t>(mp1);
  // Checked here because GTK would silently clamp the value instead of refusing it.
  if (value < gtk_adjustment_get_lower(ext->adj) || value > gtk_adjustment_get_upper(ext->adj))
    return FALSE;
  showValue(ext, value);
  return TRUE;
}

MRESULT spinQueryValue(SpinExt* ext, MPARAM mp1, MPARAM mp2) {
  size_t size = short1FromMp(mp2);
  uint16_t mode = short2FromMp(mp2);
  // The fallback: parseText leaves value alone when it fails. With 5 held and "42" typed, the
  // caller gets 42 and TRUE; with "abc" typed, 5 and FALSE.
  int32_t value = currentValue(ext);
  bool valid = parseText(ext, gtk_entry_get_text(GTK_ENTRY(ext->spin)), &value);
  if (valid && mode != SPBQ_DONOTUPDATE && value != currentValue(ext)) showValue(ext, value);
  if (!valid && mode == SPBQ_ALWAYSUPDATE) showValue(ext, value);
  if (mp1 && size == 0) {
    *reinterpret_cast<int32_t*>(mp1) = value;
  } else if (mp1) {
    std::string text = textOf(ext, value);
    size_t n = utf8Fit(text.c_str(), text.size(), size - 1);
    memcpy(reinterpret_cast<char*>(mp1), text.data(), n);
    reinterpret_cast<char*>(mp1)[n] = '\0';
  }
  return valid;
}

MRESULT spinCreate(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 1;
  auto* ext = new SpinExt;
  // Attached before the signals are connected, because the handlers look the state up through the
  // window.
  w->ext = ext;
  gpointer data = GUINT_TO_POINTER(hwnd);
  ext->adj = gtk_adjustment_new(0, 0, 100, 1, 10, 0);
  // Handlers run in the order of connection, and gtk_spin_button_new connects its own to the same
  // adjustment.
  g_signal_connect(ext->adj, "value-changed", G_CALLBACK(valueChangedCb), data);
  GtkWidget* spin = gtk_spin_button_new(ext->adj, 1, 0);
  ext->spin = GTK_SPIN_BUTTON(spin);
  gtk_spin_button_set_wrap(ext->spin, TRUE);
  gtk_spin_button_set_numeric(ext->spin, (w->style & SPBS_NUMERICONLY) != 0);
  g_signal_connect(spin, "insert-text", G_CALLBACK(insertTextCb), data);
  g_signal_connect(spin, "delete-text", G_CALLBACK(deleteTextCb), data);
  gtk_entry_set_activates_default(GTK_ENTRY(spin), TRUE);
  g_signal_connect(spin, "changed", G_CALLBACK(textChangedCb), data);
  g_signal_connect(spin, "output", G_CALLBACK(outputCb), data);
  g_signal_connect(spin, "input", G_CALLBACK(inputCb), data);
  g_signal_connect(spin, "button-release-event", G_CALLBACK(releaseCb), data);
  g_signal_connect(spin, "key-release-event", G_CALLBACK(releaseCb), data);
  connectFocusNotify(spin, hwnd, SPBN_SETFOCUS, SPBN_KILLFOCUS);
  // Done once "output" is connected, so the first text already goes through outputCb.
  showValue(ext, 0);
  attachInner(hwnd, spin);
  applyPresParams(hwnd, spin, "spinbutton entry, spinbutton");
  return 0;
}

MRESULT spinProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return spinCreate(hwnd);
  auto* ext = controlExt<SpinExt>(hwnd);
  Window* w = find(hwnd);
  // A found ext implies that the window exists, so w needs no test of its own.
  if (!ext || !w->inner) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case SPBM_SETLIMITS: return spinSetLimits(w, ext, mp1, mp2);
    case SPBM_SETARRAY: return spinSetArray(ext, mp1, mp2);
    case SPBM_SETCURRENTVALUE: return spinSetValue(ext, mp1);
    case SPBM_QUERYVALUE: return spinQueryValue(ext, mp1, mp2);
    // GTK counts characters here, not bytes, and takes 0 as no limit.
    case SPBM_SETTEXTLIMIT: gtk_entry_set_max_length(GTK_ENTRY(ext->spin), short1FromMp(mp1)); return TRUE;
    case WM_PRESPARAMCHANGED: applyPresParams(hwnd, w->inner, "spinbutton entry, spinbutton"); return 0;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void registerSpinClasses() { registerClass(WC_SPINBUTTON, spinProc, CS_SIZEREDRAW, 0); }

}  // namespace pm::detail
