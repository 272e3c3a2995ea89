// What the browser asks of the page shown: the link at a point, a link's address and
// request record, text search, and the scroll position.
#include <cstring>

#include "engine/view.h"

namespace engine {

const char* const kLinkAtScript =
    "var d = document, e = null;"
    "for (var depth = 0; depth < 8; depth++) {"
    "  e = d.elementFromPoint(x, y);"
    "  if (!e || !/^I?FRAME$/.test(e.tagName)) break;"
    "  var inner = null; try { inner = e.contentDocument; } catch (err) {}"
    "  if (!inner) break;"
    "  var r = e.getBoundingClientRect(); x -= r.left + e.clientLeft; y -= r.top + e.clientTop; d = inner;"
    "}"
    "var a = e && e.closest('a[href],area[href]');"
    "return a ? a.href : '';";

namespace {


constexpr int kFindTimeoutMs = 5000;
// Matches WebKit highlights at a search from the top, a bound on its cost; steps from a
// match mark none.
constexpr guint kMarkedMatches = 100;

// A search from the top starts with nothing selected and the page's own frame focused,
// where WebKit's search begins; the focused frame's selection goes by an editing command.
constexpr const char* kFromTop = "getSelection().removeAllRanges(); window.focus(); return 0;";

// A JSON string literal as text.
std::string jsonString(const std::string& json) {
  JSCContext* ctx = jsc_context_new();
  JSCValue* value = jsc_value_new_from_json(ctx, json.c_str());
  char* text = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  std::string out = text ? text : "";
  g_free(text);
  if (value) g_object_unref(value);
  g_object_unref(ctx);
  return out;
}

int32_t addLink(View* v, const std::string& url, WXLinkRef* link) {
  auto it = std::find(v->links.begin(), v->links.end(), url);
  if (it == v->links.end()) it = v->links.insert(v->links.end(), url);
  *link = WXLinkRef{static_cast<int32_t>(it - v->links.begin()), v->pageSerial};
  return 0;
}

// The address behind a reference, or nullptr when it names nothing of the page shown.
const std::string* linkUrl(View* v, const WXLinkRef* link) {
  if (link == WXLINK_PENDING) return v->pending.id ? &v->pending.url : nullptr;
  if (!link || link->link < 0 || link->serial != v->pageSerial ||
      static_cast<size_t>(link->link) >= v->links.size())
    return nullptr;
  return &v->links[link->link];
}

void foundCb(WebKitFindController*, guint, gpointer data) {
  if (View* v = viewOfData(data)) v->findAnswered++, v->findHit = true;
}

void notFoundCb(WebKitFindController*, gpointer data) {
  if (View* v = viewOfData(data)) v->findAnswered++, v->findHit = false;
}

// Waits for the answer to the search just asked for; false when none came in time or the
// view has gone meanwhile.
bool awaitFind(HWND hwnd) {
  bool late = false;
  guint timer = g_timeout_add(kFindTimeoutMs, [](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &late);
  View* v = viewOf(hwnd);
  while (v && v->findAnswered != v->findAsked && !late) {
    g_main_context_iteration(nullptr, TRUE);
    v = viewOf(hwnd);
  }
  if (!late) g_source_remove(timer);
  return v && v->findAnswered == v->findAsked;
}

// One step of WebKit's search, which goes on from the page's selection: the match it
// selected last, or where the user selected since; fromEnd starts at the top (the bottom
// when backward). 1 when it found a match, 0 at the end, -1 without an answer.
int findStep(HWND view, const std::string& text, bool backward, bool fromEnd) {
  View* v = viewOf(view);
  WebKitFindController* find = webkit_web_view_get_find_controller(v->web);
  const guint options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | (backward ? WEBKIT_FIND_OPTIONS_BACKWARDS : 0);
  if (fromEnd) {
    webkit_web_view_execute_editing_command(v->web, "Unselect");
    if (!runScript(v, kFromTop, nullptr) || !(v = viewOf(view))) return -1;
    // WebKit reaches the frames after the page's own text, so from the bottom it has to
    // wrap into them; a search from the end that fails has searched everything.
    v->findWraps = backward;
    v->findAsked++;
    webkit_find_controller_search(find, text.c_str(), options | (backward ? WEBKIT_FIND_OPTIONS_WRAP_AROUND : 0),
                                  kMarkedMatches);
  } else if (v->findText == text && !v->findWraps) {
    v->findAsked++;
    if (backward) webkit_find_controller_search_previous(find);
    else webkit_find_controller_search_next(find);
  } else {
    v->findWraps = false;
    v->findAsked++;
    webkit_find_controller_search(find, text.c_str(), options, kMarkedMatches);
  }
  v->findText = text;
  if (!awaitFind(view)) return -1;
  return viewOf(view)->findHit ? 1 : 0;
}

}  // namespace

void connectFindSignals(View* v) {
  WebKitFindController* find = webkit_web_view_get_find_controller(v->web);
  gpointer data = dataOf(v->hwnd);
  g_signal_connect(find, "found-text", G_CALLBACK(foundCb), data);
  g_signal_connect(find, "failed-to-find-text", G_CALLBACK(notFoundCb), data);
}

}  // namespace engine

using namespace engine;

extern "C" int32_t wxViewQueryLinkAt(HWND view, int32_t x, int32_t y, WXLinkRef* link) {
  View* v = viewOf(view);
  if (!link) return -1;
  *link = WXLinkRef{-1, 0};
  if (!v || !v->web) return -1;
  std::string url;
  int height = gtk_widget_get_allocated_height(GTK_WIDGET(v->web));
  int gx = x, gy = height - 1 - y;
  // The click and the pointer that the owner has just heard of are answered at once.
  if (v->clickKnown && x == v->clickX && y == v->clickY) {
    url = v->clickUrl;
  } else if (v->hoverKnown && gx == static_cast<int>(v->motionX) && gy == static_cast<int>(v->motionY)) {
    url = v->hoverUrl;
  } else {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "x", g_variant_new_int32(gx));
    g_variant_builder_add(&args, "{sv}", "y", g_variant_new_int32(gy));
    auto json = runScript(v, kLinkAtScript, g_variant_builder_end(&args));
    if (!json || !(v = viewOf(view))) return -1;
    url = jsonString(*json);
  }
  if (url.empty()) return -1;
  return addLink(v, url, link);
}

extern "C" int32_t wxViewQueryLinkURL(HWND view, const WXLinkRef* link, char* buffer, uint32_t size) {
  View* v = viewOf(view);
  const std::string* url = v ? linkUrl(v, link) : nullptr;
  return url ? copyAddress(*url, buffer, size) : -1;
}

extern "C" int32_t wxViewQueryLinkURLLen(HWND view, const WXLinkRef* link) {
  View* v = viewOf(view);
  const std::string* url = v ? linkUrl(v, link) : nullptr;
  return url ? static_cast<int32_t>(std::min<size_t>(url->size(), 0xFFFF)) : 0;
}

// Only a navigation the page started has a request record: the browser passes it back to
// resolve that navigation. A link is loaded by its address alone, so that the browser
// loads it without reload and a link within the page shown only moves there.
extern "C" int32_t wxViewQueryLinkRequestLen(HWND view, const WXLinkRef* link) {
  View* v = viewOf(view);
  return v && link == WXLINK_PENDING && v->pending.id ? static_cast<int32_t>(sizeof(WXLoadRequest)) : 0;
}

extern "C" int32_t wxViewQueryLinkRequest(HWND view, const WXLinkRef* link, void* buffer, uint32_t size) {
  View* v = viewOf(view);
  if (!v || link != WXLINK_PENDING || !v->pending.id || !buffer || !size) return -1;
  WXLoadRequest req{};
  req.magic = WXREQUEST_MAGIC;
  req.pendingId = v->pending.id;
  req.method = v->pending.method;
  copyAddress(v->pending.url, req.url, sizeof req.url);
  memcpy(buffer, &req, std::min<size_t>(size, sizeof req));
  v->pending.taken = true;
  return 0;
}

extern "C" int32_t wxViewFind(HWND view, int32_t backward, const WXTextPos* start, WXTextPos* found,
                              const char* text) {
  View* v = viewOf(view);
  if (!v || !v->web || !text || !*text || !g_utf8_validate(text, -1, nullptr)) return -1;
  v->status = 0;
  const int result = findStep(view, text, backward != 0, !start);
  if (result < 0 || !(v = viewOf(view))) return -1;
  if (result == 0) {
    if (!start) return -1;
    // WebKit drops the selection at the end; the match shown there is selected again,
    // so that the next step goes on from it instead of starting over.
    findStep(view, text, backward == 0, true);
    if ((v = viewOf(view))) v->status = WXSTATUS_END;
    return -1;
  }
  v->findStep = start ? v->findStep + 1 : 0;
  if (found) *found = WXTextPos{v->findStep, 0};
  return 0;
}

extern "C" int32_t wxViewQueryStatus(HWND view) {
  View* v = viewOf(view);
  return v ? v->status : -1;
}

extern "C" int32_t wxViewQueryDocPos(HWND view, WXLoadRequest* request) {
  View* v = viewOf(view);
  if (!v || !v->web || !request) return -1;
  auto json = runScript(v, "return [Math.round(scrollX), Math.round(scrollY)];", nullptr);
  int x = 0, y = 0;
  if (!json || sscanf(json->c_str(), "[%d,%d]", &x, &y) != 2) return -1;
  request->scrollX = x;
  request->scrollY = y;
  return 0;
}
