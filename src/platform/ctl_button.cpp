// Buttons: push buttons, check boxes and radio buttons on GTK buttons, and the owner-drawn
// button, which has no GTK widget and follows the mouse through its own procedure so that
// a subclass sees the same messages.
#include "platform/ctl_button.h"
#include <algorithm>
#include "platform/ctl_common.h"
#include "platform/queue.h"

namespace pm::detail {
namespace {


// Runs two kinds of button behind one window procedure. The GTK kinds get a widget at WM_CREATE,
// and its signals come back through clickedCb, which settles the check state and then tells the
// owner; the owner-drawn kind has no inner widget, and buttonProc knows it by that and hands its
// messages to userProc. For check boxes and radio buttons the checked field is the truth and
// showCheck brings the widget into line with it, under the quiet flag so that the change is not
// taken for a click.
struct ButtonExt : Extension {
  bool quiet = false;
  bool checked = false;         // the check state, which non-automatic kinds keep on a click
  bool byMessage = false;       // BM_CLICK is clicking: no pointer flag
  GtkWidget* none = nullptr;    // a radio button's unseen partner that holds the check when it has none
  // Owner-drawn buttons.
  bool pressed = false, hilited = false;
  // The state given at the previous BN_PAINT, which the next one passes on as fsStateOld.
  uint32_t lastState = 0;
  ~ButtonExt() override {
    // Gives back the reference that makeButton took; the partner is never put into a container
    // that would own it.
    if (none) g_object_unref(none);
  }
};

uint32_t kindOf(const Window* w) { return w->style & BS_PRIMARYSTYLES; }
bool isRadioKind(uint32_t kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool isCheckKind(uint32_t kind) { return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX; }

}  // namespace

bool isRadio(const Window* w) { return w && w->className == WC_BUTTON && isRadioKind(kindOf(w)); }

namespace {

// Push buttons report by command; BS_HELP and BS_SYSCOMMAND choose which.
void sendCommand(HWND hwnd, bool pointer) {
  uint32_t style = queryWindowStyle(hwnd);
  // BS_HELP wins when both styles are set.
  uint32_t msg = (style & BS_HELP) ? WM_HELP : (style & BS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
  sendMsg(ownerOf(hwnd), msg, queryWindowId(hwnd), mpFrom2Short(CMDSRC_PUSHBUTTON, pointer ? 1 : 0));
}

bool clickedByPointer(ButtonExt* ext) {
  // Tested before the event, because BM_CLICK may be sent while GTK is still handling a mouse
  // release, which would then pass for this click's own.
  if (ext->byMessage) return false;
  GdkEvent* ev = gtk_get_current_event();
  bool pointer = ev && ev->type == GDK_BUTTON_RELEASE;
  // gtk_get_current_event returns a copy that the caller has to free.
  if (ev) gdk_event_free(ev);
  return pointer;
}

void showCheck(Window* w, ButtonExt* ext, bool on) {
  // Setting a toggle button's state emits "clicked" in GTK; the flag makes clickedCb ignore it.
  QuietScope quiet(ext->quiet);
  ext->checked = on;
  if (!w->inner) return;
  // GTK clears a radio button only by activating another of its group, so unchecking one activates
  // the unseen partner. A check box has no partner and is set directly.
  if (on || !ext->none) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w->inner), on);
  else gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(ext->none), TRUE);
}

}  // namespace

// The radio buttons of a group are neighbours among their siblings; a window with
// WS_GROUP starts a new group. The group of w, in order, w among them.
std::vector<HWND> radioGroupOf(Window* w) {
  Window* parent = find(w->parent);
  if (!parent) return {w->hwnd};
  const std::vector<HWND>& kids = parent->children;
  auto it = std::find(kids.begin(), kids.end(), w->hwnd);
  if (it == kids.end()) return {w->hwnd};
  size_t at = static_cast<size_t>(it - kids.begin()), first = at, last = at;
  // Goes back until the current button itself has WS_GROUP or its neighbour before is no radio
  // button. For radio buttons A (WS_GROUP), B, C and D (WS_GROUP), starting at C gives A, B, C:
  // the walk back ends at A and the walk forward stops before D.
  while (first > 0 && !(find(kids[first])->style & WS_GROUP) && isRadio(find(kids[first - 1])))
    --first;
  while (last + 1 < kids.size() && isRadio(find(kids[last + 1])) &&
         !(find(kids[last + 1])->style & WS_GROUP))
    ++last;
  return std::vector<HWND>(kids.begin() + static_cast<long>(first), kids.begin() + static_cast<long>(last) + 1);
}

namespace {

void uncheckGroupMates(Window* w) {
  // Each radio button shares a GTK group with its own partner alone, so GTK does not clear the
  // mates. BM_SETCHECK does so without reporting a click to the owner.
  for (HWND mate : radioGroupOf(w))
    if (mate != w->hwnd) sendMsg(mate, BM_SETCHECK, 0, 0);
}

void clickedCb(GtkButton*, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  // The signal carries the handle rather than a pointer, so the window is looked up anew and a
  // click for one that is gone is dropped.
  Window* w = liveWindow(hwnd);
  auto* ext = w ? dynamic_cast<ButtonExt*>(w->ext) : nullptr;
  if (!ext || ext->quiet) return;
  uint32_t kind = kindOf(w);
  if (kind == BS_PUSHBUTTON) {
    sendCommand(hwnd, clickedByPointer(ext));
    return;
  }
  // GTK has already turned the state over; the automatic kinds keep that, the others
  // keep the state the program set.
  if (kind == BS_AUTOCHECKBOX) {
    ext->checked = !ext->checked;
  } else if (kind == BS_AUTORADIOBUTTON) {
    uncheckGroupMates(w);
    ext->checked = true;
  }
  // For a BS_CHECKBOX that was off, GTK now shows it on while checked is still false, and this
  // turns the widget back.
  showCheck(w, ext, ext->checked);
  // Comes last: the owner can already query the settled state, and nothing here touches w or ext
  // afterwards, whatever the owner does with the window.
  notifyOwner(hwnd, BN_CLICKED, hwnd);
}

gboolean pressCb(GtkWidget*, GdkEventButton* ev, gpointer data) {
  auto hwnd = static_cast<HWND>(GPOINTER_TO_UINT(data));
  if (ev->type == GDK_2BUTTON_PRESS && ev->button == 1 && liveWindow(hwnd))
    notifyOwner(hwnd, BN_DBLCLICKED, hwnd);
  // FALSE lets GTK go on handling the press, without which the button would not click.
  return FALSE;
}

GtkWidget* makeButton(Window* w, ButtonExt* ext) {
  std::string label = mnemonicText(validUtf8(w->text));
  uint32_t kind = kindOf(w);
  GtkWidget* b;
  if (isCheckKind(kind)) {
    b = gtk_check_button_new_with_mnemonic(label.c_str());
  } else if (isRadioKind(kind)) {
    // A GTK radio group always keeps one active member once it has one. This second member takes
    // that place, so the visible button can be unchecked.
    ext->none = g_object_ref_sink(gtk_radio_button_new(nullptr));
    b = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(ext->none), label.c_str());
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(ext->none), TRUE);
  } else {
    b = gtk_button_new_with_mnemonic(label.c_str());
    if (w->style & BS_DEFAULT) gtk_style_context_add_class(gtk_widget_get_style_context(b), "default");
  }
  if (w->style & BS_NOPOINTERFOCUS) gtk_widget_set_focus_on_click(b, FALSE);
  // Connected after the partner was activated, so setting up the initial state reports no click.
  g_signal_connect(b, "clicked", G_CALLBACK(clickedCb), GUINT_TO_POINTER(w->hwnd));
  if (kind != BS_PUSHBUTTON)
    g_signal_connect(b, "button-press-event", G_CALLBACK(pressCb), GUINT_TO_POINTER(w->hwnd));
  return b;
}

MRESULT buttonCreate(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return 1;
  auto* ext = new ButtonExt;
  w->ext = ext;
  // Without attachInner the window's inner stays null, which is how buttonProc later picks
  // userProc.
  if (kindOf(w) == BS_USERBUTTON) return 0;
  GtkWidget* b = makeButton(w, ext);
  attachInner(hwnd, b);
  applyPresParams(hwnd, b, kindOf(w) == BS_PUSHBUTTON ? "button" : nullptr);
  return 0;
}

// Owner-drawn buttons.

uint32_t userState(const Window* w, const ButtonExt* ext) {
  return (ext->hilited ? BDS_HILITED : 0) | ((w->style & WS_DISABLED) ? BDS_DISABLED : 0) |
         ((w->style & BS_DEFAULT) ? BDS_DEFAULT : 0);
}

MRESULT userPaint(HWND hwnd, ButtonExt* ext) {
  RECTL area;
  HPS hps = beginPaint(hwnd, &area);
  Window* w = find(hwnd);
  if (!hps || !w) return 0;
  // The record lives on the stack, so the owner may use the pointer only while it handles
  // BN_PAINT.
  USERBUTTON ub{hwnd, hps, userState(w, ext), ext->lastState};
  ext->lastState = ub.fsState;
  notifyOwner(hwnd, BN_PAINT, reinterpret_cast<MPARAM>(&ub));
  endPaint(hps);
  return 0;
}

void setHilite(HWND hwnd, ButtonExt* ext, bool on) {
  // Mouse moves during a press arrive here one after another; a repaint is asked for only when the
  // look really changes.
  if (ext->hilited == on) return;
  ext->hilited = on;
  invalidateRect(hwnd, nullptr, false);
}

bool inside(HWND hwnd, MPARAM mp1) {
  Window* w = find(hwnd);
  // Read as signed, since under capture the pointer can be left of or beyond the origin. In a
  // window 80 wide, x from 0 to 79 is inside.
  int x = sshort1FromMp(mp1), y = sshort2FromMp(mp1);
  return w && x >= 0 && y >= 0 && x < w->cx && y < w->cy;
}

MRESULT userMouse(HWND hwnd, ButtonExt* ext, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:   // a quick second press presses the button again
      if (!isWindowEnabled(hwnd)) return TRUE;
      if (!(queryWindowStyle(hwnd) & BS_NOPOINTERFOCUS)) setFocus(hwnd);
      // With the capture the moves and the release come here even when the pointer has left the
      // button.
      setCapture(hwnd);
      ext->pressed = true;
      setHilite(hwnd, ext, true);
      return TRUE;
    case WM_MOUSEMOVE:
      // Dragging off the button removes the highlight and dragging back restores it, while pressed
      // stays set until the release.
      if (ext->pressed) setHilite(hwnd, ext, inside(hwnd, mp1));
      return defWindowProc(hwnd, msg, mp1, mp2);
    default: {  // WM_BUTTON1UP
      if (!ext->pressed) return TRUE;
      ext->pressed = false;
      if (queryCapture() == hwnd) setCapture(0);
      setHilite(hwnd, ext, false);
      // Sent after pressed, capture and highlight are cleared, so the owner's handler finds the
      // button at rest. A release outside sends nothing, which lets the user back out of a press.
      if (inside(hwnd, mp1)) sendCommand(hwnd, true);
      return TRUE;
    }
  }
}

MRESULT userProc(HWND hwnd, ButtonExt* ext, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: return userPaint(hwnd, ext);
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK:
    case WM_BUTTON1UP:
    case WM_MOUSEMOVE: return userMouse(hwnd, ext, msg, mp1, mp2);
    case BM_CLICK: sendCommand(hwnd, false); return TRUE;
    case BM_QUERYHILITE: return ext->hilited;
    case BM_SETHILITE: {
      bool was = ext->hilited;
      setHilite(hwnd, ext, mp1 != 0);
      return was;
    }
    case BM_SETDEFAULT: setWindowStyle(hwnd, mp1 ? BS_DEFAULT : 0, BS_DEFAULT); return TRUE;
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// GTK buttons.

MRESULT buttonSetHilite(Window* w, bool on) {
  bool was = (gtk_widget_get_state_flags(w->inner) & GTK_STATE_FLAG_ACTIVE) != 0;
  // The last FALSE adds the flag to the widget's other state flags instead of replacing them.
  if (on) gtk_widget_set_state_flags(w->inner, GTK_STATE_FLAG_ACTIVE, FALSE);
  else gtk_widget_unset_state_flags(w->inner, GTK_STATE_FLAG_ACTIVE);
  return was;
}

MRESULT buttonSetDefault(Window* w, bool on) {
  setWindowStyle(w->hwnd, on ? BS_DEFAULT : 0, BS_DEFAULT);
  GtkStyleContext* sc = gtk_widget_get_style_context(w->inner);
  if (on) gtk_style_context_add_class(sc, "default");
  else gtk_style_context_remove_class(sc, "default");
  return TRUE;
}

MRESULT buttonClick(Window* w, ButtonExt* ext) {
  QuietScope byMessage(ext->byMessage);
  // The signal runs clickedCb before this returns, so byMessage is set for exactly that click.
  gtk_button_clicked(GTK_BUTTON(w->inner));
  return TRUE;
}

// The arrow keys move among the radio buttons of a group, round at its ends; an automatic
// one is chosen as it gets the focus. Other keys go on as for any window.
MRESULT radioChar(Window* w, MPARAM mp1, MPARAM mp2) {
  uint16_t vk = pressedVirtualKey(mp1, mp2);
  int step = vk == VK_DOWN || vk == VK_RIGHT ? 1 : vk == VK_UP || vk == VK_LEFT ? -1 : 0;
  if (!step) return defWindowProc(w->hwnd, WM_CHAR, mp1, mp2);
  std::vector<HWND> group = radioGroupOf(w);
  auto at = std::find(group.begin(), group.end(), w->hwnd) - group.begin();
  auto size = static_cast<long>(group.size());
  // Adding size keeps the remainder from going negative. In a group of three, up from 0 gives (0 -
  // 1 + 3) % 3 = 2, and down from 2 gives 0.
  HWND next = group[static_cast<size_t>((at + step + size) % size)];
  setFocus(next);
  // Looked up again, as the focus change sends messages that may have destroyed the window. A
  // non-automatic button gets the focus alone and keeps its check.
  if (Window* n = find(next); n && kindOf(n) == BS_AUTORADIOBUTTON) sendMsg(next, BM_CLICK, 0, 0);
  return TRUE;
}

MRESULT buttonSetCheck(Window* w, ButtonExt* ext, bool on) {
  bool was = ext->checked;
  // A push button has no check state: the message changes nothing and returns 0.
  if (kindOf(w) != BS_PUSHBUTTON) showCheck(w, ext, on);
  return was;
}

MRESULT buttonProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CREATE) return buttonCreate(hwnd);
  auto* ext = controlExt<ButtonExt>(hwnd);
  Window* w = find(hwnd);
  if (!ext) return defWindowProc(hwnd, msg, mp1, mp2);
  if (!w->inner) return userProc(hwnd, ext, msg, mp1, mp2);
  switch (msg) {
    case WM_SETWINDOWPARAMS:
      // The label is taken from w->text, not from the message's parameters.
      gtk_button_set_label(GTK_BUTTON(w->inner), mnemonicText(validUtf8(w->text)).c_str());
      return TRUE;
    case WM_PRESPARAMCHANGED:
      applyPresParams(hwnd, w->inner, kindOf(w) == BS_PUSHBUTTON ? "button" : nullptr);
      return 0;
    case WM_CHAR:
      return isRadioKind(kindOf(w)) ? radioChar(w, mp1, mp2) : defWindowProc(hwnd, msg, mp1, mp2);
    case BM_CLICK: return buttonClick(w, ext);
    case BM_QUERYCHECK: return ext->checked;
    case BM_SETCHECK: return buttonSetCheck(w, ext, mp1 != 0);
    case BM_QUERYHILITE: return (gtk_widget_get_state_flags(w->inner) & GTK_STATE_FLAG_ACTIVE) != 0;
    case BM_SETHILITE: return buttonSetHilite(w, mp1 != 0);
    case BM_SETDEFAULT: return buttonSetDefault(w, mp1 != 0);
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

void registerButtonClasses() { registerClass(WC_BUTTON, buttonProc, CS_SIZEREDRAW, 0); }

}  // namespace pm::detail
