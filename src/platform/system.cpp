// Clipboard text, alarms, event semaphores, threads, system values and system information.
#include "platform/system.h"
#include <dlfcn.h>
#include <gmodule.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include "platform/window.h"

namespace pm {

namespace {

// One read of the clipboard. The answer may come after the reader gave up, so the request
// is shared between the reader and the callback.
struct ClipRequest {
  bool answered = false;
  bool hasText = false;
  std::string text;
};
using ClipRequestRef = std::shared_ptr<ClipRequest>;

void clipTextCb(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<ClipRequestRef> ref(static_cast<ClipRequestRef*>(data));
  ClipRequest& request = **ref;
  request.answered = true;
  request.hasText = text != nullptr;
  if (text) request.text = text;
}

gboolean limitReachedCb(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

// Asks for the clipboard's text and runs the main loop until the answer or the limit.
ClipRequestRef readClipboard() {
  auto request = std::make_shared<ClipRequest>();
  gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), clipTextCb,
                             new ClipRequestRef(request));
  bool late = false;
  guint limit = g_timeout_add(clipboardLimitMs, limitReachedCb, &late);
  while (!request->answered && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(limit);
  return request;
}

}  // namespace

bool clipboardSetText(const char* text) {
  if (!text) return false;
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, -1);
  return true;
}

bool clipboardHasText() { return readClipboard()->hasText; }

std::string clipboardQueryText() { return readClipboard()->text; }

bool alarm(int type) {
  if (type < WA_WARNING || type > WA_ERROR) return false;
  if (querySysValue(SV_ALARM)) gdk_display_beep(gdk_display_get_default());
  return true;
}

// Event semaphores.

uint32_t EventSem::post() {
  std::lock_guard<std::mutex> lock(mutex_);
  bool before = count_ > 0;
  ++count_;
  posted_.notify_all();
  return before ? ERROR_ALREADY_POSTED : NO_ERROR;
}

uint32_t EventSem::reset(uint32_t* postCount) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (postCount) *postCount = count_;
  bool wasReset = count_ == 0;
  count_ = 0;
  return wasReset ? ERROR_ALREADY_RESET : NO_ERROR;
}

uint32_t EventSem::wait(int32_t limitMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto isPosted = [this] { return count_ > 0; };
  if (limitMs < 0) {
    posted_.wait(lock, isPosted);
    return NO_ERROR;
  }
  return posted_.wait_for(lock, std::chrono::milliseconds(limitMs), isPosted) ? NO_ERROR
                                                                             : ERROR_TIMEOUT;
}

uint32_t EventSem::postCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

// Threads run detached; what waitThread needs of them is whether they have ended.

namespace {

struct ThreadStart {
  void (*fn)(void*);
  void* arg;
  int tid;
};

std::mutex threadsMutex;
std::condition_variable threadEnded;
std::map<int, bool> threadsDone;   // by id: true once the thread has ended
int lastTid = 0;

void* threadMain(void* data) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(data));
  start->fn(start->arg);
  std::lock_guard<std::mutex> lock(threadsMutex);
  threadsDone[start->tid] = true;
  threadEnded.notify_all();
  return nullptr;
}

}  // namespace

int beginThread(void (*fn)(void*), void* arg, uint32_t stackSize) {
  if (!fn) return -1;
  size_t stack = std::max<size_t>({stackSize, minThreadStack, size_t(PTHREAD_STACK_MIN)});
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return -1;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (pthread_attr_setstacksize(&attr, stack) != 0) {
    pthread_attr_destroy(&attr);
    return -1;
  }
  auto start = std::make_unique<ThreadStart>(ThreadStart{fn, arg, 0});
  {
    std::lock_guard<std::mutex> lock(threadsMutex);
    start->tid = ++lastTid;
    threadsDone[start->tid] = false;
  }
  int tid = start->tid;
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, threadMain, start.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::lock_guard<std::mutex> lock(threadsMutex);
    threadsDone.erase(tid);
    return -1;
  }
  start.release();   // the thread owns it now
  return tid;
}

bool waitThread(int tid) {
  std::unique_lock<std::mutex> lock(threadsMutex);
  auto it = threadsDone.find(tid);
  if (it == threadsDone.end()) return false;
  threadEnded.wait(lock, [tid] { return threadsDone[tid]; });
  threadsDone.erase(tid);
  return true;
}

// System values.

namespace {

int settingInt(const char* name) {
  gint value = 0;
  g_object_get(gtk_settings_get_default(), name, &value, nullptr);
  return value;
}

bool settingFlag(const char* name) {
  gboolean value = FALSE;
  g_object_get(gtk_settings_get_default(), name, &value, nullptr);
  return value;
}

// Natural size of a widget that is made only to be measured.
int32_t measure(GtkWidget* widget, bool width) {
  g_object_ref_sink(widget);
  gtk_widget_show_all(widget);
  gint natural = 0;
  if (width)
    gtk_widget_get_preferred_width(widget, nullptr, &natural);
  else
    gtk_widget_get_preferred_height(widget, nullptr, &natural);
  g_object_unref(widget);
  return natural;
}

int32_t scrollBarBreadth() {
  static const int32_t breadth =
      measure(gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr), true);
  return breadth;
}

int32_t menuBarHeight() {
  static const int32_t height = [] {
    GtkWidget* bar = gtk_menu_bar_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), gtk_menu_item_new_with_label("File"));
    return measure(bar, false);
  }();
  return height;
}

GdkMonitor* mainMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

bool mousePresent() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat && gdk_seat_get_pointer(seat);
}

// The window manager draws the title bar, out of the program's sight until a window is
// mapped; this is the height of a common theme's.
constexpr int32_t titleBarHeight = 24;
// Timer ids are 16-bit with the top half of the range kept for the system.
constexpr int32_t availableTimers = 0x7FFF;

struct SysValueSource {
  int sv;
  int32_t (*value)();
};

// Where a value has no counterpart on the desktop (swapped buttons, the debug system,
// monochrome icons) it is 0; sizes of our own drawing are the ones the resources use.
const SysValueSource sysValues[] = {
    {SV_DBLCLKTIME, [] { return int32_t(settingInt("gtk-double-click-time")); }},
    {SV_CXDBLCLK, [] { return int32_t(settingInt("gtk-double-click-distance")); }},
    {SV_CYDBLCLK, [] { return int32_t(settingInt("gtk-double-click-distance")); }},
    {SV_CXSIZEBORDER, [] { return int32_t(4); }},
    {SV_CYSIZEBORDER, [] { return int32_t(4); }},
    {SV_ALARM, [] { return int32_t(settingFlag("gtk-error-bell")); }},
    {SV_CXSCREEN, [] { return desktopWidth(); }},
    {SV_CYSCREEN, [] { return desktopHeight(); }},
    {SV_CXVSCROLL, scrollBarBreadth},
    {SV_CYHSCROLL, scrollBarBreadth},
    {SV_CXBORDER, [] { return int32_t(1); }},
    {SV_CYBORDER, [] { return int32_t(1); }},
    {SV_CYTITLEBAR, [] { return titleBarHeight; }},
    {SV_CXMINMAXBUTTON, [] { return titleBarHeight; }},
    {SV_CYMINMAXBUTTON, [] { return titleBarHeight; }},
    {SV_CYMENU, menuBarHeight},
    {SV_CXICON, [] { return int32_t(32); }},
    {SV_CYICON, [] { return int32_t(32); }},
    {SV_CXPOINTER, [] { return int32_t(32); }},
    {SV_CYPOINTER, [] { return int32_t(32); }},
    {SV_CMOUSEBUTTONS, [] { return int32_t(3); }},
    {SV_CTIMERS, [] { return availableTimers; }},
    {SV_MOUSEPRESENT, [] { return int32_t(mousePresent()); }},
};

}  // namespace

int32_t querySysValue(int sv) {
  for (const SysValueSource& source : sysValues)
    if (source.sv == sv) return source.value();
  return 0;
}

bool queryDesktopWorkArea(RECTL* rect) {
  GdkMonitor* monitor = rect ? mainMonitor() : nullptr;
  if (!monitor) return false;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int32_t height = desktopHeight();
  *rect = RECTL{area.x, height - (area.y + area.height), area.x + area.width, height - area.y};
  return true;
}

int32_t desktopScale() {
  GdkMonitor* monitor = gdk_display_get_default() ? mainMonitor() : nullptr;
  return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

bool querySystemInfo(SystemInfo* info) {
  if (!info) return false;
  long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  struct utsname names;
  if (pages < 0 || pageSize < 0 || uname(&names) != 0) return false;
  *info = SystemInfo{uint64_t(pages) * uint64_t(pageSize), 3, 0, 0, 0};
  std::sscanf(names.release, "%u.%u.%u", &info->versionMajor, &info->versionMinor,
              &info->revision);
  return true;
}

namespace {

// Whether a library may look up its names among its own libraries before the program's.
// Not where a library is preloaded (an allocator, a checker) or the build checks memory:
// those replace functions for every library, and one looked up first would be missed.
bool ownNamesFirstSafe() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#endif
#endif
  const char* preload = getenv("LD_PRELOAD");
  return (!preload || !*preload) && access("/etc/ld.so.preload", F_OK) != 0;
}

}  // namespace

HMODULE loadModule(const char* path, std::string* failure, bool ownNamesFirst) {
  // A large library tree binds its names far sooner when each is looked up among its own
  // libraries first instead of through every library of the program. The first load decides
  // how the tree is bound, and the handle that stays is GModule's like any other; that first
  // load runs outside GModule's lock, which is why only the main thread loads modules.
  void* first = nullptr;
  if (ownNamesFirst && ownNamesFirstSafe()) first = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
  // Through GModule, whose lock GTK's own module loading also takes first: a library whose
  // constructors load modules of their own cannot deadlock against it.
  GModule* module = g_module_open(path, G_MODULE_BIND_LOCAL);
  if (!module && failure) *failure = g_module_error();
  if (first) dlclose(first);
  return module;
}

void* queryProcAddr(HMODULE module, const char* name) {
  gpointer entry = nullptr;
  if (!module || !g_module_symbol(static_cast<GModule*>(module), name, &entry)) return nullptr;
  return entry;
}

void freeModule(HMODULE module) {
  if (module) g_module_close(static_cast<GModule*>(module));
}

}  // namespace pm
