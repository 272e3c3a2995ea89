// Top-level windows: frames with menu bar, accelerators and icon, dialogs and popups on
// the desktop; the toplevel's keyboard, focus, activation and state events; the default
// window procedure and the layer's start.
#include <algorithm>
#include <cstring>
#include <deque>

#include <gdk/gdkx.h>

#include "platform/internal.h"
#include "platform/queue.h"
#include "platform/resources.h"

namespace pm::detail {
namespace {

struct FrameExt : Extension {
  GtkWidget* box = nullptr;      // menu bar above the body
  uint32_t createFlags = 0;
  // Minimised, maximised or restored states the program asked for that the display has
  // not shown yet, oldest first, with the time of the request. A window manager shows them
  // late, each, some or none of them; what it shows a while later is the user's doing.
  struct Request {
    uint32_t state;
    gint64 time;
  };
  std::deque<Request> requested;
};

constexpr gint64 kRequestShownWithinUs = 1000 * 1000;

FrameExt* frameExtOf(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? dynamic_cast<FrameExt*>(w->ext) : nullptr;
}

void announceState(HWND frame, uint32_t state);

// The menu bar is looked up each time: the program may destroy the menu window first.
GtkWidget* frameMenuBar(HWND frame) {
  HWND menu = windowFromId(frame, FID_MENU);
  return menu ? menuWidget(menu) : nullptr;
}

HWND activeWindow = 0;   // the last toplevel that became active, for displays without a WM

HWND hwndOfToplevel(GtkWidget* top) {
  return static_cast<HWND>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(top), "pm-hwnd")));
}

// Accelerators come first, so they win over the focused control and the page, except for
// the keys that the focused control uses itself (Ctrl+A in an entry field selects its
// text); then the focused window of a standard control may claim the key; F1 asks for help.
gboolean toplevelKeyCb(GtkWidget* top, GdkEventKey* ev, gpointer) {
  HWND self = hwndOfToplevel(top);
  Window* w = find(self);
  if (!w) return FALSE;
  uint16_t fs, ch, vk;
  translateKey(ev, &fs, &ch, &vk);
  MPARAM mp1 = mpFrom2Short(fs, 1 | (ev->hardware_keycode << 8)), mp2 = mpFrom2Short(ch, vk);
  HWND client = windowFromId(self, FID_CLIENT);
  HWND focus = focusWindowOf(GTK_WINDOW(top));
  Window* fw = find(focus);
  bool kept = fw && fw->ext && fw->ext->keepsKey(mp1, mp2);
  if (w->className == WC_FRAME && !kept && translateAccel(self, fs, ch, vk)) return TRUE;
  if (vk == VK_F1 && !(fs & (KC_CTRL | KC_ALT | KC_SHIFT))) {
    HWND to = focus ? focus : (client ? client : self);
    sendMsg(to, WM_HELP, queryWindowId(to), mpFrom2Short(CMDSRC_ACCELERATOR, 0));
    return TRUE;
  }
  bool menuKey = ev->keyval == GDK_KEY_Menu || (ev->keyval == GDK_KEY_F10 && (fs & KC_SHIFT));
  if (menuKey && (!fw || !fw->inner)) {
    // The keyboard's context-menu request: no pointer, so the flag in mp2 stays 0.
    HWND to = focus ? focus : (client ? client : self);
    sendMsg(to, WM_CONTEXTMENU, 0, mpFrom2Short(0, 0));
    return TRUE;
  }
  if (fw && fw->inner) return sendMsg(focus, WM_CHAR, mp1, mp2) ? TRUE : FALSE;
  if (!focus && client) return sendMsg(client, WM_CHAR, mp1, mp2) ? TRUE : FALSE;
  return FALSE;
}

gboolean deleteCb(GtkWidget* top, GdkEvent*, gpointer) {
  // Closing goes through the window procedures; the window is destroyed only by them.
  sendMsg(hwndOfToplevel(top), WM_CLOSE, 0, 0);
  return TRUE;
}

void setFocusCb(GtkWindow* top, GtkWidget* widget, gpointer) {
  Window* ow = focusWindowOf(top) ? find(focusWindowOf(top)) : nullptr;
  Window* nw = widget ? findByWidget(widget) : nullptr;
  HWND oldH = ow ? ow->hwnd : 0, newH = nw ? nw->hwnd : 0;
  if (oldH == newH) return;
  if (oldH) sendMsg(oldH, WM_SETFOCUS, newH, 0);
  if (newH) sendMsg(newH, WM_SETFOCUS, oldH, 1);
}

// The window that holds a toplevel's input while a modal run lasts: a shown window
// transient for it that is modal (GTK's own dialogs) or whose owner is disabled (the
// layer's dialogs), followed down, as a dialog may run a message box of its own.
GtkWindow* modalWindowOver(GtkWindow* top) {
  GtkWindow* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GtkWindow* over = top; over;) {
    bool disabled = !gtk_widget_is_sensitive(GTK_WIDGET(over));
    GtkWindow* next = nullptr;
    for (GList* l = tops; l && !next; l = l->next) {
      auto* t = GTK_WINDOW(l->data);
      if (t != over && t != top && gtk_window_get_transient_for(t) == over &&
          gtk_widget_get_visible(GTK_WIDGET(t)) && (disabled || gtk_window_get_modal(t)))
        next = t;
    }
    if (next) found = next;
    over = next;
  }
  g_list_free(tops);
  return found;
}

void activeCb(GObject* top, GParamSpec*, gpointer) {
  HWND self = hwndOfToplevel(GTK_WIDGET(top));
  bool active = gtk_window_is_active(GTK_WINDOW(top));
  if (active) activeWindow = self;
  sendMsg(self, WM_ACTIVATE, active ? 1 : 0, self);
  // A window manager may activate the owner of a modal dialog, whose keys would then go
  // nowhere; the dialog comes back to the front instead.
  if (GtkWindow* modal = active ? modalWindowOver(GTK_WINDOW(top)) : nullptr)
    gtk_window_present(modal);
}

gboolean configureCb(GtkWidget* top, GdkEventConfigure* ev, gpointer) {
  HWND self = hwndOfToplevel(top);
  Window* w = find(self);
  if (!w) return FALSE;
  int32_t y = desktopHeight() - ev->y - ev->height;
  bool moved = ev->x != w->x || y != w->y;
  bool sized = ev->width != w->cx || ev->height != w->cy;
  int32_t oldCx = w->cx, oldCy = w->cy;
  w->x = ev->x;
  w->y = y;
  w->cx = ev->width;
  w->cy = ev->height;
  if (sized && isFrame(w)) sendMsg(self, WM_SIZE, mpFrom2Short(oldCx, oldCy), mpFrom2Short(w->cx, w->cy));
  if (moved && (w->classStyle & CS_MOVENOTIFY)) sendMsg(self, WM_MOVE, 0, 0);
  return FALSE;
}

gboolean stateCb(GtkWidget* top, GdkEventWindowState* ev, gpointer) {
  constexpr auto kMinMax = GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED;
  if (!(ev->changed_mask & kMinMax)) return FALSE;
  uint32_t state = (ev->new_window_state & GDK_WINDOW_STATE_ICONIFIED)   ? SWP_MINIMIZE
                   : (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) ? SWP_MAXIMIZE
                                                                         : SWP_RESTORE;
  HWND self = hwndOfToplevel(top);
  if (FrameExt* ext = frameExtOf(self)) {
    auto& r = ext->requested;
    gint64 now = g_get_monotonic_time();
    std::erase_if(r, [now](const auto& q) { return now - q.time > kRequestShownWithinUs; });
    // The display catching up with the program's own requests, announced when asked for.
    auto shown = std::find_if(r.begin(), r.end(), [state](const auto& q) { return q.state == state; });
    if (shown != r.end()) {
      r.erase(r.begin(), shown + 1);
      return FALSE;
    }
    // A state not asked for while requests are still on their way is a step of the
    // display's own towards them (a window manager shows a minimised window maximised again
    // before it restores it): the client hears of the state asked for alone.
    if (!r.empty()) return FALSE;
  }
  announceState(self, state);
  return FALSE;
}

// The frame's children other than the menu fill its body: the client covers it all.
void bodyAllocatedCb(GtkWidget* body, GdkRectangle* a, gpointer) {
  Window* w = findByWidget(body);
  if (!w) return;
  HWND client = windowFromId(w->hwnd, FID_CLIENT);
  Window* cw = find(client);
  if (cw && (cw->cx != a->width || cw->cy != a->height || cw->x || cw->y))
    setWindowPos(client, 0, 0, 0, a->width, a->height, SWP_MOVE | SWP_SIZE);
}

MRESULT frameProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  HWND client = windowFromId(hwnd, FID_CLIENT);
  switch (msg) {
    case WM_SIZE:
      // On the desktop the body's allocation places the client; inside a window, this.
      if (client && !find(hwnd)->toplevel)
        setWindowPos(client, 0, 0, 0, short1FromMp(mp2), short2FromMp(mp2), SWP_MOVE | SWP_SIZE);
      return 0;
    case WM_CLOSE:
    case WM_COMMAND:
    case WM_MINMAXFRAME:
      // A frame hands these to its client, whose procedure decides.
      if (client) return sendMsg(client, msg, mp1, mp2);
      return defWindowProc(hwnd, msg, mp1, mp2);
    default:
      return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

bool isFrame(const Window* w) { return w && (w->classStyle & CS_FRAME); }

namespace {
uint32_t recordedState(const Window* w) {
  return (w->style & WS_MINIMIZED) ? SWP_MINIMIZE
         : (w->style & WS_MAXIMIZED) ? SWP_MAXIMIZE : SWP_RESTORE;
}

void announceState(HWND frame, uint32_t state) {
  Window* w = find(frame);
  if (!w || recordedState(w) == state) return;
  w->style &= ~(WS_MINIMIZED | WS_MAXIMIZED);
  if (state == SWP_MINIMIZE) w->style |= WS_MINIMIZED;
  if (state == SWP_MAXIMIZE) w->style |= WS_MAXIMIZED;
  SWP swp{};
  queryWindowPos(frame, &swp);
  swp.fl = (swp.fl & ~(SWP_MINIMIZE | SWP_MAXIMIZE)) | state;
  sendMsg(frame, WM_MINMAXFRAME, frame, reinterpret_cast<MPARAM>(&swp));
}
}  // namespace

void frameStateChanging(HWND frame, uint32_t state) {
  Window* w = find(frame);
  if (!w || recordedState(w) == state) return;
  if (FrameExt* ext = frameExtOf(frame)) {
    gint64 now = g_get_monotonic_time();
    std::erase_if(ext->requested, [now](const auto& q) { return now - q.time > kRequestShownWithinUs; });
    ext->requested.push_back({state, now});
  }
  announceState(frame, state);
}

GtkWidget* makeToplevel(Window* w) {
  bool frame = (w->classStyle & CS_FRAME) != 0;
  GtkWidget* top = gtk_window_new(frame ? GTK_WINDOW_TOPLEVEL : GTK_WINDOW_POPUP);
  g_object_set_data(G_OBJECT(top), "pm-hwnd", GUINT_TO_POINTER(w->hwnd));
  // The window's place is that of its own area, as the configure events report it, not
  // that of the window manager's frame around it: a place read back and applied again
  // leaves the window where it is.
  gtk_window_set_gravity(GTK_WINDOW(top), GDK_GRAVITY_STATIC);
  if (frame) {
    auto* ext = new FrameExt;
    ext->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(top), ext->box);
    gtk_box_pack_end(GTK_BOX(ext->box), w->widget, TRUE, TRUE, 0);
    w->ext = ext;
    g_signal_connect(w->widget, "size-allocate", G_CALLBACK(bodyAllocatedCb), nullptr);
  } else {
    gtk_container_add(GTK_CONTAINER(top), w->widget);
  }
  g_signal_connect(top, "key-press-event", G_CALLBACK(toplevelKeyCb), nullptr);
  g_signal_connect(top, "delete-event", G_CALLBACK(deleteCb), nullptr);
  g_signal_connect(top, "set-focus", G_CALLBACK(setFocusCb), nullptr);
  g_signal_connect(top, "notify::is-active", G_CALLBACK(activeCb), nullptr);
  g_signal_connect(top, "configure-event", G_CALLBACK(configureCb), nullptr);
  g_signal_connect(top, "window-state-event", G_CALLBACK(stateCb), nullptr);
  gtk_widget_show(w->widget);
  if (w->cx > 0 && w->cy > 0) {
    gtk_window_set_default_size(GTK_WINDOW(top), w->cx, w->cy);
    gtk_window_move(GTK_WINDOW(top), w->x, desktopHeight() - w->y - w->cy);
  }
  return top;
}

}  // namespace pm::detail

namespace pm {

using namespace detail;

MRESULT defWindowProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  Window* w = find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      postQueueMsg(WM_QUIT, 0, 0);
      return 0;
    case WM_CHAR:
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Unhandled keys, help requests and context menus go up to the owner.
      if (w->owner && w->owner != HWND_DESKTOP && find(w->owner))
        return sendMsg(w->owner, msg, mp1, mp2);
      return 0;
    default:
      return 0;
  }
}

bool initialize() {
  static bool done = false;
  if (done) return true;
  // Frames are placed and the pointer is read in desktop coordinates, which a Wayland
  // client never has: on a Wayland desktop the layer runs through its X server, and on
  // Wayland itself only where no X server is reachable.
  gdk_set_allowed_backends("x11,wayland");
  // The font map reads the system's fonts on a thread of its own once it exists: made now,
  // that goes on while GTK opens the display and loads its theme, rather than holding up
  // the first text a window measures.
  pango_cairo_font_map_get_default();
  if (!gtk_init_check(nullptr, nullptr)) return false;
  done = true;
  registerClass(WC_FRAME, frameProc, CS_FRAME | CS_SIZEREDRAW, 8);
  registerMenuClasses();
  registerDialogClasses();
  registerStaticClasses();
  registerButtonClasses();
  registerEntryClasses();
  registerListBoxClasses();
  registerComboClasses();
  registerSpinClasses();
  registerMleClasses();
  registerContainerClass();
  registerNotebookClass();
  registerValueSetClass();
  createMsgQueue();
  return true;
}

namespace detail {
namespace {
void decorateToplevel(Window* w, uint32_t fl, const char* title, uint32_t resModule,
                      uint16_t resId) {
  HWND frame = w->hwnd;
  auto* ext = static_cast<FrameExt*>(w->ext);
  ext->createFlags = fl;
  GtkWindow* top = GTK_WINDOW(w->toplevel);
  gtk_window_set_title(top, title ? title : "");
  gtk_window_set_decorated(top, (fl & (FCF_TITLEBAR | FCF_SYSMENU)) != 0);
  gtk_window_set_resizable(top, (fl & FCF_SIZEBORDER) != 0);
  gtk_window_set_skip_taskbar_hint(top, !(fl & FCF_TASKLIST));
  if (fl & FCF_MENU) {
    GtkWidget* bar = nullptr;
    createFrameMenu(frame, resModule, resId, &bar);
    if (bar) {
      gtk_box_pack_start(GTK_BOX(ext->box), bar, FALSE, FALSE, 0);
      gtk_widget_show_all(bar);
    }
  }
  if (fl & FCF_ACCELTABLE) setFrameAccelTable(frame, resModule, resId);
  if (fl & FCF_ICON) setFrameIcon(frame, resModule, resId);
  if (!(fl & FCF_SIZEBORDER) && w->cx > 0 && w->cy > 0)
    gtk_widget_set_size_request(w->toplevel, w->cx, w->cy);
}
}  // namespace
}  // namespace detail

HWND createStdWindow(HWND parent, uint32_t frameStyle, uint32_t* createFlags,
                     const char* clientClass, const char* title, uint32_t clientStyle,
                     uint32_t resModule, uint16_t resId, HWND* client) {
  uint32_t fl = createFlags ? *createFlags : 0;
  if (client) *client = 0;
  int32_t cx = 0, cy = 0, x = 0, y = 0;
  if (fl & FCF_SHELLPOSITION) {
    // The shell's choice: a generous window, cascaded from the top left.
    cx = desktopWidth() * 3 / 4;
    cy = desktopHeight() * 3 / 4;
    x = desktopWidth() / 16;
    y = desktopHeight() - desktopHeight() / 16 - cy;
  }
  HWND frame = createWindow(parent == 0 ? HWND_DESKTOP : parent, WC_FRAME, title,
                            frameStyle & ~WS_VISIBLE, x, y, cx, cy, 0, HWND_TOP, 0, createFlags);
  Window* w = find(frame);
  if (!w) return 0;
  // A frame inside another window has no GTK window of its own, so no title or menu bar.
  if (w->toplevel) decorateToplevel(w, fl, title, resModule, resId);
  if (clientClass && *clientClass) {
    int menuHeight = 0;
    if (GtkWidget* bar = frameMenuBar(frame)) gtk_widget_get_preferred_height(bar, &menuHeight, nullptr);
    HWND c = createWindow(frame, clientClass, nullptr, clientStyle | WS_VISIBLE, 0, 0, cx,
                          std::max(0, cy - menuHeight), frame, HWND_BOTTOM, FID_CLIENT);
    if (client) *client = c;
  }
  if (frameStyle & WS_VISIBLE) showWindow(frame, true);
  return frame;
}

bool setFrameControls(HWND frame, bool present) {
  Window* w = find(frame);
  if (!isFrame(w) || !w->toplevel || !w->ext) return false;
  auto* ext = static_cast<FrameExt*>(w->ext);
  if (GtkWidget* bar = frameMenuBar(frame)) gtk_widget_set_visible(bar, present);
  gtk_window_set_decorated(GTK_WINDOW(w->toplevel),
                           present && (ext->createFlags & (FCF_TITLEBAR | FCF_SYSMENU)));
  return true;
}

bool setFullScreen(HWND frame, bool on) {
  Window* w = find(frame);
  if (!w || !w->toplevel) return false;
  if (on) gtk_window_fullscreen(GTK_WINDOW(w->toplevel));
  else gtk_window_unfullscreen(GTK_WINDOW(w->toplevel));
  return true;
}

bool setFrameIcon(HWND frame, uint32_t resModule, uint16_t iconId) {
  Window* w = find(frame);
  const char* const* xpm = findBitmap(resModule, iconId);
  if (!w || !w->toplevel || !xpm) return false;
  GdkPixbuf* pix = gdk_pixbuf_new_from_xpm_data(const_cast<const char**>(xpm));
  if (!pix) return false;
  gtk_window_set_icon(GTK_WINDOW(w->toplevel), pix);
  g_object_unref(pix);
  return true;
}

bool setTaskListEntry(HWND frame, bool present) {
  Window* w = find(frame);
  if (!w || !w->toplevel) return false;
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w->toplevel), !present);
  return true;
}

// Without a window manager the X server itself moves the focus, and only for a time no
// older than its last change of focus (a focused window's destruction is one), which the
// time of the user's last input may well be; the server's own time is never older. A
// window manager is asked with the user's time, as it should be.
static guint32 activationTime(GtkWidget* top) {
  GdkWindow* win = gtk_widget_get_window(top);
  if (!win || !GDK_IS_X11_WINDOW(win) ||
      gdk_x11_screen_supports_net_wm_hint(gtk_widget_get_screen(top),
                                          gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW")))
    return GDK_CURRENT_TIME;
  return gdk_x11_get_server_time(win);
}

bool setActiveWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w || !w->toplevel) return false;
  gtk_window_present_with_time(GTK_WINDOW(w->toplevel), activationTime(w->toplevel));
  activeWindow = hwnd;
  return true;
}

HWND queryActiveWindow() {
  GList* tops = gtk_window_list_toplevels();
  HWND found = 0;
  for (GList* l = tops; l && !found; l = l->next)
    if (gtk_window_is_active(GTK_WINDOW(l->data))) found = hwndOfToplevel(GTK_WIDGET(l->data));
  g_list_free(tops);
  if (!found && find(activeWindow) && isWindowVisible(activeWindow)) found = activeWindow;
  return found;
}

static GdkRectangle monitorArea() {
  GdkRectangle r{0, 0, 1024, 768};
  GdkDisplay* d = gdk_display_get_default();
  GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
  if (!m && d) m = gdk_display_get_monitor(d, 0);
  if (m) gdk_monitor_get_geometry(m, &r);
  return r;
}

int32_t desktopWidth() { return monitorArea().width; }
int32_t desktopHeight() { return monitorArea().height; }

}  // namespace pm
