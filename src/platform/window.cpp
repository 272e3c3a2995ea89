// The window table and the window operations that do not depend on a window's kind:
// classes, creation and destruction, relations, geometry, visibility, words, texts and
// presentation parameters.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/error.h"
#include "platform/internal.h"
#include "platform/queue.h"

namespace pm::detail {

namespace {

// Handles are indexes into a table that only grows, so a handle is never reused and a
// lookup from any thread is a load; the table's pages are touched only as it fills.
constexpr uint32_t kFirstHandle = 0x10000;
// With handles starting at 0x10000 and 2,097,152 slots, the last handle that can name a window is
// 0x20FFFF.
constexpr uint32_t kMaxWindows = 1u << 21;
// The queue pointer is kept beside the window pointer so that a thread can learn which queue a
// window belongs to without touching the Window, which its own thread may be freeing.
struct Slot {
  std::atomic<Window*> window;
  std::atomic<ThreadQueue*> queue;
};
// The zeroed memory makes an unused slot read as no window and no queue.
Slot* slots = static_cast<Slot*>(calloc(kMaxWindows, sizeof(Slot)));
std::atomic<uint32_t> nextHandle{kFirstHandle};
// Held while another thread copies a window's queue reference and while a slot is
// cleared, so that no window is freed under a thread that is taking its queue.
std::mutex queueRefLock;

// The windows on the desktop, newest first, for enumerating and relations of HWND_DESKTOP.
std::vector<HWND> desktopChildren;

// A function-local static is built on first use, so a class registered from another file's static
// initialiser finds the table ready whatever order the initialisers run in.
std::unordered_map<std::string, ClassRec>& classes() {
  static std::unordered_map<std::string, ClassRec> table;
  return table;
}

// Classes are registered from static initialisers and any thread may create windows.
std::mutex classLock;

// The record is copied out under the lock, so the caller can use it after the lock is gone. A null
// name is looked up as the empty name, which registerClass refuses, so it fails as an unknown
// class does.
bool lookUpClass(const char* name, ClassRec* out) {
  std::lock_guard<std::mutex> g(classLock);
  auto it = classes().find(name ? name : "");
  if (it == classes().end()) return false;
  *out = it->second;
  return true;
}

// A destroyed window's handle still yields its slot here; it is the null window inside that marks
// it as gone. The test against kMaxWindows is needed because createWindow advances nextHandle
// before it checks for a full table, so the counter can pass the end.
Slot* slotOf(HWND hwnd) {
  if (hwnd < kFirstHandle || hwnd >= nextHandle.load(std::memory_order_acquire) ||
      hwnd - kFirstHandle >= kMaxWindows)
    return nullptr;
  return &slots[hwnd - kFirstHandle];
}

void unlinkFromParent(Window* w) {
  if (w->parent == HWND_DESKTOP) {
    auto& c = desktopChildren;
    c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
  } else if (Window* p = find(w->parent)) {
    auto& c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w->hwnd), c.end());
  }
}

// Presentation parameters a child inherits are announced to it as well.
void announcePresParam(HWND hwnd, uint32_t id, bool isFont) {
  // The handler may destroy the window, so the pointer is looked up again after the send.
  Window* w = find(hwnd);
  if (!w) return;
  sendMsg(hwnd, WM_PRESPARAMCHANGED, id, 0);
  w = find(hwnd);
  if (!w) return;
  // A copy is walked because handlers further down may add, remove or reorder children.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) {
    Window* cw = find(c);
    if (!cw) continue;
    // A child with a value of its own inherits nothing, so neither it nor anything below it is
    // told. If a frame's colour changes and one of its two children has set that colour itself,
    // just the other child and its inheriting descendants get the message.
    bool own = isFont ? !cw->presFont.empty() : cw->presParams.count(id) != 0;
    if (!own) announcePresParam(c, id, isFont);
  }
}

}  // namespace

// The acquire load pairs with the release store in createWindow, so whoever sees the pointer also
// sees the fields filled in before it. The pointer is not kept alive: after any sendMsg the window
// may be gone, and the handle must be looked up again.
Window* find(HWND hwnd) {
  Slot* s = slotOf(hwnd);
  return s ? s->window.load(std::memory_order_acquire) : nullptr;
}

// Reading the slot and copying the shared pointer happen under one lock, and destroyWindow clears
// the slot under the same lock before it deletes the window. The result is therefore either null
// or a reference that outlives the window.
std::shared_ptr<ThreadQueue> queueOf(HWND hwnd) {
  Slot* s = slotOf(hwnd);
  if (!s) return nullptr;
  std::lock_guard<std::mutex> g(queueRefLock);
  Window* w = s->window.load(std::memory_order_acquire);
  return w ? w->queue : nullptr;
}

// This takes no lock and holds no reference, so the result serves for comparing queues and does
// not keep the queue alive.
ThreadQueue* queueIdentityOf(HWND hwnd) {
  Slot* s = slotOf(hwnd);
  return s ? s->queue.load(std::memory_order_acquire) : nullptr;
}

Window* findOrFail(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) setLastError(makeErrorId(SEVERITY_ERROR, PMERR_INVALID_HWND));
  return w;
}

}  // namespace pm::detail

namespace pm {

using namespace detail;

// Registering a name again replaces its record. Windows already created keep the procedure, style
// and words they took from the old one.
bool registerClass(const char* name, WndProc proc, uint32_t classStyle, uint32_t wordBytes) {
  if (!name || !*name || !proc) return false;
  std::lock_guard<std::mutex> g(classLock);
  ClassRec& c = classes()[name];
  c.name = name;
  c.proc = proc;
  c.style = classStyle;
  c.wordBytes = wordBytes;
  return true;
}

// Either output may be null, and neither is written when the class is unknown.
bool queryClassInfo(const char* name, WndProc* proc, uint32_t* wordBytes) {
  ClassRec c;
  if (!lookUpClass(name, &c)) return false;
  if (proc) *proc = c.proc;
  if (wordBytes) *wordBytes = c.wordBytes;
  return true;
}

std::string queryClassName(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->className : std::string();
}

// The record is filled before it is published in its slot, then linked to its parent and given its
// widget, and only then does the procedure get WM_CREATE, WM_SIZE and WM_SHOW in that order. The
// last two depend on a nonzero size and on WS_VISIBLE. Failure at any step returns 0.
HWND createWindow(HWND parent, const char* className, const char* text, uint32_t style,
                  int32_t x, int32_t y, int32_t cx, int32_t cy, HWND owner,
                  HWND insertBehind, uint16_t id, void* ctlData, void* presParams) {
  ClassRec cls;
  if (!lookUpClass(className, &cls)) {
    setLastError(makeErrorId(SEVERITY_ERROR, PMERR_PARAMETER_OUT_OF_RANGE));
    return 0;
  }
  // A window belongs to the queue of the thread that creates it, so the thread must have one
  // before the record is filled.
  if (!currentQueue()) createMsgQueue();
  Window* pw = nullptr;
  // The parent is checked before a handle is taken, so a bad parent uses up no slot.
  if (parent != HWND_DESKTOP && parent != HWND_OBJECT) {
    pw = findOrFail(parent);
    if (!pw) return 0;
  }
  // Taken in one step, so windows made on two threads at once never share a handle.
  uint32_t handle = nextHandle.fetch_add(1, std::memory_order_acq_rel);
  if (handle - kFirstHandle >= kMaxWindows) return 0;

  auto* w = new Window;
  w->hwnd = handle;
  w->className = cls.name;
  w->classStyle = cls.style;
  w->proc = cls.proc;
  // Every window has QWL_USER for its program, as every PM window does.
  w->words.assign(std::max<uint32_t>(4, cls.wordBytes + 3) / 4, 0);
  w->parent = parent;
  w->owner = owner;
  w->id = id;
  // Class styles that are also window styles apply to every window of the class.
  w->style = (style & ~WS_VISIBLE) | (cls.style & 0x3E000000u);
  w->x = x;
  w->y = y;
  w->cx = cx;
  w->cy = cy;
  w->text = text ? text : "";
  w->queue = currentQueue();
  // The queue is stored before the window, so a thread that finds the window also finds its queue.
  slots[handle - kFirstHandle].queue.store(w->queue.get(), std::memory_order_release);
  slots[handle - kFirstHandle].window.store(w, std::memory_order_release);

  if (parent == HWND_DESKTOP) desktopChildren.insert(desktopChildren.begin(), handle);
  if (pw) {
    auto& c = pw->children;
    if (insertBehind == HWND_BOTTOM) {
      c.push_back(handle);
    } else {
      auto pos = std::find(c.begin(), c.end(), insertBehind);
      // The front of the list is the top. With children A, B, C, inserting behind B gives A, B,
      // new, C; a sibling that is not in the list puts the new window on top.
      c.insert(pos == c.end() || insertBehind == HWND_TOP ? c.begin() : pos + 1, handle);
    }
  }
  createWidget(w);

  // The structure carries the style the caller asked for, WS_VISIBLE included, while the window's
  // own style does not have that bit yet.
  CREATESTRUCT cs{presParams, ctlData, id, insertBehind, owner, cy, cx, y, x, style, text,
                  className, parent};
  // A nonzero answer to WM_CREATE refuses the window. It is then taken down the normal way, so the
  // procedure also gets WM_DESTROY.
  if (sendMsg(handle, WM_CREATE, reinterpret_cast<MPARAM>(ctlData),
              reinterpret_cast<MPARAM>(&cs))) {
    destroyWindow(handle);
    return 0;
  }
  // The procedure may have destroyed its own window during WM_CREATE and still answered zero.
  if (!find(handle)) return 0;
  if (cx || cy) sendMsg(handle, WM_SIZE, 0, mpFrom2Short(cx, cy));
  // showWindow does nothing when the bit already matches, which is why WS_VISIBLE was left out of
  // the stored style until now.
  if (style & WS_VISIBLE) showWindow(handle, true);
  return handle;
}

// The window hears WM_DESTROY while its children still exist, then the children go, and its own
// record is freed last. The destroying flag makes a second call from inside a handler return
// false, so the record stays valid for the outer call.
bool destroyWindow(HWND hwnd) {
  Window* w = findOrFail(hwnd);
  if (!w || w->destroying) return false;
  w->destroying = true;
  if (queryCapture() == hwnd) setCapture(0);
  sendMsg(hwnd, WM_DESTROY, 0, 0);
  // Each child removes itself from this list as it is destroyed, so a copy is walked. A child that
  // a handler has already destroyed just fails its lookup.
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) destroyWindow(c);
  stopWindowTimers(hwnd);
  unlinkFromParent(w);
  destroyWidget(w);
  {
    Slot* s = slotOf(hwnd);
    // Once the slot is cleared under this lock no other thread can start copying the queue from
    // this record, so the deletes below must come after it.
    std::lock_guard<std::mutex> g(queueRefLock);
    s->window.store(nullptr, std::memory_order_release);
    s->queue.store(nullptr, std::memory_order_release);
  }
  delete w->ext;
  if (w->surface) cairo_surface_destroy(w->surface);
  if (w->invalid) cairo_region_destroy(w->invalid);
  delete w;
  return true;
}

bool isWindow(HWND hwnd) { return find(hwnd) != nullptr; }

// Only this window changes, not its class. The old procedure is returned so that the new one can
// pass messages on to it; null means failure.
WndProc subclassWindow(HWND hwnd, WndProc proc) {
  Window* w = findOrFail(hwnd);
  if (!w || !proc) return nullptr;
  WndProc old = w->proc;
  w->proc = proc;
  return old;
}

// The index is a byte offset in steps of 4, though each entry holds a whole MPARAM. A class with
// 10 word bytes gets (10 + 3) / 4 = 3 entries, at offsets 0, 4 and 8. A bad index returns 0, which
// looks the same as a stored zero.
MPARAM queryWindowPtr(HWND hwnd, int32_t index) {
  Window* w = findOrFail(hwnd);
  if (!w || index < 0 || index % 4 || static_cast<size_t>(index / 4) >= w->words.size()) return 0;
  return w->words[index / 4];
}

bool setWindowPtr(HWND hwnd, int32_t index, MPARAM value) {
  Window* w = findOrFail(hwnd);
  if (!w || index < 0 || index % 4 || static_cast<size_t>(index / 4) >= w->words.size())
    return false;
  w->words[index / 4] = value;
  return true;
}

HWND queryWindow(HWND hwnd, int cmd) {
  Window* w = findOrFail(hwnd);
  if (!w) return 0;
  if (cmd == QW_OWNER) return w->owner;
  if (cmd == QW_PARENT) return w->parent;
  if (cmd == QW_TOP) return w->children.empty() ? 0 : w->children.front();
  if (cmd == QW_BOTTOM) return w->children.empty() ? 0 : w->children.back();
  Window* p = find(w->parent);
  if (!p) return 0;
  // The list runs from top to bottom, so for B in A, B, C the next window is C and the previous
  // one is A. The window at either end has 0 beyond it.
  const auto& c = p->children;
  auto pos = std::find(c.begin(), c.end(), hwnd);
  switch (cmd) {
    case QW_NEXT: return pos + 1 < c.end() ? *(pos + 1) : 0;
    case QW_PREV: return pos > c.begin() ? *(pos - 1) : 0;
    default: return 0;
  }
}

// Only direct children are searched, from the top down, so when two share an id the upper one is
// returned.
HWND windowFromId(HWND parent, uint16_t id) {
  Window* p = find(parent);
  if (!p) return 0;
  for (HWND c : p->children)
    if (Window* w = find(c); w && w->id == id) return c;
  return 0;
}

uint16_t queryWindowId(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->id : 0;
}

bool setOwner(HWND hwnd, HWND owner) {
  Window* w = findOrFail(hwnd);
  if (!w) return false;
  w->owner = owner;
  return true;
}

bool setParent(HWND hwnd, HWND parent) {
  Window* w = find(hwnd);
  Window* p = find(parent);
  // isChild counts a window as its own child, so this also refuses making a window its own parent,
  // as well as moving it under one of its descendants. Either would close the parent chain into a
  // loop that the upward walks here could not leave.
  if (!w || (!p && parent != HWND_OBJECT && parent != HWND_DESKTOP) || isChild(parent, hwnd))
    return false;
  // A child that stays a child keeps its widget, and so its children keep theirs (a
  // control's GTK widgets among them); only a move to or from the desktop makes it anew.
  const bool keepWidget = w->widget && !w->toplevel && p && p->widget;
  if (!keepWidget) destroyWidget(w);
  unlinkFromParent(w);
  w->parent = parent;
  // The window arrives on top of its new siblings.
  if (p) p->children.insert(p->children.begin(), hwnd);
  if (parent == HWND_DESKTOP) desktopChildren.insert(desktopChildren.begin(), hwnd);
  if (keepWidget) moveWidget(w, p);
  else createWidget(w);
  applyVisibility(w);
  return true;
}

// The walk begins at the window itself, so isChild(w, w) is true for an existing window.
bool isChild(HWND hwnd, HWND ancestor) {
  for (Window* w = find(hwnd); w; w = find(w->parent))
    if (w->hwnd == ancestor) return true;
  return false;
}

namespace {
// A snapshot of handles and the position of the next one to hand out. It lives from
// beginEnumWindows until endEnumWindows.
struct Enumeration {
  std::vector<HWND> list;
  size_t next = 0;
};
std::unordered_map<HWND, Enumeration> enumerations;
// Enumeration handles are numbered apart from window handles and start at 1, so that 0 can report
// failure.
HWND nextEnumHandle = 1;
}  // namespace

HWND beginEnumWindows(HWND parent) {
  Window* p = find(parent);
  if (!p && parent != HWND_DESKTOP) return 0;
  HWND h = nextEnumHandle++;
  // The list is copied, so windows may be created, destroyed or restacked while the caller
  // enumerates. Windows created later do not appear.
  enumerations[h].list = p ? p->children : desktopChildren;
  return h;
}

HWND getNextWindow(HWND henum) {
  auto it = enumerations.find(henum);
  if (it == enumerations.end()) return 0;
  auto& e = it->second;
  // Windows destroyed since the snapshot are skipped, so 0 means the end of the list or an unknown
  // enumeration.
  while (e.next < e.list.size()) {
    HWND h = e.list[e.next++];
    if (find(h)) return h;
  }
  return 0;
}

void endEnumWindows(HWND henum) { enumerations.erase(henum); }

// The flags are handled in a fixed order: frame state, geometry, stacking, the size and move
// messages, visibility and finally activation. Arguments whose flag is missing are ignored.
bool setWindowPos(HWND hwnd, HWND insertBehind, int32_t x, int32_t y, int32_t cx, int32_t cy,
                  uint32_t fl) {
  Window* w = findOrFail(hwnd);
  if (!w) return false;
  if (isFrame(w) && w->toplevel && (fl & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE))) {
    GtkWindow* top = GTK_WINDOW(w->toplevel);
    // The frame hears of the change before it happens, as the state event may never come
    // where no window manager runs.
    frameStateChanging(hwnd, (fl & SWP_MINIMIZE) ? SWP_MINIMIZE
                             : (fl & SWP_MAXIMIZE) ? SWP_MAXIMIZE : SWP_RESTORE);
    // The frame's handling of the notice may have destroyed the window.
    if (!find(hwnd)) return false;
    if (fl & SWP_MINIMIZE) gtk_window_iconify(top);
    if (fl & SWP_MAXIMIZE) {
      // The window is brought out of its icon first, so that maximizing also works on a minimized
      // frame.
      gtk_window_deiconify(top);
      gtk_window_maximize(top);
    }
    if (fl & SWP_RESTORE) {
      gtk_window_deiconify(top);
      gtk_window_unmaximize(top);
    }
  }
  // The old size and both comparisons must be taken before the fields are overwritten; WM_SIZE
  // reports the old size beside the new one.
  int32_t oldCx = w->cx, oldCy = w->cy;
  bool moved = (fl & SWP_MOVE) && (x != w->x || y != w->y);
  bool sized = (fl & SWP_SIZE) && (cx != w->cx || cy != w->cy);
  if (fl & SWP_MOVE) {
    w->x = x;
    w->y = y;
  }
  if (fl & SWP_SIZE) {
    // Negative sizes are stored as 0.
    w->cx = std::max(0, cx);
    w->cy = std::max(0, cy);
  }
  if (moved || sized) placeWidget(w);
  if ((fl & SWP_ZORDER) && w->parent != HWND_DESKTOP) {
    Window* p = find(w->parent);
    if (p) {
      auto& c = p->children;
      // The window is taken out before the place is searched, so moving A behind C in A, B, C goes
      // through B, C and ends as B, C, A. Naming the window itself as insertBehind finds nothing
      // and puts it on top.
      c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
      if (insertBehind == HWND_BOTTOM) {
        c.push_back(hwnd);
      } else {
        auto pos = std::find(c.begin(), c.end(), insertBehind);
        c.insert(insertBehind == HWND_TOP || pos == c.end() ? c.begin() : pos + 1, hwnd);
      }
      restackChildren(p);
    }
  } else if ((fl & SWP_ZORDER) && w->toplevel && insertBehind == HWND_TOP) {
    // For a window on the desktop only a request for the top is acted on.
    gtk_window_present(GTK_WINDOW(w->toplevel));
  }
  if (sized) {
    if (w->classStyle & CS_SIZEREDRAW) invalidateRect(hwnd, nullptr, false);
    sendMsg(hwnd, WM_SIZE, mpFrom2Short(oldCx, oldCy), mpFrom2Short(w->cx, w->cy));
  }
  if (moved && (w->classStyle & CS_MOVENOTIFY)) sendMsg(hwnd, WM_MOVE, 0, 0);
  // With both flags given the window ends up hidden, as hiding comes second.
  if (fl & SWP_SHOW) showWindow(hwnd, true);
  if (fl & SWP_HIDE) showWindow(hwnd, false);
  if ((fl & SWP_ACTIVATE) && find(hwnd) && w->toplevel) setActiveWindow(hwnd);
  return true;
}

bool queryWindowPos(HWND hwnd, SWP* swp) {
  Window* w = findOrFail(hwnd);
  if (!w || !swp) return false;
  *swp = SWP{};
  swp->x = w->x;
  swp->y = w->y;
  swp->cx = w->cx;
  swp->cy = w->cy;
  swp->hwnd = hwnd;
  // This is the sibling directly above, or 0 when there is none.
  swp->hwndInsertBehind = queryWindow(hwnd, QW_PREV);
  if (w->style & WS_VISIBLE) swp->fl |= SWP_SHOW;
  else swp->fl |= SWP_HIDE;
  if (w->style & WS_MINIMIZED) swp->fl |= SWP_MINIMIZE;
  if (w->style & WS_MAXIMIZED) swp->fl |= SWP_MAXIMIZE;
  return true;
}

// The rectangle is in the window's own coordinates, so it starts at 0, 0 wherever the window
// stands.
bool queryWindowRect(HWND hwnd, RECTL* rect) {
  Window* w = findOrFail(hwnd);
  if (!w || !rect) return false;
  *rect = RECTL{0, 0, w->cx, w->cy};
  return true;
}

// The origin of a window in desktop coordinates.
static bool desktopOrigin(HWND hwnd, POINTL* pt) {
  POINTL p{0, 0};
  // Each position is relative to the parent, so they are added up the chain: a child at 10, 20 in
  // a frame at 100, 50 has its origin at 110, 70. If the chain ends without reaching the desktop
  // or object root, the result is false and the output is left alone.
  for (Window* w = find(hwnd); w; w = find(w->parent)) {
    p.x += w->x;
    p.y += w->y;
    if (w->parent == HWND_DESKTOP || w->parent == HWND_OBJECT) {
      *pt = p;
      return true;
    }
  }
  return false;
}

// Both origins are found before any point is changed, so a failure leaves the array as it was.
// With origins 110, 70 and 100, 50, the point 5, 5 becomes 15, 25.
bool mapWindowPoints(HWND from, HWND to, POINTL* points, int count) {
  POINTL a{0, 0}, b{0, 0};
  if (from != HWND_DESKTOP && !desktopOrigin(from, &a)) return false;
  if (to != HWND_DESKTOP && !desktopOrigin(to, &b)) return false;
  for (int i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return true;
}

// The point is in the parent's coordinates. Children are tried from the top down, and a hidden one
// is passed over with everything in it.
HWND windowFromPoint(HWND parent, const POINTL& pt, bool children) {
  Window* p = find(parent);
  if (!p) return 0;
  for (HWND c : p->children) {
    Window* w = find(c);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    // The right and bottom edges are outside: a child at x 10 with width 30 covers 10 to 39.
    if (pt.x >= w->x && pt.x < w->x + w->cx && pt.y >= w->y && pt.y < w->y + w->cy) {
      if (!children) return c;
      // The point is made relative to the child for the next level. With the child at 10, 20, the
      // point 15, 25 becomes 5, 5. If nothing deeper is hit, the child itself is the answer.
      HWND deeper = windowFromPoint(c, POINTL{pt.x - w->x, pt.y - w->y}, true);
      return deeper ? deeper : c;
    }
  }
  return 0;
}

// Asking for the state the window already has succeeds without a message or a repaint.
bool showWindow(HWND hwnd, bool show) {
  Window* w = findOrFail(hwnd);
  if (!w) return false;
  bool was = (w->style & WS_VISIBLE) != 0;
  if (was == show) return true;
  w->style = show ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
  applyVisibility(w);
  if (show && !w->inner) invalidateRect(hwnd, nullptr, false);
  sendMsg(hwnd, WM_SHOW, show ? 1 : 0, 0);
  return true;
}

bool isWindowVisible(HWND hwnd) {
  for (Window* w = find(hwnd); w; w = find(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  // The loop also falls through when the handle names no window at all, so existence is checked
  // here.
  return find(hwnd) != nullptr;
}

bool enableWindow(HWND hwnd, bool enable) {
  Window* w = findOrFail(hwnd);
  if (!w) return false;
  bool was = !(w->style & WS_DISABLED);
  if (was == enable) return true;
  w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
  // A window with a toplevel is switched there, which covers all its contents; otherwise its own
  // widget is switched.
  if (w->toplevel) gtk_widget_set_sensitive(w->toplevel, enable);
  else if (w->widget) gtk_widget_set_sensitive(w->widget, enable);
  sendMsg(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  if (!w->inner) invalidateRect(hwnd, nullptr, false);
  return true;
}

bool isWindowEnabled(HWND hwnd) {
  Window* w = find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

uint32_t queryWindowStyle(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->style : 0;
}

bool setWindowStyle(HWND hwnd, uint32_t style, uint32_t mask) {
  Window* w = findOrFail(hwnd);
  if (!w) return false;
  uint32_t visible = w->style & WS_VISIBLE;
  uint32_t disabled = w->style & WS_DISABLED;
  w->style = (w->style & ~mask) | (style & mask);
  // Visibility and enabling go through their own calls so that GTK follows.
  bool show = (w->style & WS_VISIBLE) != 0, enable = !(w->style & WS_DISABLED);
  // The old two bits are put back because showWindow and enableWindow compare against them.
  // Clearing WS_VISIBLE on a shown window works out show as false, restores the bit, and lets
  // showWindow clear it and send WM_SHOW.
  w->style = (w->style & ~(WS_VISIBLE | WS_DISABLED)) | visible | disabled;
  if (show != (visible != 0)) showWindow(hwnd, show);
  if (enable != (disabled == 0)) enableWindow(hwnd, enable);
  if (!w->inner) invalidateRect(hwnd, nullptr, false);
  return true;
}

bool setWindowText(HWND hwnd, const char* text) {
  // Another thread's window is looked at on that thread only, which may be destroying it.
  if (!isOwnerThread(hwnd)) {
    // The owning thread applies it; this one waits, as a send from another thread does.
    std::string copy = text ? text : "";
    // On the owning thread the inner call takes the direct path below. The text is captured by
    // reference, which holds because this thread waits for the call to end.
    if (callOnOwner(hwnd, [&] { return static_cast<MRESULT>(setWindowText(hwnd, copy.c_str())); }))
      return true;
    // Called only for its side effect: it sets the last error on the calling thread if the handle
    // is no longer valid.
    findOrFail(hwnd);
    return false;
  }
  Window* w = findOrFail(hwnd);
  if (!w) return false;
  w->text = text ? text : "";
  if (w->toplevel && isFrame(w)) gtk_window_set_title(GTK_WINDOW(w->toplevel), w->text.c_str());
  sendMsg(hwnd, WM_SETWINDOWPARAMS, 0, 0);
  // The handler of WM_SETWINDOWPARAMS may have destroyed the window, so it is looked up before its
  // record is read.
  if (find(hwnd) && !w->inner) invalidateRect(hwnd, nullptr, false);
  return true;
}

std::string queryWindowText(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->text : std::string();
}

bool setPresParam(HWND hwnd, uint32_t id, int32_t value) {
  Window* w = findOrFail(hwnd);
  // The font is a string kept in presFont, so its id is refused here and goes through
  // setPresParamFont.
  if (!w || id == PP_FONTNAMESIZE) return false;
  w->presParams[id] = value;
  announcePresParam(hwnd, id, false);
  if (Window* again = find(hwnd); again && !again->inner) invalidateRect(hwnd, nullptr, true);
  return true;
}

bool setPresParamFont(HWND hwnd, const char* font) {
  Window* w = findOrFail(hwnd);
  // An empty presFont means that no font is set, so an empty name cannot be stored;
  // removePresParam clears one.
  if (!w || !font || !*font) return false;
  w->presFont = font;
  announcePresParam(hwnd, PP_FONTNAMESIZE, true);
  if (Window* again = find(hwnd); again && !again->inner) invalidateRect(hwnd, nullptr, true);
  return true;
}

// The nearest window with a value wins. If a frame sets a colour and its child does not, asking
// the child gives the frame's value, or false with QPF_NOINHERIT. The output is written only on
// success.
bool queryPresParam(HWND hwnd, uint32_t id, int32_t* value, uint32_t flags) {
  for (Window* w = find(hwnd); w; w = find(w->parent)) {
    auto it = w->presParams.find(id);
    if (it != w->presParams.end()) {
      if (value) *value = it->second;
      return true;
    }
    if (flags & QPF_NOINHERIT) break;
  }
  return false;
}

std::string queryPresParamFont(HWND hwnd, uint32_t flags) {
  for (Window* w = find(hwnd); w; w = find(w->parent)) {
    if (!w->presFont.empty()) return w->presFont;
    if (flags & QPF_NOINHERIT) break;
  }
  return std::string();
}

bool removePresParam(HWND hwnd, uint32_t id) {
  Window* w = findOrFail(hwnd);
  if (!w) return false;
  // Whether a value was there is noted before the font is cleared, as it decides both the
  // announcement and the result.
  bool had = id == PP_FONTNAMESIZE ? !w->presFont.empty() : w->presParams.erase(id) > 0;
  if (id == PP_FONTNAMESIZE) w->presFont.clear();
  // This comes after the removal, so a handler that queries the parameter already gets the
  // inherited value.
  if (had) announcePresParam(hwnd, id, id == PP_FONTNAMESIZE);
  return had;
}

}  // namespace pm
