// What the browser asks of the page shown: the link at a point, a link's address and
// request record, text search, and the scroll position.
#include <cstring>

#include "engine/view.h"

namespace engine {
namespace {

constexpr const char* kLinkAt =
    "var e = document.elementFromPoint(x, y); var a = e && e.closest('a[href],area[href]');"
    "return a ? a.href : '';";

// Selects match number `want` of the text (counting from 0 in document order) and returns
// [matches, selected or -1]; window.find starts at the top when nothing is selected.
constexpr const char* kFind =
    "var s = getSelection(); s.removeAllRanges(); var n = 0;"
    "while (n < 100000 && window.find(t, false, false, false)) n++;"
    "s.removeAllRanges(); var k = want < 0 ? n - 1 : want;"
    "if (k < 0 || k >= n) return [n, -1];"
    "for (var i = 0; i <= k; i++) window.find(t, false, false, false);"
    "return [n, k];";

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

}  // namespace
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
  if (!v->clickUrl.empty() && x == v->clickX && y == v->clickY) {
    url = v->clickUrl;
  } else if (v->hoverKnown && gx == static_cast<int>(v->motionX) && gy == static_cast<int>(v->motionY)) {
    url = v->hoverUrl;
  } else {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "x", g_variant_new_int32(gx));
    g_variant_builder_add(&args, "{sv}", "y", g_variant_new_int32(gy));
    auto json = runScript(v, kLinkAt, g_variant_builder_end(&args));
    if (!json || !(v = viewOf(view))) return -1;
    url = jsonString(*json);
  }
  if (url.empty()) return -1;
  return addLink(v, url, link);
}

extern "C" int32_t wxViewQueryLinkURL(HWND view, const WXLinkRef* link, char* buffer, uint32_t size) {
  View* v = viewOf(view);
  const std::string* url = v ? linkUrl(v, link) : nullptr;
  if (!url || !buffer || !size) return -1;
  g_strlcpy(buffer, url->c_str(), size);
  return 0;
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
  g_strlcpy(req.url, v->pending.url.c_str(), sizeof req.url);
  memcpy(buffer, &req, std::min<size_t>(size, sizeof req));
  return 0;
}

extern "C" int32_t wxViewFind(HWND view, int32_t backward, const WXTextPos* start, WXTextPos* found,
                              const char* text) {
  View* v = viewOf(view);
  if (!v || !v->web || !text || !*text) return -1;
  v->status = 0;
  int32_t want = start ? start->match + (backward ? -1 : 1) : (backward ? -1 : 0);
  if (start && want < 0) {
    v->status = WXSTATUS_END;
    return -1;
  }
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "t", g_variant_new_string(text));
  g_variant_builder_add(&args, "{sv}", "want", g_variant_new_int32(want));
  auto json = runScript(v, kFind, g_variant_builder_end(&args));
  int matches = 0, selected = -1;
  if (!json || sscanf(json->c_str(), "[%d,%d]", &matches, &selected) != 2 || !(v = viewOf(view))) return -1;
  if (selected < 0) {
    if (matches > 0) v->status = WXSTATUS_END;
    return -1;
  }
  if (found) *found = WXTextPos{selected, 0};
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
