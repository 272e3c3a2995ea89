// Dialogs from templates: creation in dialog units, the modal loop, dismissal, the default
// dialog procedure and the item conveniences; also the modal run of GTK's own dialogs.
#include "platform/dialog.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>
#include "platform/ctl_button.h"
#include "platform/ctl_common.h"
#include "platform/gpi.h"
#include "platform/internal.h"
#include "platform/queue.h"

namespace pm {

using namespace detail;

namespace {

// Made on first use: programs register their templates from static initialisers, which may
// run before this library's own.
std::map<std::pair<uint32_t, uint32_t>, const DlgTemplate*>& templates() {
  static std::map<std::pair<uint32_t, uint32_t>, const DlgTemplate*> registered;
  return registered;
}

// What the loop of processDlg waits for. Main thread; entries of destroyed dialogs are
// swept when the next dialog is made.
struct DialogState {
  bool dismissed = false;
  uint32_t result = 0;
  bool inModalRun = false;   // processDlg hides it itself, after enabling the owner
};
std::unordered_map<HWND, DialogState> dialogs;

DialogState* stateOf(HWND dlg) {
  auto it = dialogs.find(dlg);
  return it != dialogs.end() && isWindow(dlg) ? &it->second : nullptr;
}

void sweepDialogs() {
  std::erase_if(dialogs, [](const auto& entry) { return !isWindow(entry.first); });
}

// The top-level window that a window lives in; 0 for none and for the desktop.
HWND topLevelOf(HWND hwnd) {
  Window* w = find(hwnd);
  while (w && w->parent != HWND_DESKTOP) w = find(w->parent);
  return w ? w->hwnd : 0;
}

GtkWindow* gtkTopOf(HWND hwnd) {
  Window* w = find(topLevelOf(hwnd));
  return w && w->toplevel ? GTK_WINDOW(w->toplevel) : nullptr;
}

// Dispatches messages until done(); false when a WM_QUIT came first, which is posted again
// so that the outer loop ends as well.
bool modalLoop(const std::function<bool()>& done) {
  QMSG qmsg;
  while (!done()) {
    if (!getMsg(&qmsg)) {
      postQueueMsg(WM_QUIT, qmsg.mp1, qmsg.mp2);
      return false;
    }
    dispatchMsg(&qmsg);
  }
  return true;
}

struct DlgUnits {
  int32_t cxChar, cyChar;
};

const DlgUnits& dlgUnits() {
  static const DlgUnits units = [] {
    HPS ps = createMemoryPS(1, 1);
    setFont(ps, DIALOG_FONT);
    FontMetrics fm{};
    queryFontMetrics(ps, &fm);
    destroyMemoryPS(ps);
    return DlgUnits{std::max(1, fm.averageCharWidth), std::max(1, fm.maxBaselineExt)};
  }();
  return units;
}

bool isPushButton(const Window* w) {
  return w && w->className == WC_BUTTON && (w->style & BS_PRIMARYSTYLES) == BS_PUSHBUTTON;
}

bool canPress(const Window* w) {
  return isPushButton(w) && !(w->style & WS_DISABLED) && (w->style & WS_VISIBLE);
}

// The button that Enter presses: the focused push button, else the default one.
HWND enterButton(HWND dlg) {
  Window* d = find(dlg);
  if (!d) return 0;
  Window* focus = find(focusWindowOf(toplevelOf(d)));
  if (focus && focus->parent == dlg && canPress(focus)) return focus->hwnd;
  for (HWND child : d->children)
    if (Window* c = find(child); canPress(c) && (c->style & BS_DEFAULT)) return child;
  return 0;
}

// The dialog that a dialog inside another window (a notebook page) belongs to.
HWND enclosingDialog(HWND dlg) {
  for (Window* w = find(queryWindow(dlg, QW_PARENT)); w; w = find(w->parent))
    if (w->className == WC_DIALOG) return w->hwnd;
  return 0;
}

// The dialog whose items Tab goes round: the outermost one, so that the items of its pages
// take their turn with its own.
HWND outermostDialog(HWND dlg) {
  for (HWND outer; (outer = enclosingDialog(dlg));) dlg = outer;
  return dlg;
}

// The shown windows inside parent, depth first, each in the order of its siblings (the
// template's order).
void collectItems(HWND parent, std::vector<Window*>* out) {
  Window* p = find(parent);
  if (!p) return;
  for (HWND c : p->children) {
    Window* w = find(c);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    out->push_back(w);
    collectItems(c, out);
  }
}

bool isTabStop(const Window* w) { return (w->style & WS_TABSTOP) && !(w->style & WS_DISABLED); }

// A group of radio buttons is entered at its chosen button.
HWND tabLanding(Window* w) {
  if (!isRadio(w)) return w->hwnd;
  for (HWND mate : radioGroupOf(w)) {
    Window* m = find(mate);
    if (m && (m->style & WS_VISIBLE) && !(m->style & WS_DISABLED) && sendMsg(mate, BM_QUERYCHECK))
      return mate;
  }
  return w->hwnd;
}

// Tab and Shift+Tab go to the next and the previous item with WS_TABSTOP in the template's
// order, round at the ends, as the dialogs are laid out for; items without it are passed
// by, and a group of radio buttons is one stop (the arrow keys move within it). False when
// the dialog has no tab stop.
bool moveTabStop(HWND dlg, bool back) {
  std::vector<Window*> items;
  collectItems(outermostDialog(dlg), &items);
  if (std::none_of(items.begin(), items.end(), isTabStop)) return false;
  Window* focus = find(focusWindowOf(toplevelOf(find(dlg))));
  std::vector<HWND> here;
  if (focus) here = isRadio(focus) ? radioGroupOf(focus) : std::vector<HWND>{focus->hwnd};
  size_t n = items.size();
  auto at = std::find(items.begin(), items.end(), focus);
  size_t start = at != items.end() ? static_cast<size_t>(at - items.begin()) : back ? 0 : n - 1;
  for (size_t k = 1; k <= n; ++k) {
    Window* w = items[back ? (start + n - k) % n : (start + k) % n];
    if (isTabStop(w) && std::find(here.begin(), here.end(), w->hwnd) == here.end()) {
      setFocus(tabLanding(w));
      break;
    }
  }
  return true;
}

MRESULT dlgChar(HWND dlg, MPARAM mp1, MPARAM mp2) {
  uint16_t vk = pressedVirtualKey(mp1, mp2);
  if (vk == VK_TAB || vk == VK_BACKTAB)
    return moveTabStop(dlg, vk == VK_BACKTAB || (short1FromMp(mp1) & KC_SHIFT)) ? TRUE : FALSE;
  if (vk != VK_ESC && !isEnterKey(mp1, mp2)) return FALSE;
  HWND button = vk == VK_ESC ? 0 : enterButton(dlg);
  // A page leaves Esc, and Enter without a button of its own, to its dialog.
  if (!button)
    if (HWND outer = enclosingDialog(dlg)) return sendMsg(outer, WM_CHAR, mp1, mp2);
  if (vk == VK_ESC) {
    postMsg(dlg, WM_COMMAND, DID_CANCEL, mpFrom2Short(CMDSRC_PUSHBUTTON, 0));
    return TRUE;
  }
  if (!button) return FALSE;
  postMsg(dlg, WM_COMMAND, queryWindowId(button), mpFrom2Short(CMDSRC_PUSHBUTTON, 0));
  return TRUE;
}

// A top-level dialog keeps the size it is given: GTK sizes a fixed-size window from the
// size its content asks for.
void dlgSize(HWND dlg, int32_t cx, int32_t cy) {
  Window* w = find(dlg);
  if (w && w->toplevel) gtk_widget_set_size_request(w->widget, std::max(1, cx), std::max(1, cy));
}

// Top-level dialogs: title, fixed size, dialog type and their owner's window.
void setUpToplevel(Window* w, const DlgTemplate* tmpl) {
  GtkWindow* top = GTK_WINDOW(w->toplevel);
  gtk_window_set_title(top, tmpl->title ? tmpl->title : "");
  gtk_window_set_resizable(top, FALSE);
  gtk_window_set_type_hint(top, GDK_WINDOW_TYPE_HINT_DIALOG);
  if (GtkWindow* ownerTop = gtkTopOf(w->owner)) gtk_window_set_transient_for(top, ownerTop);
}

// The default push button also looks like the default.
void markDefaultButton(Window* dlg, const std::vector<HWND>& items) {
  if (!dlg->toplevel) return;
  for (HWND h : items) {
    Window* b = find(h);
    if (!isPushButton(b) || !(b->style & BS_DEFAULT) || !b->inner) continue;
    gtk_widget_set_can_default(b->inner, TRUE);
    gtk_window_set_default(GTK_WINDOW(dlg->toplevel), b->inner);
    return;
  }
}

// The first enabled, visible tab stop; without one the first such item that is no text.
HWND initialFocus(const DlgTemplate* tmpl, const std::vector<HWND>& items) {
  HWND fallback = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const DlgItem& item = tmpl->items[i];
    if (!(item.style & WS_VISIBLE) || (item.style & WS_DISABLED)) continue;
    if (item.style & WS_TABSTOP) return items[i];
    if (!fallback && std::strcmp(item.className, WC_STATIC) != 0) fallback = items[i];
  }
  return fallback;
}

bool createItems(HWND dlg, const DlgTemplate* tmpl, std::vector<HWND>* items) {
  for (const DlgItem& item : tmpl->items) {
    POINTL place[2] = {{item.x, item.y}, {item.cx, item.cy}};
    mapDlgPoints(place, 2, true);
    HWND h = createWindow(dlg, item.className, item.text, item.style, place[0].x, place[0].y,
                          place[1].x, place[1].y, dlg, HWND_BOTTOM, item.id, item.ctlData);
    if (!h) {
      std::fprintf(stderr, "dialog %u: item %u of class %s not created\n", tmpl->id, item.id,
                   item.className ? item.className : "(none)");
      return false;
    }
    items->push_back(h);
  }
  return true;
}

}  // namespace

bool registerDialog(uint32_t module, uint32_t id, const DlgTemplate* tmpl) {
  if (!tmpl) return false;
  templates()[{module, id}] = tmpl;
  return true;
}

const DlgTemplate* findDialog(uint32_t module, uint32_t id) {
  auto it = templates().find({module, id});
  return it != templates().end() ? it->second : nullptr;
}

HWND createDlg(HWND parent, HWND owner, WndProc dlgProc, const DlgTemplate* tmpl,
               void* createParams) {
  if (!tmpl || !dlgProc) return 0;
  sweepDialogs();
  POINTL place[2] = {{tmpl->x, tmpl->y}, {tmpl->cx, tmpl->cy}};
  mapDlgPoints(place, 2, true);
  HWND dlg = createWindow(parent, WC_DIALOG, tmpl->title, tmpl->style & ~WS_VISIBLE, place[0].x,
                          place[0].y, place[1].x, place[1].y, owner, HWND_TOP, tmpl->id);
  Window* w = find(dlg);
  if (!w) return 0;
  dialogs[dlg] = DialogState{};
  if (w->toplevel) setUpToplevel(w, tmpl);
  setPresParamFont(dlg, DIALOG_FONT);
  std::vector<HWND> items;
  if (!createItems(dlg, tmpl, &items)) {
    destroyWindow(dlg);
    return 0;
  }
  markDefaultButton(w, items);
  subclassWindow(dlg, dlgProc);
  HWND focus = initialFocus(tmpl, items);
  if (!sendMsg(dlg, WM_INITDLG, focus, reinterpret_cast<MPARAM>(createParams)) && focus)
    setFocus(focus);
  if (isWindow(dlg) && (tmpl->style & WS_VISIBLE) && !stateOf(dlg)->dismissed)
    showWindow(dlg, true);
  return isWindow(dlg) ? dlg : 0;
}

HWND loadDlg(HWND parent, HWND owner, WndProc dlgProc, uint32_t module, uint32_t id,
             void* createParams) {
  return createDlg(parent, owner, dlgProc, findDialog(module, id), createParams);
}

uint32_t processDlg(HWND dlg) {
  DialogState* state = stateOf(dlg);
  if (!state) return DID_ERROR;
  if (!state->dismissed) {
    HWND ownerTop = topLevelOf(queryWindow(dlg, QW_OWNER));
    bool disabled = ownerTop && ownerTop != topLevelOf(dlg) && isWindowEnabled(ownerTop);
    if (disabled) enableWindow(ownerTop, false);
    state->inModalRun = true;
    showWindow(dlg, true);
    if (isWindow(dlg) && find(dlg)->toplevel) setActiveWindow(dlg);
    modalLoop([dlg] {
      DialogState* s = stateOf(dlg);
      return !s || s->dismissed;
    });
    // Enabled before the dialog goes, so that activation returns to the owner.
    if (disabled) enableWindow(ownerTop, true);
  }
  state = stateOf(dlg);
  if (!state) return 0;
  state->inModalRun = false;
  showWindow(dlg, false);
  return state->dismissed ? state->result : 0;
}

uint32_t dlgBox(HWND parent, HWND owner, WndProc dlgProc, uint32_t module, uint32_t id,
                void* createParams) {
  HWND dlg = loadDlg(parent, owner, dlgProc, module, id, createParams);
  if (!dlg) return DID_ERROR;
  uint32_t result = processDlg(dlg);
  destroyWindow(dlg);
  return result;
}

bool dismissDlg(HWND dlg, uint32_t result) {
  DialogState* state = stateOf(dlg);
  if (!state) return false;
  state->dismissed = true;
  state->result = result;
  if (!state->inModalRun) showWindow(dlg, false);
  // Wakes the modal loop, which may be waiting inside GTK.
  postMsg(dlg, WM_NULL);
  return true;
}

MRESULT defDlgProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return FALSE;
    case WM_CHAR:
      // Keys the dialog does not take stay with GTK; they do not travel to the owner.
      return dlgChar(dlg, mp1, mp2);
    case WM_COMMAND:
      dismissDlg(dlg, short1FromMp(mp1));
      return 0;
    case WM_CLOSE:
      postMsg(dlg, WM_COMMAND, DID_CANCEL, mpFrom2Short(CMDSRC_OTHER, 0));
      return 0;
    case WM_SIZE:
      dlgSize(dlg, sshort1FromMp(mp2), sshort2FromMp(mp2));
      return 0;
    case WM_DESTROY:
      dialogs.erase(dlg);
      return 0;
    default:
      return defWindowProc(dlg, msg, mp1, mp2);
  }
}

bool mapDlgPoints(POINTL* points, int count, bool toPixels) {
  if (!points || count < 0) return false;
  const DlgUnits& u = dlgUnits();
  for (int i = 0; i < count; ++i) {
    POINTL& p = points[i];
    p = toPixels ? POINTL{p.x * u.cxChar / 4, p.y * u.cyChar / 8}
                 : POINTL{p.x * 4 / u.cxChar, p.y * 8 / u.cyChar};
  }
  return true;
}

std::string queryDlgItemText(HWND dlg, uint16_t id) {
  return queryWindowText(windowFromId(dlg, id));
}

bool setDlgItemText(HWND dlg, uint16_t id, const char* text) {
  return setWindowText(windowFromId(dlg, id), text);
}

bool queryDlgItemShort(HWND dlg, uint16_t id, int32_t* value, bool isSigned) {
  HWND item = windowFromId(dlg, id);
  if (!item || !value) return false;
  std::string text = queryWindowText(item);
  const char* start = text.c_str();
  while (*start == ' ') ++start;
  if (!isSigned && *start == '-') return false;
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE) return false;
  while (*end == ' ') ++end;
  long low = isSigned ? -32768 : 0, high = isSigned ? 32767 : 65535;
  if (*end || number < low || number > high) return false;
  *value = static_cast<int32_t>(number);
  return true;
}

bool setDlgItemShort(HWND dlg, uint16_t id, int32_t value, bool isSigned) {
  int32_t shown = isSigned ? static_cast<int16_t>(value) : static_cast<uint16_t>(value);
  return setDlgItemText(dlg, id, std::to_string(shown).c_str());
}

MRESULT sendDlgItemMsg(HWND dlg, uint16_t id, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  return sendMsg(windowFromId(dlg, id), msg, mp1, mp2);
}

namespace detail {

void registerDialogClasses() {
  // A frame class, so that on the desktop it gets a decorated, movable window; QWL_USER is
  // the dialog procedure's.
  registerClass(WC_DIALOG, defDlgProc, CS_FRAME, 4);
}

namespace {
struct Answer {
  int response = GTK_RESPONSE_NONE;
  bool given = false;
};

void responseCb(GtkDialog*, gint response, gpointer data) {
  auto* answer = static_cast<Answer*>(data);
  answer->response = response;
  answer->given = true;
  postQueueMsg(WM_NULL);   // wakes the modal loop
}
}  // namespace

int runGtkDialog(GtkWidget* dialog, HWND owner) {
  GtkWindow* win = GTK_WINDOW(dialog);
  if (GtkWindow* ownerTop = gtkTopOf(owner)) gtk_window_set_transient_for(win, ownerTop);
  gtk_window_set_modal(win, TRUE);
  Answer answer;
  gulong response = g_signal_connect(dialog, "response", G_CALLBACK(responseCb), &answer);
  // Closing the window answers through "response"; the caller destroys the dialog.
  gulong close = g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
  gtk_widget_show(dialog);
  modalLoop([&answer] { return answer.given; });
  g_signal_handler_disconnect(dialog, response);
  g_signal_handler_disconnect(dialog, close);
  gtk_widget_hide(dialog);
  return answer.response;
}

}  // namespace detail

}  // namespace pm
