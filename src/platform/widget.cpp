// The GTK widget behind every window: a container with a GDK window of its own, placed
// from the window's bottom-left rectangle, painting through WM_PAINT and turning GTK
// input into the layer's mouse, keyboard and focus messages.
#include <algorithm>
#include <cmath>

#include "platform/internal.h"
#include "platform/queue.h"
#include "platform/system.h"

// A GObject type in C++: the instance carries the handle, the children are GtkWidgets.
struct PmWidget {
  GtkContainer parent;
  pm::HWND hwnd;
  GList* children;
};
struct PmWidgetClass {
  GtkContainerClass parentClass;
};
G_DEFINE_TYPE(PmWidget, pm_widget, GTK_TYPE_CONTAINER)
#define PM_WIDGET(o) (G_TYPE_CHECK_INSTANCE_CAST((o), pm_widget_get_type(), PmWidget))
#define PM_IS_WIDGET(o) (G_TYPE_CHECK_INSTANCE_TYPE((o), pm_widget_get_type()))

namespace pm::detail {
namespace {

// Mouse state for clicks and drags: a press becomes a click when it is released
// without moving further than the drag threshold.
struct MouseState {
  HWND pressWindow = 0;
  int pmButton = 0;
  double startX = 0, startY = 0;
  bool dragging = false;
  bool doubleClick = false;   // the press was the second of a double click
} mouse;

// The last press that could begin a double click.
struct LastPress {
  HWND window = 0;
  int pmButton = 0;
  guint32 time = 0;
  double x = 0, y = 0;
} lastPress;
HWND captureWindow = 0;

int pmButtonOf(guint gdkButton) {
  switch (gdkButton) {
    case 1: return 1;
    case 3: return 2;   // the right button is the second button, as on OS/2
    case 2: return 3;
    default: return 0;
  }
}

uint16_t kcFromState(guint state) {
  uint16_t fs = 0;
  if (state & GDK_SHIFT_MASK) fs |= KC_SHIFT;
  if (state & GDK_CONTROL_MASK) fs |= KC_CTRL;
  if (state & GDK_MOD1_MASK) fs |= KC_ALT;
  return fs;
}

// The window a mouse event goes to, with the point in its coordinates.
HWND mouseTarget(Window* w, double ex, double ey, POINTL* pt) {
  pt->x = static_cast<int32_t>(ex);
  pt->y = w->cy - 1 - static_cast<int32_t>(ey);
  if (captureWindow && captureWindow != w->hwnd && find(captureWindow)) {
    mapWindowPoints(w->hwnd, captureWindow, pt, 1);
    return captureWindow;
  }
  return w->hwnd;
}

MPARAM mouseMp1(const POINTL& pt) { return mpFrom2Short(pt.x, pt.y); }

// What every mouse message carries: the window it goes to, the point there and, in mp2,
// the shift-state flags. False when the event is not one for the layer's messages.
struct MouseEvent {
  HWND target;
  MPARAM mp1, mp2;
};
bool decodeMouse(GtkWidget* widget, double x, double y, guint state, MouseEvent* me) {
  Window* w = find(PM_WIDGET(widget)->hwnd);
  if (!w || w->inner) return false;
  POINTL pt;
  me->target = mouseTarget(w, x, y, &pt);
  me->mp1 = mouseMp1(pt);
  me->mp2 = mpFrom2Short(0, kcFromState(state));
  return true;
}

constexpr uint32_t kDown[] = {0, WM_BUTTON1DOWN, WM_BUTTON2DOWN, WM_BUTTON3DOWN};
constexpr uint32_t kUp[] = {0, WM_BUTTON1UP, WM_BUTTON2UP, WM_BUTTON3UP};
constexpr uint32_t kDbl[] = {0, WM_BUTTON1DBLCLK, WM_BUTTON2DBLCLK, WM_BUTTON3DBLCLK};
constexpr uint32_t kClick[] = {0, WM_BUTTON1CLICK, WM_BUTTON2CLICK, WM_BUTTON3CLICK};
constexpr uint32_t kMotionStart[] = {0, WM_BUTTON1MOTIONSTART, WM_BUTTON2MOTIONSTART,
                                     WM_BUTTON3MOTIONSTART};
constexpr uint32_t kMotionEnd[] = {0, WM_BUTTON1MOTIONEND, WM_BUTTON2MOTIONEND,
                                   WM_BUTTON3MOTIONEND};

// Whether a press follows the last one closely enough, in time and place, to make a
// double click with it.
bool isSecondPress(HWND target, int b, const GdkEventButton* ev) {
  return lastPress.window == target && lastPress.pmButton == b &&
         ev->time - lastPress.time <= guint32(querySysValue(SV_DBLCLKTIME)) &&
         std::abs(ev->x_root - lastPress.x) <= querySysValue(SV_CXDBLCLK) &&
         std::abs(ev->y_root - lastPress.y) <= querySysValue(SV_CYDBLCLK);
}

// As on OS/2, the second press of a double click is the double click itself, without a
// button-down of its own; its release brings the button-up but no second click. GDK's
// own double-click event is not used, since it comes after the second press.
gboolean buttonPressCb(GtkWidget* widget, GdkEventButton* ev) {
  int b = pmButtonOf(ev->button);
  MouseEvent me;
  if (!b || !decodeMouse(widget, ev->x, ev->y, ev->state, &me)) return FALSE;
  if (ev->type != GDK_BUTTON_PRESS) return TRUE;
  bool second = isSecondPress(me.target, b, ev);
  lastPress = second ? LastPress{} : LastPress{me.target, b, ev->time, ev->x_root, ev->y_root};
  mouse = MouseState{me.target, b, ev->x_root, ev->y_root, false, second};
  sendMsg(me.target, second ? kDbl[b] : kDown[b], me.mp1, me.mp2);
  return TRUE;
}

gboolean buttonReleaseCb(GtkWidget* widget, GdkEventButton* ev) {
  int b = pmButtonOf(ev->button);
  MouseEvent me;
  if (!b || !decodeMouse(widget, ev->x, ev->y, ev->state, &me)) return FALSE;
  MouseState was = mouse;
  mouse = MouseState{};
  sendMsg(me.target, kUp[b], me.mp1, me.mp2);
  if (was.pressWindow != me.target || was.pmButton != b) return TRUE;
  // A drag that the second press of a double click began ends like any other.
  if (was.dragging) {
    sendMsg(me.target, kMotionEnd[b], me.mp1, me.mp2);
    if (b == 1) sendMsg(me.target, WM_ENDDRAG, me.mp1, 1);
  } else if (!was.doubleClick) {
    sendMsg(me.target, kClick[b], me.mp1, me.mp2);
    if (b == 2) sendMsg(me.target, WM_CONTEXTMENU, me.mp1, mpFrom2Short(0, 1));
  }
  return TRUE;
}

gboolean motionCb(GtkWidget* widget, GdkEventMotion* ev) {
  MouseEvent me;
  if (!decodeMouse(widget, ev->x, ev->y, ev->state, &me)) return FALSE;
  if (mouse.pressWindow && !mouse.dragging &&
      gtk_drag_check_threshold(widget, static_cast<gint>(mouse.startX),
                               static_cast<gint>(mouse.startY), static_cast<gint>(ev->x_root),
                               static_cast<gint>(ev->y_root))) {
    mouse.dragging = true;
    sendMsg(mouse.pressWindow, kMotionStart[mouse.pmButton], me.mp1, me.mp2);
    if (mouse.pmButton == 1) sendMsg(mouse.pressWindow, WM_BEGINDRAG, me.mp1, 1);
  }
  sendMsg(me.target, WM_MOUSEMOVE, me.mp1, me.mp2);
  return TRUE;
}

void addInvalid(Window* w, const cairo_rectangle_int_t& r) {
  if (!w->invalid) w->invalid = cairo_region_create();
  cairo_region_union_rectangle(w->invalid, &r);
}

// Sends WM_PAINT while there is something invalid; the procedure paints into the surface.
void paintNow(Window* w) {
  windowSurface(w);
  if (!w->invalid || cairo_region_is_empty(w->invalid)) return;
  HWND h = w->hwnd;
  sendMsg(h, WM_PAINT, 0, 0);
  if (Window* again = find(h); again && again->invalid) cairo_region_destroy(again->invalid),
                                                       again->invalid = nullptr;
}

}  // namespace
}  // namespace pm::detail

using namespace pm;
using namespace pm::detail;

static void pm_widget_init(PmWidget* self) {
  gtk_widget_set_has_window(GTK_WIDGET(self), TRUE);
  self->hwnd = 0;
  self->children = nullptr;
}

static void pmRealize(GtkWidget* widget) {
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  gtk_widget_set_realized(widget, TRUE);
  GdkWindowAttr attr{};
  attr.x = a.x;
  attr.y = a.y;
  attr.width = a.width;
  attr.height = a.height;
  attr.window_type = GDK_WINDOW_CHILD;
  attr.wclass = GDK_INPUT_OUTPUT;
  attr.visual = gtk_widget_get_visual(widget);
  attr.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_BUTTON_PRESS_MASK |
                    GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_KEY_PRESS_MASK |
                    GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK | GDK_SCROLL_MASK |
                    GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK;
  GdkWindow* win = gdk_window_new(gtk_widget_get_parent_window(widget), &attr,
                                  GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  gtk_widget_set_window(widget, win);
  gtk_widget_register_window(widget, win);
  // A new GDK window starts on top; put it where the window's z-order says.
  if (Window* w = find(PM_WIDGET(widget)->hwnd); w && find(w->parent)) restackChildren(find(w->parent));
}

static void pmSizeAllocate(GtkWidget* widget, GtkAllocation* a) {
  gtk_widget_set_allocation(widget, a);
  if (gtk_widget_get_realized(widget))
    gdk_window_move_resize(gtk_widget_get_window(widget), a->x, a->y, a->width, a->height);
  PmWidget* self = PM_WIDGET(widget);
  Window* w = find(self->hwnd);
  if (!w) return;
  if (w->toplevel && (w->cx != a->width || w->cy != a->height) && !isFrame(w)) {
    // A desktop window resized by GTK (for example by a window manager).
    int32_t oldCx = w->cx, oldCy = w->cy;
    w->cx = a->width;
    w->cy = a->height;
    sendMsg(w->hwnd, WM_SIZE, mpFrom2Short(oldCx, oldCy), mpFrom2Short(w->cx, w->cy));
    if (!find(self->hwnd)) return;
  }
  for (GList* l = self->children; l; l = l->next) {
    GtkWidget* child = GTK_WIDGET(l->data);
    GtkAllocation ca;
    if (w->inner == child) {
      ca = GtkAllocation{0, 0, a->width, a->height};
    } else if (Window* cw = find(PM_IS_WIDGET(child) ? PM_WIDGET(child)->hwnd : 0)) {
      ca = GtkAllocation{cw->x, a->height - cw->y - cw->cy, std::max(1, cw->cx),
                         std::max(1, cw->cy)};
    } else {
      continue;
    }
    gtk_widget_get_preferred_size(child, nullptr, nullptr);
    gtk_widget_size_allocate(child, &ca);
  }
}

static void pmPreferredZero(GtkWidget*, gint* minimum, gint* natural) {
  *minimum = 0;
  *natural = 0;
}

static gboolean pmDraw(GtkWidget* widget, cairo_t* cr) {
  Window* w = find(PM_WIDGET(widget)->hwnd);
  if (w && !w->inner && gtk_cairo_should_draw_window(cr, gtk_widget_get_window(widget))) {
    HWND h = w->hwnd;
    paintNow(w);
    w = find(h);
    if (w && w->surface) {
      cairo_set_source_surface(cr, w->surface, 0, 0);
      cairo_paint(cr);
    }
  }
  return GTK_WIDGET_CLASS(pm_widget_parent_class)->draw(widget, cr);
}

static void pmAdd(GtkContainer* container, GtkWidget* child) {
  PmWidget* self = PM_WIDGET(container);
  self->children = g_list_append(self->children, child);
  gtk_widget_set_parent(child, GTK_WIDGET(container));
}

static void pmRemove(GtkContainer* container, GtkWidget* child) {
  PmWidget* self = PM_WIDGET(container);
  GList* l = g_list_find(self->children, child);
  if (!l) return;
  bool wasVisible = gtk_widget_get_visible(child);
  gtk_widget_unparent(child);
  self->children = g_list_delete_link(self->children, l);
  if (wasVisible) gtk_widget_queue_resize(GTK_WIDGET(container));
}

static void pmForall(GtkContainer* container, gboolean, GtkCallback cb, gpointer data) {
  PmWidget* self = PM_WIDGET(container);
  GList* l = self->children;
  while (l) {
    GList* next = l->next;
    cb(GTK_WIDGET(l->data), data);
    l = next;
  }
}

static gboolean pmKeyPress(GtkWidget* widget, GdkEventKey* ev);
static gboolean pmScroll(GtkWidget* widget, GdkEventScroll* ev);

static void pm_widget_class_init(PmWidgetClass* klass) {
  GtkWidgetClass* wc = GTK_WIDGET_CLASS(klass);
  wc->realize = pmRealize;
  wc->size_allocate = pmSizeAllocate;
  wc->get_preferred_width = pmPreferredZero;
  wc->get_preferred_height = pmPreferredZero;
  wc->draw = pmDraw;
  wc->button_press_event = buttonPressCb;
  wc->button_release_event = buttonReleaseCb;
  wc->motion_notify_event = motionCb;
  wc->key_press_event = pmKeyPress;
  wc->scroll_event = pmScroll;
  GtkContainerClass* cc = GTK_CONTAINER_CLASS(klass);
  cc->add = pmAdd;
  cc->remove = pmRemove;
  cc->forall = pmForall;
}

namespace pm::detail {

// Key codes of GDK and the layer's virtual keys.
static const std::pair<guint, uint16_t> kVirtualKeys[] = {
    {GDK_KEY_BackSpace, VK_BACKSPACE}, {GDK_KEY_Tab, VK_TAB},      {GDK_KEY_ISO_Left_Tab, VK_BACKTAB},
    {GDK_KEY_Return, VK_NEWLINE},      {GDK_KEY_KP_Enter, VK_ENTER}, {GDK_KEY_Escape, VK_ESC},
    {GDK_KEY_space, VK_SPACE},         {GDK_KEY_Page_Up, VK_PAGEUP}, {GDK_KEY_Page_Down, VK_PAGEDOWN},
    {GDK_KEY_End, VK_END},             {GDK_KEY_Home, VK_HOME},     {GDK_KEY_Left, VK_LEFT},
    {GDK_KEY_Up, VK_UP},               {GDK_KEY_Right, VK_RIGHT},   {GDK_KEY_Down, VK_DOWN},
    {GDK_KEY_Insert, VK_INSERT},       {GDK_KEY_Delete, VK_DELETE}, {GDK_KEY_Shift_L, VK_SHIFT},
    {GDK_KEY_Shift_R, VK_SHIFT},       {GDK_KEY_Control_L, VK_CTRL}, {GDK_KEY_Control_R, VK_CTRL},
    {GDK_KEY_Alt_L, VK_ALT},           {GDK_KEY_Alt_R, VK_ALT},
};

void translateKey(const GdkEventKey* ev, uint16_t* fs, uint16_t* ch, uint16_t* vk) {
  *fs = kcFromState(ev->state);
  *ch = 0;
  *vk = 0;
  if (ev->keyval >= GDK_KEY_F1 && ev->keyval <= GDK_KEY_F24)
    *vk = vkF(static_cast<int>(ev->keyval - GDK_KEY_F1 + 1));
  for (auto& [key, v] : kVirtualKeys)
    if (ev->keyval == key) *vk = v;
  guint32 uc = gdk_keyval_to_unicode(ev->keyval);
  if (uc >= 0x20 && uc != 0x7F) *ch = static_cast<uint16_t>(uc);
  if (*vk) *fs |= KC_VIRTUALKEY;
  if (*ch) *fs |= KC_CHAR;
  *fs |= KC_SCANCODE;
}

}  // namespace pm::detail

// Only a window that has the focus itself gets its keys here; a key of a control inside it
// has reached the control's procedure already (frame.cpp) and, when no procedure took it,
// goes on to GTK's own handling: Tab moves the focus, Space presses a button.
static gboolean pmKeyPress(GtkWidget* widget, GdkEventKey* ev) {
  Window* w = find(PM_WIDGET(widget)->hwnd);
  if (!w || w->inner || !gtk_widget_is_focus(widget)) return FALSE;
  uint16_t fs, ch, vk;
  translateKey(ev, &fs, &ch, &vk);
  return sendMsg(w->hwnd, WM_CHAR, mpFrom2Short(fs, 1 | (ev->hardware_keycode << 8)),
                 mpFrom2Short(ch, vk)) ? TRUE : FALSE;
}

static gboolean pmScroll(GtkWidget* widget, GdkEventScroll* ev) {
  Window* w = find(PM_WIDGET(widget)->hwnd);
  if (!w || w->inner) return FALSE;
  // Scrolling arrives as line scroll messages: SB_LINEUP 1 / SB_LINEDOWN 2.
  uint32_t msg = (ev->direction == GDK_SCROLL_LEFT || ev->direction == GDK_SCROLL_RIGHT)
                     ? WM_HSCROLL : WM_VSCROLL;
  int cmd = (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_LEFT) ? 1 : 2;
  sendMsg(w->hwnd, msg, 0, mpFrom2Short(0, cmd));
  return TRUE;
}

namespace pm::detail {

Window* findByWidget(GtkWidget* widget) {
  for (GtkWidget* x = widget; x; x = gtk_widget_get_parent(x)) {
    if (PM_IS_WIDGET(x)) return find(PM_WIDGET(x)->hwnd);
  }
  return nullptr;
}

GtkWindow* toplevelOf(const Window* w) {
  if (!w || !w->widget) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(w->widget);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

HWND focusWindowOf(GtkWindow* top) {
  GtkWidget* f = top ? gtk_window_get_focus(top) : nullptr;
  Window* w = f ? findByWidget(f) : nullptr;
  return w ? w->hwnd : 0;
}

GtkWidget* makeToplevel(Window* w);   // frame.cpp

void createWidget(Window* w) {
  if (w->parent == HWND_OBJECT) return;   // object windows are never shown
  auto* pw = PM_WIDGET(g_object_new(pm_widget_get_type(), nullptr));
  pw->hwnd = w->hwnd;
  w->widget = GTK_WIDGET(pw);
  g_object_ref_sink(w->widget);
  if (w->parent == HWND_DESKTOP) {
    w->toplevel = makeToplevel(w);
    return;
  }
  Window* p = find(w->parent);
  if (p && p->widget) gtk_container_add(GTK_CONTAINER(p->widget), w->widget);
  gtk_widget_set_no_show_all(w->widget, !(w->style & WS_VISIBLE));
  placeWidget(w);
}

void destroyWidget(Window* w) {
  if (!w->widget) return;
  if (w->toplevel) {
    gtk_widget_destroy(w->toplevel);
    w->toplevel = nullptr;
  } else if (GtkWidget* parent = gtk_widget_get_parent(w->widget)) {
    gtk_container_remove(GTK_CONTAINER(parent), w->widget);
  }
  g_object_unref(w->widget);
  w->widget = nullptr;
  w->inner = nullptr;
}

void moveWidget(Window* w, Window* parent) {
  g_object_ref(w->widget);
  if (GtkWidget* old = gtk_widget_get_parent(w->widget)) gtk_container_remove(GTK_CONTAINER(old), w->widget);
  gtk_container_add(GTK_CONTAINER(parent->widget), w->widget);
  g_object_unref(w->widget);
  placeWidget(w);
}

void placeWidget(Window* w) {
  if (!w->widget) return;
  if (w->toplevel) {
    GtkWindow* top = GTK_WINDOW(w->toplevel);
    gtk_window_move(top, w->x, desktopHeight() - w->y - w->cy);
    gtk_window_resize(top, std::max(1, w->cx), std::max(1, w->cy));
    // A window the user cannot size takes its size from its request alone.
    if (!gtk_window_get_resizable(top))
      gtk_widget_set_size_request(w->toplevel, std::max(1, w->cx), std::max(1, w->cy));
    else if (!isFrame(w))
      gtk_widget_set_size_request(w->widget, std::max(1, w->cx), std::max(1, w->cy));
    return;
  }
  GtkWidget* parent = gtk_widget_get_parent(w->widget);
  if (!parent) return;
  GtkAllocation pa;
  gtk_widget_get_allocation(parent, &pa);
  GtkAllocation ca{w->x, pa.height - w->y - w->cy, std::max(1, w->cx), std::max(1, w->cy)};
  gtk_widget_get_preferred_size(w->widget, nullptr, nullptr);
  gtk_widget_size_allocate(w->widget, &ca);
}

void restackChildren(Window* parent) {
  // Raise from the bottom up, so the first child ends on top.
  for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
    Window* c = find(*it);
    if (c && c->widget && !c->toplevel && gtk_widget_get_realized(c->widget))
      gdk_window_raise(gtk_widget_get_window(c->widget));
  }
}

void applyVisibility(Window* w) {
  if (!w->widget) return;
  bool show = (w->style & WS_VISIBLE) != 0;
  if (w->toplevel) {
    gtk_widget_set_visible(w->widget, TRUE);
    if (show) gtk_widget_show_all(w->toplevel), gtk_widget_show(w->toplevel);
    else gtk_widget_hide(w->toplevel);
    // A window shown reaches the display at once, also when its thread is busy a while
    // before its loop runs again.
    gdk_display_flush(gtk_widget_get_display(w->toplevel));
    return;
  }
  gtk_widget_set_visible(w->widget, show);
  // A hidden window stays hidden when its top-level window is shown with all it holds.
  gtk_widget_set_no_show_all(w->widget, !show);
  if (w->inner) gtk_widget_show_all(w->inner);
  if (!show) return;
  placeWidget(w);
  // Showing a GDK window raises it; the window keeps its place in the z-order instead.
  if (Window* p = find(w->parent)) restackChildren(p);
}

void attachInner(HWND hwnd, GtkWidget* inner) {
  Window* w = find(hwnd);
  if (!w || !w->widget || w->inner) return;
  w->inner = inner;
  gtk_container_add(GTK_CONTAINER(w->widget), inner);
  gtk_widget_show_all(inner);
  placeWidget(w);
}

}  // namespace pm::detail

namespace pm {

bool invalidateRect(HWND hwnd, const RECTL* rect, bool includeChildren) {
  Window* w = find(hwnd);
  if (!w) return false;
  if (!w->inner) {
    cairo_rectangle_int_t r{0, 0, std::max(1, w->cx), std::max(1, w->cy)};
    if (rect) r = {rect->xLeft, w->cy - rect->yTop, rect->xRight - rect->xLeft,
                   rect->yTop - rect->yBottom};
    addInvalid(w, r);
    if (w->widget) gtk_widget_queue_draw_area(w->widget, r.x, r.y, r.width, r.height);
  }
  if (includeChildren) {
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) invalidateRect(c, nullptr, true);
  }
  return true;
}

bool updateWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return false;
  if (!w->inner) paintNow(w);
  if (Window* again = find(hwnd); again && again->widget) gtk_widget_queue_draw(again->widget);
  return true;
}

bool setCapture(HWND hwnd) {
  if (hwnd && !find(hwnd)) return false;
  captureWindow = hwnd;
  return true;
}

HWND queryCapture() { return find(captureWindow) ? captureWindow : 0; }

namespace {

// A scrolled window takes the focus itself in GTK 3; the view it scrolls is what types.
GtkWidget* focusTargetOf(GtkWidget* inner) {
  if (GTK_IS_SCROLLED_WINDOW(inner))
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(inner))) return child;
  return inner;
}

}  // namespace

bool setFocus(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w || !w->widget) return false;
  // The toplevel's set-focus handler (frame.cpp) sends the WM_SETFOCUS pair.
  if (!w->inner) {
    gtk_widget_set_can_focus(w->widget, TRUE);
    gtk_widget_grab_focus(w->widget);
  } else if (GtkWidget* target = focusTargetOf(w->inner); gtk_widget_get_can_focus(target)) {
    gtk_widget_grab_focus(target);
  } else {
    // A wrapper such as a scrolled window: its first focusable descendant takes it.
    gtk_widget_child_focus(w->inner, GTK_DIR_TAB_FORWARD);
  }
  return true;
}

HWND queryFocus() {
  Window* active = find(queryActiveWindow());
  return active ? focusWindowOf(toplevelOf(active)) : 0;
}

}  // namespace pm
