// The view window "WXViewWC" and its document area: creation from WXInitData, the web
// view made on first use with the engine's own website data, the document area's GTK
// input turned into window messages, and the helpers the other parts share.
#include "engine/view.h"

#include <cstring>
#include <utility>

#include "platform/ctl_common.h"
#include "platform/queue.h"

namespace engine {
namespace {

constexpr const char* kDocClass = "WXDocWC";
constexpr const char* kScriptWorld = "korvid";
constexpr int kScriptTimeoutMs = 5000;

// GDK coordinates of the web view as the document area's, origin bottom left.
pm::MPARAM docPoint(View* v, double x, double y) {
  int height = v->web ? gtk_widget_get_allocated_height(GTK_WIDGET(v->web)) : 0;
  return pm::mpFrom2Short(static_cast<int>(x), height - 1 - static_cast<int>(y));
}

struct PressProbe {
  HWND hwnd;
  uint32_t press;
};

void pressLinkCb(GObject* source, GAsyncResult* res, gpointer data) {
  auto* probe = static_cast<PressProbe*>(data);
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
  View* v = viewOf(probe->hwnd);
  if (v && v->presses == probe->press && v->pressReported != probe->press) {
    char* link = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    v->pressReported = probe->press;
    reportClick(v, link ? link : "", WXCLICK_NOFOLLOW);
    g_free(link);
  }
  if (value) g_object_unref(value);
  delete probe;
}

// Every press in the page is told with the link under it, looked up before WebKit handles
// the press; a link to follow comes once more as its navigation.
gboolean buttonPressCb(GtkWidget*, GdkEventButton* ev, gpointer data) {
  View* v = viewOfData(data);
  if (!v) return FALSE;
  v->pressX = ev->x, v->pressY = ev->y;
  if (ev->type != GDK_BUTTON_PRESS) return FALSE;
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "x", g_variant_new_int32(static_cast<int>(ev->x)));
  g_variant_builder_add(&args, "{sv}", "y", g_variant_new_int32(static_cast<int>(ev->y)));
  callFunction(v->web, kLinkAtScript, g_variant_builder_end(&args), pressLinkCb, new PressProbe{v->hwnd, ++v->presses});
  return FALSE;
}

gboolean motionCb(GtkWidget*, GdkEventMotion* ev, gpointer data) {
  if (View* v = viewOfData(data)) {
    v->motionX = ev->x;
    v->motionY = ev->y;
    v->hoverKnown = false;
  }
  return FALSE;
}

// WebKit tells what lies under the pointer after each move; that is when the owner hears of it.
void mouseTargetCb(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
  View* v = viewOfData(data);
  if (!v) return;
  const char* uri = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit)
                                                                 : nullptr;
  v->hoverUrl = uri ? uri : "";
  v->hoverKnown = v->motionX >= 0;
  applyCursor(v);
  if (v->motionX >= 0) notifyOwner(v, WXM_POINTERMOVED, docPoint(v, v->motionX, v->motionY));
}

gboolean scrollCb(GtkWidget*, GdkEventScroll* ev, gpointer data) {
  View* v = viewOfData(data);
  if (!v) return FALSE;
  bool horizontal = ev->direction == GDK_SCROLL_LEFT || ev->direction == GDK_SCROLL_RIGHT;
  int cmd = (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_LEFT) ? 1 : 2;
  pm::sendMsg(v->doc, horizontal ? pm::WM_HSCROLL : pm::WM_VSCROLL, 0, pm::mpFrom2Short(0, cmd));
  return FALSE;
}

// The page's own menu never shows: the document area gets the request instead.
gboolean contextMenuCb(WebKitWebView*, WebKitContextMenu*, GdkEvent* ev, WebKitHitTestResult* hit,
                       gpointer data) {
  View* v = viewOfData(data);
  if (!v) return TRUE;
  // The press that asks for the menu is told first, with the link WebKit found there.
  if (v->pressReported != v->presses) {
    v->pressReported = v->presses;
    const char* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    reportClick(v, link ? link : "", WXCLICK_NOFOLLOW);
    if (!(v = viewOfData(data))) return TRUE;
  }
  double x = v->pressX, y = v->pressY;
  if (ev) gdk_event_get_coords(ev, &x, &y);
  pm::sendMsg(v->doc, pm::WM_CONTEXTMENU, docPoint(v, x, y), pm::mpFrom2Short(0, 1));
  return TRUE;
}

gboolean keyPressCb(GtkWidget*, GdkEventKey* ev, gpointer data) {
  View* v = viewOfData(data);
  if (!v || ev->keyval != GDK_KEY_F1) return FALSE;
  pm::sendMsg(v->doc, pm::WM_HELP, 0, pm::mpFrom2Short(pm::CMDSRC_ACCELERATOR, 0));
  return TRUE;
}

// Paint notices are gathered: one WM_PAINT after the frames GTK drew meanwhile.
gboolean paintIdleCb(gpointer data) {
  if (View* v = viewOfData(data)) {
    g_object_set_data(G_OBJECT(v->web), "korvid-paint", nullptr);
    pm::sendMsg(v->doc, pm::WM_PAINT, 0, 0);
  }
  return G_SOURCE_REMOVE;
}

gboolean drawCb(GtkWidget* widget, cairo_t*, gpointer data) {
  if (!g_object_get_data(G_OBJECT(widget), "korvid-paint")) {
    g_object_set_data(G_OBJECT(widget), "korvid-paint", GINT_TO_POINTER(1));
    g_idle_add(paintIdleCb, data);
  }
  return FALSE;
}

// Only a shape WebKit has set calls for the slot's again; the slot's own change is left alone.
void cursorCb(GObject* win, GParamSpec*, gpointer data) {
  View* v = viewOfData(data);
  if (v && gdk_window_get_cursor(GDK_WINDOW(win)) != v->appliedCursor) applyCursor(v);
}

// WebKit sets its own pointer shape on every move; the slot's shape is put back each time.
void realizeCb(GtkWidget* widget, gpointer data) {
  g_signal_connect(gtk_widget_get_window(widget), "notify::cursor", G_CALLBACK(cursorCb), data);
}

void connectInputSignals(View* v) {
  gpointer data = dataOf(v->hwnd);
  g_signal_connect(v->web, "button-press-event", G_CALLBACK(buttonPressCb), data);
  g_signal_connect(v->web, "motion-notify-event", G_CALLBACK(motionCb), data);
  g_signal_connect(v->web, "mouse-target-changed", G_CALLBACK(mouseTargetCb), data);
  g_signal_connect(v->web, "scroll-event", G_CALLBACK(scrollCb), data);
  g_signal_connect(v->web, "context-menu", G_CALLBACK(contextMenuCb), data);
  g_signal_connect(v->web, "key-press-event", G_CALLBACK(keyPressCb), data);
  g_signal_connect_after(v->web, "draw", G_CALLBACK(drawCb), data);
  if (gtk_widget_get_realized(GTK_WIDGET(v->web))) realizeCb(GTK_WIDGET(v->web), data);
  else g_signal_connect(v->web, "realize", G_CALLBACK(realizeCb), data);
}

void setDefaults(View* v) {
  v->cache = WXCacheOpts{1, 1, 32, 64, {}};
  g_strlcpy(v->cache.directory, (std::string(g_get_user_cache_dir()) + "/korvid/engine").c_str(),
            sizeof v->cache.directory);
  v->display = WXDisplayOpts{};
  g_strlcpy(v->display.face, "Helvetica", sizeof v->display.face);
  v->display.size = 1;
  v->display.underline = 1;
  v->display.textColor = WXCOLOR_BLACK;
  v->display.linkColor = WXCOLOR_BLUE;
  v->display.visitedColor = WXCOLOR_DARKPINK;
  v->display.backColor = WXCOLOR_WHITE;
  v->display.loadImages = 1;
  v->display.preferInternal = 1;
}

pm::MRESULT viewCreate(HWND hwnd, const WXInitData* init, const pm::CREATESTRUCT* cs) {
  pm::detail::Window* w = pm::detail::find(hwnd);
  if (!w) return 1;
  auto* v = new View;
  w->ext = v;
  v->hwnd = hwnd;
  if (init && init->size == sizeof(WXInitData)) {
    v->threads = static_cast<uint16_t>(std::clamp<int>(init->threads, 1, 8));
    v->palette = init->palette;
  }
  v->resourceSlots.assign(v->threads, nullptr);
  setDefaults(v);
  int32_t cx = cs ? cs->cx : 0, cy = cs ? cs->cy : 0;
  v->doc = pm::createWindow(hwnd, kDocClass, "", pm::WS_VISIBLE, 0, 0, cx, cy, hwnd, pm::HWND_TOP, 1);
  if (!v->doc) return 1;
  v->holder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  pm::detail::attachInner(v->doc, v->holder);
  return 0;
}

void viewDestroy(View* v) {
  if (!v->web) return;
  gpointer data = dataOf(v->hwnd);
  dropPending(v);
  dropRefusal(v);
  if (v->heldResponse) {
    webkit_policy_decision_ignore(v->heldResponse);
    g_clear_object(&v->heldResponse);
  }
  if (v->hereDownload) {
    webkit_download_cancel(v->hereDownload);
    g_clear_object(&v->hereDownload);
  }
  for (WebKitDownload* save : std::exchange(v->saves, {})) {
    webkit_download_cancel(save);
    g_object_unref(save);
  }
  g_signal_handlers_disconnect_by_data(v->web, data);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(v->web), data);
  g_signal_handlers_disconnect_by_data(v->context, data);
  g_signal_handlers_disconnect_by_data(v->content, data);
  webkit_web_view_stop_loading(v->web);
}

pm::MRESULT viewProc(HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == pm::WM_CREATE)
    return viewCreate(hwnd, reinterpret_cast<const WXInitData*>(mp1),
                      reinterpret_cast<const pm::CREATESTRUCT*>(mp2));
  View* v = viewOf(hwnd);
  if (!v) return pm::defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case pm::WM_SIZE:
      pm::setWindowPos(v->doc, 0, 0, 0, pm::short1FromMp(mp2), pm::short2FromMp(mp2),
                       pm::SWP_MOVE | pm::SWP_SIZE);
      return 0;
    case pm::WM_SETFOCUS:
      // The view passes the keyboard on to the page.
      if (mp2 && webOf(v)) gtk_widget_grab_focus(GTK_WIDGET(v->web));
      return 0;
    case WXM_ENDLOAD: {
      auto* note = reinterpret_cast<EndNote*>(mp2);
      if (note && note->load == v->loadSerial) endLoad(v, note->result, note->error);
      delete note;
      return 0;
    }
    case WXM_MAILDONE: {
      auto* note = reinterpret_cast<EndNote*>(mp2);
      if (note) mailDone(v, *note);
      delete note;
      return 0;
    }
    case WXM_ASKDOWNLOAD:
      askDownload(v);
      return 0;
    case WXM_SHOWREFUSAL:
      showRefusal(v, static_cast<uint32_t>(mp1));
      return 0;
    case pm::WM_DESTROY:
      viewDestroy(v);
      return 0;
    default:
      return pm::defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// The document area's own answers: WebKit has already scrolled, painted or ignored the
// request by the time the message comes, so a subclass sees it first and nothing is left.
pm::MRESULT docProc(HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_PAINT:
    case pm::WM_VSCROLL:
    case pm::WM_HSCROLL:
    case pm::WM_HELP:
    case pm::WM_CONTEXTMENU:
      return 0;
    default:
      return pm::defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// The classes exist as soon as the library is loaded, as they did with the original library.
const bool classesRegistered = pm::registerClass(WXVIEW_CLASS, viewProc, pm::CS_SIZEREDRAW, 4) &&
                               pm::registerClass(kDocClass, docProc, 0, 4);

struct ScriptWait {
  int refs = 2;   // the caller and the callback; whoever is last frees it
  bool done = false;
  std::optional<std::string> json;
  void release() {
    if (--refs == 0) delete this;
  }
};

void scriptDoneCb(GObject* source, GAsyncResult* res, gpointer data) {
  auto* wait = static_cast<ScriptWait*>(data);
  GError* err = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &err);
  if (value) {
    char* json = jsc_value_to_json(value, 0);
    wait->json = json ? json : "null";
    g_free(json);
    g_object_unref(value);
  } else {
    g_printerr("engine: script failed: %s\n", err ? err->message : "?");
  }
  g_clear_error(&err);
  wait->done = true;
  wait->release();
}

gboolean wakeCb(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

View::~View() {
  if (web) g_object_unref(web);
  if (content) g_object_unref(content);
  if (context) g_object_unref(context);
}

View* viewOf(HWND hwnd) {
  pm::detail::Window* w = pm::detail::find(hwnd);
  if (!w || w->className != WXVIEW_CLASS) return nullptr;
  return dynamic_cast<View*>(w->ext);
}

std::string cacheFolder(const View* v) {
  std::string dir = v->cache.directory;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir.empty() ? std::string(g_get_user_cache_dir()) + "/korvid/engine" : dir;
}

WebKitWebView* webOf(View* v) {
  if (v->web || !v->holder) return v->web;
  std::string base = cacheFolder(v);
  g_mkdir_with_parents(base.c_str(), 0700);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-cache-directory", (base + "/WebKitCache").c_str(), "base-data-directory",
      (base + "/WebKitData").c_str(), nullptr);
  v->context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  v->content = webkit_user_content_manager_new();
  WebKitSettings* settings = webkit_settings_new();
  // Software drawing reaches the first paint sooner and needs far less memory here.
  const char* gpu = g_getenv("KORVID_GPU");
  webkit_settings_set_hardware_acceleration_policy(
      settings, gpu && !strcmp(gpu, "1") ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                         : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  v->web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", v->context,
                                        "user-content-manager", v->content, "settings", settings,
                                        nullptr));
  g_object_unref(settings);
  g_object_ref_sink(v->web);
  gtk_box_pack_start(GTK_BOX(v->holder), GTK_WIDGET(v->web), TRUE, TRUE, 0);
  gtk_widget_show(GTK_WIDGET(v->web));
  connectInputSignals(v);
  connectLoadSignals(v);
  connectCertificateSignals(v);
  connectFindSignals(v);
  applyOptions(v);
  return v->web;
}

void reportClick(View* v, const std::string& link, uint16_t kind) {
  v->clickKnown = true;
  v->clickUrl = link;
  int height = gtk_widget_get_allocated_height(GTK_WIDGET(v->web));
  v->clickX = static_cast<int32_t>(v->pressX);
  v->clickY = height - 1 - static_cast<int32_t>(v->pressY);
  WXClick click{kind, 0, static_cast<int16_t>(v->clickX), static_cast<int16_t>(v->clickY)};
  notifyOwner(v, WXM_CLICKED, reinterpret_cast<pm::MPARAM>(&click));
}

pm::MRESULT notifyOwner(View* v, uint32_t msg, pm::MPARAM mp2) {
  HWND owner = pm::queryWindow(v->hwnd, pm::QW_OWNER);
  if (!owner) owner = pm::queryWindow(v->hwnd, pm::QW_PARENT);
  return owner ? pm::sendMsg(owner, msg, 0, mp2) : 0;
}

std::string cutText(const std::string& text, size_t max) {
  return text.substr(0, pm::detail::utf8Fit(text.data(), text.size(), max));
}

int32_t copyText(const std::string& text, char* buffer, uint32_t size) {
  if (!buffer || !size) return -1;
  const std::string cut = cutText(text, size - 1);
  memcpy(buffer, cut.c_str(), cut.size() + 1);
  return 0;
}

namespace {

// The byte that an escape "%XX" at the position stands for; -1 when none starts there.
int escapedByte(const std::string& text, size_t at) {
  if (at + 2 >= text.size() || text[at] != '%') return -1;
  const int high = g_ascii_xdigit_value(text[at + 1]), low = g_ascii_xdigit_value(text[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

std::string cutAddress(const std::string& url, size_t max) {
  size_t n = pm::detail::utf8Fit(url.data(), url.size(), max);
  if (n == url.size()) return url;
  // An escape that the cut would split goes whole.
  for (size_t at = n >= 2 ? n - 2 : 0; at < n; at++) {
    if (escapedByte(url, at) >= 0) {
      n = at;
      break;
    }
  }
  // So do the escapes of a character that would not end whole: back over the escaped
  // continuation bytes to the byte that leads them.
  size_t lead = n;
  for (int continuations = 0; lead >= 3 && continuations <= 3; continuations++) {
    const int byte = escapedByte(url, lead - 3);
    if (byte < 0) break;
    lead -= 3;
    if ((byte & 0xC0) != 0x80) {
      const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (continuations + 1 < length) n = lead;
      break;
    }
  }
  return url.substr(0, n);
}

int32_t copyAddress(const std::string& url, char* buffer, uint32_t size) {
  if (!buffer || !size) return -1;
  const std::string cut = cutAddress(url, size - 1);
  memcpy(buffer, cut.c_str(), cut.size() + 1);
  return 0;
}

intptr_t keepMessage(View* v, const std::string& text) {
  // The browser reads a message while it handles the notification; a few are kept.
  constexpr size_t kKept = 16;
  if (v->messages.size() >= kKept) v->messages.erase(v->messages.begin());
  v->messages.emplace_back(v->nextMessage, text);
  return v->nextMessage++;
}

void callFunction(WebKitWebView* web, const char* body, GVariant* args, GAsyncReadyCallback done, gpointer data) {
  // WebKit reads the arguments without taking them: a floating reference handed over as it
  // is would never be released, and each call would keep its arguments for good.
  GVariant* held = args ? g_variant_ref_sink(args) : nullptr;
  webkit_web_view_call_async_javascript_function(web, body, -1, held, kScriptWorld, nullptr, nullptr, done, data);
  if (held) g_variant_unref(held);
}

std::optional<std::string> runScript(View* v, const char* body, GVariant* args) {
  HWND hwnd = v->hwnd;
  WebKitWebView* web = webOf(v);
  if (!web) {
    if (args) g_variant_unref(g_variant_ref_sink(args));
    return std::nullopt;
  }
  auto* wait = new ScriptWait;
  callFunction(web, body, args, scriptDoneCb, wait);
  bool late = false;
  guint timer = g_timeout_add(kScriptTimeoutMs, wakeCb, &late);
  while (!wait->done && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(timer);
  std::optional<std::string> result = viewOf(hwnd) ? wait->json : std::nullopt;
  wait->release();
  return result;
}

std::string normalizeUrl(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr);
  if (!uri) return url;
  char* text = g_uri_to_string_partial(uri, G_URI_HIDE_FRAGMENT);
  std::string out = text;
  g_free(text);
  g_uri_unref(uri);
  return out;
}

}  // namespace engine

using namespace engine;

extern "C" uint16_t wxQueryVersion(void) {
  return static_cast<uint16_t>((webkit_get_major_version() << 8) | (webkit_get_minor_version() & 0xFF));
}

extern "C" int32_t wxViewQueryMessage(HWND view, intptr_t reference, char* buffer, uint32_t size) {
  View* v = viewOf(view);
  if (!v) return -1;
  for (auto& [ref, text] : v->messages)
    if (ref == reference) return copyText(text, buffer, size);
  return -1;
}
