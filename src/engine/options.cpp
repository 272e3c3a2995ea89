// The options records and what they turn into in WebKit: cache model, fonts, colours and
// underline, images, proxies; visited links, pointer slots, viewers and the news files.
#include <cstring>

#include "engine/view.h"
#include "platform/gpi.h"

namespace engine {
namespace {

// Keeps each view's settings in its View and turns them into WebKit settings, a user style sheet,
// a user script and proxy rules. The setters copy the caller's data into the View first and reach
// for WebKit only if the web view exists. Otherwise the stored values wait until webOf makes the
// web view and calls applyOptions, so a setter works the same before and after that moment. The
// pointer shape takes its own path: applyCursor runs when a slot is set and again from the input
// callbacks. The news file names belong to the process, not to a view.
struct FaceFamily {
  const char* face;
  const char* (*family)(WebKitSettings*);
};
// The second column is a getter, so a face maps to whatever family WebKit's settings hold for that
// generic kind, not to a fixed font name.
const FaceFamily kFaces[] = {
    {"Helvetica", webkit_settings_get_sans_serif_font_family},
    {"Times Roman", webkit_settings_get_serif_font_family},
    {"Courier", webkit_settings_get_monospace_font_family},
};
// Pixel sizes of the four font sizes, for proportional and fixed faces.
const uint32_t kFontSizes[] = {12, 16, 20, 24};
const uint32_t kMonoSizes[] = {10, 13, 16, 20};

// Numbers outside 0 to 15 are clamped before the table is indexed, so 20 counts as 15. The padding
// to six digits matters: an RGB value of 0xff must become "#0000ff".
std::string cssColor(int32_t number) {
  char text[16];
  snprintf(text, sizeof text, "#%06x", pm::colorRgb(WX_COLOR_INDEX[std::clamp(number, 0, 15)]));
  return text;
}

std::string proxyUri(const char* address, const char* scheme) {
  std::string a = address;
  return a.find("://") == std::string::npos ? std::string(scheme) + "://" + a : a;
}

// A proxy counts only when its flag is set and its address is not empty. With neither, the mode is
// set to no proxy outright, since WebKit's default mode would follow the system's settings.
void applyProxy(View* v) {
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(v->context);
  uint32_t flags = v->network.proxyFlags;
  bool gateway = (flags & WXPROXY_GATEWAY) && v->network.gateway[0];
  bool socks = (flags & WXPROXY_SOCKS) && v->network.socks[0];
  if (!gateway && !socks) {
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
    return;
  }
  // The SOCKS address is the default for schemes without an entry of their own. The gateway's
  // entries below win for http, https and ftp, so with both set SOCKS carries only the rest.
  std::string fallback = socks ? proxyUri(v->network.socks, "socks") : "";
  WebKitNetworkProxySettings* ps =
      webkit_network_proxy_settings_new(socks ? fallback.c_str() : nullptr, nullptr);
  if (gateway) {
    std::string uri = proxyUri(v->network.gateway, "http");
    for (const char* scheme : {"http", "https", "ftp"})
      webkit_network_proxy_settings_add_proxy_for_scheme(ps, scheme, uri.c_str());
  }
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, ps);
  webkit_network_proxy_settings_free(ps);
}

void applyDisplay(View* v) {
  WebKitSettings* st = webkit_web_view_get_settings(v->web);
  // The comparison is exact, and a face missing from the table leaves the default family as it
  // was.
  for (auto& f : kFaces)
    if (!strcmp(v->display.face, f.face)) webkit_settings_set_default_font_family(st, f.family(st));
  // The size is an index into both pixel tables, so it is clamped first: 7 becomes 3, giving 24
  // and 20 pixels.
  int size = std::clamp(v->display.size, 0, 3);
  webkit_settings_set_default_font_size(st, kFontSizes[size]);
  webkit_settings_set_default_monospace_font_size(st, kMonoSizes[size]);
  webkit_settings_set_auto_load_images(st, v->display.loadImages != 0);
}

// Marks the links to visited addresses in every page, in the engine's own script world.
std::string visitedScript(const std::set<std::string>& urls) {
  std::string list = "[";
  for (auto& u : urls) {
    // Escaping keeps a quote or backslash inside the string literal. The comma left after the last
    // address is valid in a JavaScript array.
    char* q = g_strescape(u.c_str(), nullptr);
    list += "\"" + std::string(q) + "\",";
    g_free(q);
  }
  list += "]";
  // Links are compared without their fragment, as normalizeUrl stores them. The observer watches
  // only for added or removed nodes, so the attribute that mark sets does not set it off again.
  return "(function(){var set=new Set(" + list + ");"
         "function strip(u){var i=u.indexOf('#');return i<0?u:u.slice(0,i);}"
         "function mark(root){root.querySelectorAll('a[href],area[href]').forEach(function(a){"
         "if(set.has(strip(a.href)))a.setAttribute('data-korvid-visited','');});}"
         "window.korvidVisited=function(u){set.add(strip(u));mark(document);};"
         "mark(document);"
         "new MutationObserver(function(){mark(document);}).observe(document,{childList:true,subtree:true});"
         "})();";
}

// The old script is removed first because its list is baked into its text. This clears every
// script of the content manager, so another one added elsewhere would be lost here too. Pages
// already open are not changed by this.
void applyVisited(View* v) {
  webkit_user_content_manager_remove_all_scripts(v->content);
  if (v->visited.empty()) return;
  // The world name must match the one callFunction uses, or window.korvidVisited could not be
  // found from there.
  WebKitUserScript* script = webkit_user_script_new_for_world(
      visitedScript(v->visited).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, "korvid", nullptr, nullptr);
  webkit_user_content_manager_add_script(v->content, script);
  webkit_user_script_unref(script);
}

// The size must match exactly, because the callers go on to copy the whole record.
template <typename T>
bool sized(const void* p, uint32_t size) {
  return p && size == sizeof(T);
}

void applyStyles(View* v) {
  // Defaults of the reader at user level: a page's own colours still win.
  std::string css = "html { color: " + cssColor(v->display.textColor) +
                    "; background-color: " + cssColor(v->display.backColor) + "; }\n"
                    "a:link { color: " + cssColor(v->display.linkColor) + "; }\n"
                    "a:visited, a[data-korvid-visited] { color: " + cssColor(v->display.visitedColor) + "; }\n"
                    "a:link, a:visited { text-decoration: " + (v->display.underline ? "underline" : "none") + "; }\n";
  // Without this, each change of colours would add one more sheet on top of the old ones.
  webkit_user_content_manager_remove_all_style_sheets(v->content);
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(v->content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

}  // namespace

// The model belongs to the web context, which must exist by now. Only the enabled field counts
// here; the folder is read by webOf when it builds the data manager.
void applyCache(View* v) {
  webkit_web_context_set_cache_model(v->context, v->cache.enabled ? WEBKIT_CACHE_MODEL_WEB_BROWSER
                                                                  : WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

// Needs the context, the content manager and the web view in place, so webOf calls it as its last
// step.
void applyOptions(View* v) {
  applyCache(v);
  applyDisplay(v);
  applyStyles(v);
  applyVisited(v);
  applyProxy(v);
}

// The slot in force: 1 while loading when it is set, else 2 over a link and 0 elsewhere; an
// empty slot leaves WebKit's own. It is shown only while the pointer is over the page.
void applyCursor(View* v) {
  if (!v->web) return;
  pm::HPOINTER p = v->loading ? v->pointers[1] : nullptr;
  // Also reached while loading if slot 1 is empty, so the link or plain slot still applies then.
  if (!p) p = v->pointers[v->hoverUrl.empty() ? 0 : 2];
  GdkWindow* win = gtk_widget_get_window(GTK_WIDGET(v->web));
  // There is no GDK window until the widget is realized.
  if (!win) return;
  if (!p) {
    // A slot's shape gives way to the plain one until WebKit sets its own on the next move.
    if (v->appliedCursor && gdk_window_get_cursor(win) == v->appliedCursor) gdk_window_set_cursor(win, nullptr);
    v->appliedCursor = nullptr;
    return;
  }
  GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  GdkWindow* under = device ? gdk_device_get_window_at_position(device, nullptr, nullptr) : nullptr;
  if (under != win) return;
  pm::setPointer(p);
  // Remembered so that cursorCb can tell this shape from one WebKit sets later, and so that the
  // branch above removes only a shape that came from a slot.
  v->appliedCursor = gdk_window_get_cursor(win);
}

}  // namespace engine

using namespace engine;

static std::string newsGroups, newsSignature, newsConfig;

extern "C" int32_t wxViewQueryCacheOpts(HWND view, WXCacheOpts* opts, uint32_t size) {
  View* v = viewOf(view);
  if (!v || !sized<WXCacheOpts>(opts, size)) return -1;
  *opts = v->cache;
  return 0;
}

// The folder takes effect when the web view is made (before the first load) or at the next start.
extern "C" int32_t wxViewSetCacheOpts(HWND view, const WXCacheOpts* opts, uint32_t size) {
  View* v = viewOf(view);
  if (!v || !sized<WXCacheOpts>(opts, size)) return -1;
  v->cache = *opts;
  // The caller's array may be full without a terminator, and cacheFolder reads it as a C string.
  v->cache.directory[sizeof v->cache.directory - 1] = 0;
  if (v->web) applyCache(v);
  return 0;
}

extern "C" int32_t wxViewQueryDisplayOpts(HWND view, WXDisplayOpts* opts, uint32_t size) {
  View* v = viewOf(view);
  if (!v || !sized<WXDisplayOpts>(opts, size)) return -1;
  *opts = v->display;
  return 0;
}

extern "C" int32_t wxViewSetDisplayOpts(HWND view, const WXDisplayOpts* opts, uint32_t size) {
  View* v = viewOf(view);
  if (!v || !sized<WXDisplayOpts>(opts, size)) return -1;
  v->display = *opts;
  v->display.face[sizeof v->display.face - 1] = 0;
  // Fonts and images go through the settings, colours and underline through the style sheet, so
  // both are renewed.
  if (v->web) {
    applyDisplay(v);
    applyStyles(v);
  }
  return 0;
}

// The record is passed untyped, so the size is the only check that the caller means the same
// layout.
extern "C" int32_t wxViewQueryNetworkOpts(HWND view, void* opts, uint32_t size) {
  View* v = viewOf(view);
  if (!v || !sized<WXNetworkOpts>(opts, size)) return -1;
  memcpy(opts, &v->network, sizeof v->network);
  return 0;
}

extern "C" int32_t wxViewSetNetworkOpts(HWND view, const void* opts, uint32_t size) {
  View* v = viewOf(view);
  if (!v || !sized<WXNetworkOpts>(opts, size)) return -1;
  memcpy(&v->network, opts, sizeof v->network);
  // The loop sees bare pointers, so sizeof cannot give the length; index 1023 must stay inside
  // each of these arrays.
  for (char* field : {v->network.email, v->network.newsServer, v->network.gateway, v->network.socks})
    field[1023] = 0;
  if (v->web) applyProxy(v);
  return 0;
}

extern "C" int32_t wxViewSetProxyFlags(HWND view, uint32_t flags) {
  View* v = viewOf(view);
  if (!v) return -1;
  // Other bits are dropped. The addresses stay stored, so a proxy can be switched off and on
  // without giving them again.
  v->network.proxyFlags = flags & (WXPROXY_GATEWAY | WXPROXY_SOCKS);
  if (v->web) applyProxy(v);
  return 0;
}

extern "C" int32_t wxViewAddViewer(HWND view, const WXViewerRec* viewer, uint32_t size) {
  View* v = viewOf(view);
  if (!v || !sized<WXViewerRec>(viewer, size) || !viewer->mime[0] || !viewer->program[0]) return -1;
  std::string mime(viewer->mime, strnlen(viewer->mime, sizeof viewer->mime));
  std::string program(viewer->program, strnlen(viewer->program, sizeof viewer->program));
  // Types are compared without regard to case, so adding "Text/HTML" replaces "text/html" and a
  // type has one viewer.
  std::erase_if(v->viewers, [&](const Viewer& e) { return !g_ascii_strcasecmp(e.mime.c_str(), mime.c_str()); });
  v->viewers.push_back(Viewer{mime, program});
  return 0;
}

extern "C" int32_t wxViewAddExtension(HWND view, const WXExtensionRec* ext, uint32_t size) {
  View* v = viewOf(view);
  if (!v || !sized<WXExtensionRec>(ext, size) || !ext->extension[0] || !ext->mime[0]) return -1;
  std::string name(ext->extension, strnlen(ext->extension, sizeof ext->extension));
  // The extension is the key here, so several extensions may share one MIME type.
  std::erase_if(v->extensions, [&](const engine::Extension& e) {
    return !g_ascii_strcasecmp(e.extension.c_str(), name.c_str());
  });
  v->extensions.push_back(engine::Extension{name, std::string(ext->mime, strnlen(ext->mime, sizeof ext->mime)),
                                            ext->format});
  return 0;
}

extern "C" int32_t wxViewSetVisited(HWND view, const char* url, int32_t visited) {
  View* v = viewOf(view);
  if (!v || !url || !*url) return -1;
  std::string u = normalizeUrl(url);
  if (visited) v->visited.insert(u);
  else v->visited.erase(u);
  if (!v->web) return 0;   // the web view takes the list when it is made
  applyVisited(v);
  if (visited) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "u", g_variant_new_string(u.c_str()));
    // Tells the page already open, which the new user script does not reach. A page loaded while
    // the list was empty has no such function, hence the test. Nothing is sent on removal, so
    // marks already set stay until the page loads again.
    callFunction(v->web, "window.korvidVisited && korvidVisited(u);", g_variant_builder_end(&args), nullptr, nullptr);
  }
  return 0;
}

extern "C" int32_t wxViewSetPointer(HWND view, int32_t slot, pm::HPOINTER pointer) {
  View* v = viewOf(view);
  if (!v || slot < 0 || slot > 3) return -1;
  v->pointers[slot] = pointer;
  applyCursor(v);
  return 0;
}

extern "C" int32_t wxSetNewsFiles(const char* group, const char* signature, const char* config) {
  // A null name is stored as an empty string, so each call replaces all three.
  newsGroups = group ? group : "";
  newsSignature = signature ? signature : "";
  newsConfig = config ? config : "";
  return 0;
}

extern "C" int32_t wxViewSetMailServer(HWND view, const char* server) {
  View* v = viewOf(view);
  if (!v) return -1;
  // At most 1023 bytes are read, and null clears the name.
  v->mailServer = server ? std::string(server, strnlen(server, 1023)) : "";
  return 0;
}
