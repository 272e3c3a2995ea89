// Loading: wxViewLoadURL and its end, the browser's hold on main-frame navigation (clicks
// reported, page-started navigations kept pending), progress records, documents that go
// to a viewer or into a file, and mail and news addresses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/view.h"
#include "platform/files.h"
#include "platform/queue.h"

namespace engine {

std::string named(const std::string& text, const std::string& name) {
  return text + "\n<" + name + ">";
}

namespace {

bool startsWith(const std::string& s, const char* prefix) {
  return g_ascii_strncasecmp(s.c_str(), prefix, strlen(prefix)) == 0;
}

// ---- The end of a load ----

struct Settling {
  HWND hwnd;
  uint32_t load;
};

void settledCb(GObject* source, GAsyncResult* res, gpointer data) {
  auto* st = static_cast<Settling*>(data);
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
  View* v = viewOf(st->hwnd);
  if (v && v->loadSerial == st->load) {
    char* title = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    v->title = title ? title : "";
    g_free(title);
    endLoad(v, 0, "");
  }
  if (value) g_object_unref(value);
  delete st;
}

// The error text of a refusal by the server.
std::string serverRefusal(guint code, const std::string& uri) {
  const char* phrase = soup_status_get_phrase(code);
  return named("The server answered " + std::to_string(code) + " " + (phrase ? phrase : "") + ".", uri);
}

// The page itself gives its title and takes back its scroll position.
void askPage(View* v) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "restore", g_variant_new_int32(v->restoreScroll ? 1 : 0));
  g_variant_builder_add(&args, "{sv}", "x", g_variant_new_int32(v->scrollX));
  g_variant_builder_add(&args, "{sv}", "y", g_variant_new_int32(v->scrollY));
  v->restoreScroll = false;
  callFunction(v->web, "if (restore) window.scrollTo(x, y); return document.title;", g_variant_builder_end(&args),
               settledCb, new Settling{v->hwnd, v->loadSerial});
}

// How long a load's end waits for the title before the page is asked for it.
constexpr guint kTitleWaitMs = 100;

gboolean titleWaitCb(gpointer data) {
  auto* st = static_cast<Settling*>(data);
  View* v = viewOf(st->hwnd);
  if (v && v->loading && v->loadSerial == st->load && v->titleAwaited == st->load) {
    v->titleAwaited = 0;
    askPage(v);
  }
  delete st;
  return G_SOURCE_REMOVE;
}

void titleCb(GObject* web, GParamSpec*, gpointer data) {
  View* v = viewOfData(data);
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(web));
  if (!v || !v->loading || v->titleAwaited != v->loadSerial || !title || !*title) return;
  v->titleAwaited = 0;
  v->title = title;
  endLoadLater(v, 0, "");
}

// The page's title and scroll position are settled before the browser hears of the end.
// A script makes a script world in the page and a script context here, some 13 MB between
// them, so the title comes from WebKit where it can: WebKit sends it with the page's next
// drawing, which may follow the load's end. A page whose title does not come soon (it has
// none, or the machine is busy) and a position to give back ask the page itself.
void settle(View* v) {
  if (v->restoreScroll) {
    askPage(v);
    return;
  }
  const char* known = webkit_web_view_get_title(v->web);
  if (known && *known) {
    v->title = known;
    endLoadLater(v, 0, "");
    return;
  }
  v->titleAwaited = v->loadSerial;
  g_timeout_add(kTitleWaitMs, titleWaitCb, new Settling{v->hwnd, v->loadSerial});
}

// A refusal whose page WebKit shows is a page like any other; one with an empty body
// shows nothing, and the load fails with the refusal.
void refusalBodyCb(GObject* source, GAsyncResult* res, gpointer data) {
  auto* st = static_cast<Settling*>(data);
  gsize length = 0;
  guchar* body = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), res, &length, nullptr);
  // WebKit hands an empty body over as one zero byte.
  const bool empty = !body || length == 0 || (length == 1 && body[0] == 0);
  g_free(body);
  View* v = viewOf(st->hwnd);
  if (v && v->loadSerial == st->load && v->loading) {
    WebKitURIResponse* response = webkit_web_resource_get_response(WEBKIT_WEB_RESOURCE(source));
    if (!empty) settle(v);
    else endLoad(v, -1, serverRefusal(webkit_uri_response_get_status_code(response), webkit_uri_response_get_uri(response)));
  }
  delete st;
}

void finishedCb(View* v) {
  if (!v->loading || v->diverted) return;
  // The refused load has ended, and our page about it comes next; the browser's load ends
  // with that page, failed, and the page tells why.
  if (v->refusal.state == Refusal::Asked) return;
  if (v->refusal.state == Refusal::Showing) {
    v->refusal.state = Refusal::Shown;
    endLoad(v, v->outcome == 1 ? 1 : -1, "");
    return;
  }
  if (v->outcome != 0) {
    endLoad(v, v->outcome, v->outcome == -1 ? v->failure : "");
    return;
  }
  const char* uri = webkit_web_view_get_uri(v->web);
  WebKitWebResource* main = webkit_web_view_get_main_resource(v->web);
  WebKitURIResponse* response = main ? webkit_web_resource_get_response(main) : nullptr;
  if (response && webkit_uri_response_get_status_code(response) >= 400) {
    webkit_web_resource_get_data(main, nullptr, refusalBodyCb, new Settling{v->hwnd, v->loadSerial});
    return;
  }
  // WebKit ends a load to a port it refuses on an empty page, without a failure.
  if ((!uri || !strcmp(uri, "about:blank")) && v->expected != "about:blank") {
    endLoad(v, -1, named("The document cannot be loaded.", v->expected));
    return;
  }
  settle(v);
}

void loadChangedCb(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
  View* v = viewOfData(data);
  if (!v) return;
  const char* uri = webkit_web_view_get_uri(web);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      v->started = true;
      break;
    case WEBKIT_LOAD_REDIRECTED:
      if (v->loading && uri) v->expected = normalizeUrl(uri);
      break;
    case WEBKIT_LOAD_COMMITTED:
      if (v->refusal.state != Refusal::Showing) {
        dropRefusal(v);
        v->shownPage = uri ? uri : "";
      }
      v->divertedUrl.clear();
      v->pageSerial++;
      v->title.clear();
      v->links.clear();
      v->clickKnown = false;
      v->clickUrl.clear();
      v->hoverKnown = false;
      v->findText.clear();
      break;
    case WEBKIT_LOAD_FINISHED:
      if (v->started) finishedCb(v);
      break;
    default:
      break;
  }
}

gboolean loadFailedCb(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  View* v = viewOfData(data);
  // The load that a new one replaced reports its end only once the new one has been asked
  // for, before that one starts: it is not the new load's end.
  if (!v || !v->loading || v->diverted || !v->started) return TRUE;
  // Handing a response to a download or refusing it interrupts the load; that is no failure.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    return TRUE;
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    if (v->outcome == 0) v->outcome = 1;
  } else {
    v->outcome = -1;
    v->failure = named(std::string(error->message) + ".", uri ? uri : v->expected);
  }
  return TRUE;   // no error page of WebKit's own
}

// ---- Progress ----

void progressCb(GObject* web, GParamSpec*, gpointer data) {
  View* v = viewOfData(data);
  if (!v || !v->loading || v->diverted) return;
  // The document's share as WebKit estimates it, in thousandths.
  double p = webkit_web_view_get_estimated_load_progress(WEBKIT_WEB_VIEW(web));
  v->progress[0] = WXProgress{WXPS_LOADING, static_cast<uint32_t>(p * 1000), 1000};
  sendProgress(v);
}

void resourceEnded(WebKitWebResource* resource, gpointer data) {
  View* v = viewOfData(data);
  if (!v) return;
  auto slot = std::find(v->resourceSlots.begin(), v->resourceSlots.end(), resource);
  if (slot == v->resourceSlots.end()) return;
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  auto size = static_cast<uint32_t>(response ? webkit_uri_response_get_content_length(response) : 0);
  v->progress[2 + (slot - v->resourceSlots.begin())] = WXProgress{WXPS_COMPLETE, size, size};
  *slot = nullptr;
  v->progress[10].done = ++v->resourcesDone;
  if (v->loading) sendProgress(v);
}

void resourceFinishedCb(WebKitWebResource* resource, gpointer data) { resourceEnded(resource, data); }
void resourceFailedCb(WebKitWebResource* resource, GError*, gpointer data) { resourceEnded(resource, data); }

void resourceStartedCb(WebKitWebView* web, WebKitWebResource* resource, WebKitURIRequest*, gpointer data) {
  View* v = viewOfData(data);
  if (!v || !v->loading || resource == webkit_web_view_get_main_resource(web)) return;
  auto slot = std::find(v->resourceSlots.begin(), v->resourceSlots.end(), nullptr);
  // Resources beyond the loading threads are fetched all the same, only not shown.
  if (slot == v->resourceSlots.end()) return;
  *slot = resource;
  v->progress[2 + (slot - v->resourceSlots.begin())] = WXProgress{WXPS_LOADING, 0, 0};
  v->progress[10].total++;
  g_signal_connect(resource, "finished", G_CALLBACK(resourceFinishedCb), data);
  g_signal_connect(resource, "failed", G_CALLBACK(resourceFailedCb), data);
  sendProgress(v);
}

// ---- Navigation held for the browser ----

struct FrameProbe {
  HWND hwnd;
  WebKitPolicyDecision* decision;
  std::string uri;
  int32_t method;
  bool link;
};

// Whether a click or a form belongs to a subframe, asked of the main frame in the engine's
// own script world while the decision waits; subframes navigate on their own.
constexpr const char* kFrameProbe =
    "function isFrame(e) { return !!e && /^I?FRAME$/.test(e.tagName); }"
    "if (form) { var base = u.split('?')[0];"
    "  for (var f of document.forms) if (f.action === u || f.action === base) return false;"
    "  for (var b of document.querySelectorAll('[formaction]'))"
    "    if (b.formAction === u || b.formAction === base) return false;"
    "  return !!document.querySelector('iframe,frame'); }"
    "return isFrame(x >= 0 ? document.elementFromPoint(x, y) : document.activeElement);";

void frameProbeCb(GObject* source, GAsyncResult* res, gpointer data) {
  auto* probe = static_cast<FrameProbe*>(data);
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
  bool subframe = value && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  View* v = viewOf(probe->hwnd);
  if (!v) {
    webkit_policy_decision_ignore(probe->decision);
    g_object_unref(probe->decision);
  } else if (subframe) {
    webkit_policy_decision_use(probe->decision);
    g_object_unref(probe->decision);
  } else if (probe->link) {
    webkit_policy_decision_ignore(probe->decision);
    g_object_unref(probe->decision);
    // WebKit gives up a navigation of the main frame that waits when another one begins.
    if (v->pending.decision) dropPending(v);
    reportClick(v, probe->uri, WXCLICK_LINK);
  } else {
    keepPending(v, probe->decision, probe->uri, probe->method);
  }
  delete probe;
}

gboolean navigationDecision(View* v, WebKitPolicyDecision* decision, bool newWindow) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  std::string uri = webkit_uri_request_get_uri(request);
  int button = static_cast<int>(webkit_navigation_action_get_mouse_button(action));
  auto type = webkit_navigation_action_get_navigation_type(action);
  bool link = type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  // The other buttons' clicks on links were told at the press: they are never followed.
  if (link && button > 1) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (newWindow) {
    webkit_policy_decision_ignore(decision);
    reportClick(v, uri, WXCLICK_LINK);
    return TRUE;
  }
  if (webkit_navigation_action_is_redirect(action)) return FALSE;
  if (v->loading && v->mainAllowed && normalizeUrl(uri) == v->expected) return FALSE;
  if (answersRefusal(uri)) {
    webkit_policy_decision_ignore(decision);
    answerRefusal(v, uri);
    return TRUE;
  }
  if (!link && type != WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED && type != WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED)
    return FALSE;   // scripts and refreshes of the main frame are caught at their response
  const char* method = webkit_uri_request_get_http_method(request);
  auto* probe = new FrameProbe{v->hwnd, WEBKIT_POLICY_DECISION(g_object_ref(decision)), uri,
                               method && !strcmp(method, "POST") ? 1 : 0, link};
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "u", g_variant_new_string(uri.c_str()));
  g_variant_builder_add(&args, "{sv}", "x", g_variant_new_int32(button > 0 ? static_cast<int>(v->pressX) : -1));
  g_variant_builder_add(&args, "{sv}", "y", g_variant_new_int32(static_cast<int>(v->pressY)));
  g_variant_builder_add(&args, "{sv}", "form", g_variant_new_int32(link ? 0 : 1));
  callFunction(v->web, kFrameProbe, g_variant_builder_end(&args), frameProbeCb, probe);
  return TRUE;
}

// A window the page opens on the user's click or key is a link for the browser to follow,
// as one to a new window is; no window is made. One the page opens by itself stays closed.
GtkWidget* createCb(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  View* v = viewOfData(data);
  if (!v || !webkit_navigation_action_is_user_gesture(action)) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && *uri && strcmp(uri, "about:blank") != 0) reportClick(v, uri, WXCLICK_LINK);
  return nullptr;
}

const Viewer* viewerFor(const View* v, const std::string& mime, const std::string& uri) {
  std::string type = mime;
  if (type.empty() || type == "application/octet-stream") {
    std::string path = uri.substr(0, uri.find_first_of("?#"));
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find('/', dot) == std::string::npos)
      for (auto& e : v->extensions)
        if (!g_ascii_strcasecmp(e.extension.c_str(), path.c_str() + dot + 1)) type = e.mime;
  }
  for (auto& viewer : v->viewers)
    if (!g_ascii_strcasecmp(viewer.mime.c_str(), type.c_str())) return &viewer;
  return nullptr;
}

gboolean responseDecision(View* v, WebKitPolicyDecision* decision) {
  auto* r = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(r)) return FALSE;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(r);
  std::string asked = normalizeUrl(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(r)));
  std::string uri = webkit_uri_response_get_uri(response);
  if (!v->loading || v->diverted || (asked != v->expected && normalizeUrl(uri) != v->expected)) {
    // A navigation of the page's own (a script, a refresh): the browser decides.
    webkit_policy_decision_ignore(decision);
    keepPending(v, nullptr, asked, 0);
    return TRUE;
  }
  const char* mimeText = webkit_uri_response_get_mime_type(response);
  std::string mime = mimeText ? mimeText : "";
  bool supported = webkit_response_policy_decision_is_mime_type_supported(r);
  if (guint code = webkit_uri_response_get_status_code(response); code >= 400 && !supported) {
    // A refusal WebKit cannot show is no document for a viewer or a file; the load ends
    // with the refusal when WebKit finishes it.
    v->outcome = -1;
    v->failure = serverRefusal(code, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  const Viewer* viewer = (!supported || !v->display.preferInternal) ? viewerFor(v, mime, uri) : nullptr;
  if (viewer) {
    v->diverted = true;
    v->divertedUrl = asked;
    v->downloadJobs.push_back(DownloadJob{DownloadJob::Viewer, viewer->program});
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  if (supported) return FALSE;
  v->divertedUrl = asked;
  v->heldResponse = WEBKIT_POLICY_DECISION(g_object_ref(decision));
  v->heldUrl = uri;
  v->heldMime = mime;
  pm::postMsg(v->hwnd, WXM_ASKDOWNLOAD);
  return TRUE;
}

gboolean decidePolicyCb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  View* v = viewOfData(data);
  if (!v) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return navigationDecision(v, decision, false);
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      return navigationDecision(v, decision, true);
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return responseDecision(v, decision);
    default:
      return FALSE;
  }
}

// ---- Downloads ----

struct DownloadState {
  HWND hwnd;
  DownloadJob job;
  std::string folder;     // private folder beside the destination, holding the partial file
  std::string partial;
  std::string error;
  bool failed = false;
  bool cancelled = false;
  // The folder is the save's own: besides the partial file it holds what WebKit wrote.
  void cleanUp() {
    if (!partial.empty()) unlink(partial.c_str());
    if (GDir* dir = folder.empty() ? nullptr : g_dir_open(folder.c_str(), 0, nullptr)) {
      while (const char* name = g_dir_read_name(dir)) unlink((folder + "/" + name).c_str());
      g_dir_close(dir);
    }
    if (!folder.empty()) rmdir(folder.c_str());
    partial.clear();
    folder.clear();
  }
  ~DownloadState() { cleanUp(); }
};

std::string folderOf(const std::string& path) {
  char* dir = g_path_get_dirname(path.c_str());
  std::string out = dir;
  g_free(dir);
  return out;
}

// The name itself when free, else the first of "name-1.ext", "name-2.ext", ... that is.
std::string freeName(const std::string& dir, const std::string& name) {
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = stem.size() == name.size() ? "" : name.substr(dot);
  std::string candidate = dir + "/" + name;
  struct stat st;
  // lstat: a link that leads nowhere still takes its name.
  for (int n = 1; lstat(candidate.c_str(), &st) == 0; n++)
    candidate = dir + "/" + stem + "-" + std::to_string(n) + ext;
  return candidate;
}

// The finished download reaches the disk before it takes its name, so a crash after the
// end was reported never leaves an empty file under that name.
bool syncFile(const std::string& file) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// Gives the file a free name: a hard link, or on a file system without them a rename
// that refuses to replace a file. EEXIST when the name was taken meanwhile.
bool takeName(const std::string& from, const std::string& name) {
  if (link(from.c_str(), name.c_str()) == 0) return true;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0;
}

// Moves the finished file to its name; a download into the current folder never replaces a file.
bool placeFile(DownloadState* st) {
  if (!syncFile(st->partial)) return false;
  if (st->job.kind == DownloadJob::SaveAs) {
    // The chosen file is replaced as a whole; it keeps its permissions and its links.
    int mode = -1;
    const std::string file = fileToReplace(st->job.file, &mode);
    if (mode >= 0 && chmod(st->partial.c_str(), mode_t(mode)) != 0) return false;
    if (rename(st->partial.c_str(), file.c_str()) != 0) return false;
    st->partial.clear();
    pm::syncFolderOf(file);
    return true;
  }
  char* base = g_path_get_basename(st->job.file.c_str());
  std::string wanted = base, dir = folderOf(st->job.file);
  g_free(base);
  for (int tries = 0; tries < 100; tries++) {
    std::string name = freeName(dir, wanted);
    if (takeName(st->partial, name)) {
      st->job.file = name;
      pm::syncFolderOf(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool startViewer(DownloadState* st) {
  char* argv[] = {const_cast<char*>(st->job.file.c_str()), const_cast<char*>(st->partial.c_str()), nullptr};
  GError* err = nullptr;
  bool ok = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &err);
  if (!ok) st->error = named("The viewer program cannot be started.", st->job.file);
  g_clear_error(&err);
  if (ok) {
    st->partial.clear();   // the viewer's file now
    st->folder.clear();
  }
  return ok;
}

void endDownload(View* v, DownloadState* st, int32_t result, const std::string& error) {
  if (st->job.kind == DownloadJob::SaveAs) {
    if (!error.empty()) notifyOwner(v, WXM_ERROR, keepMessage(v, error));
    notifyOwner(v, WXM_LOADDONE, result);
  } else {
    endLoad(v, result, error);
  }
}

// A name the file system takes whatever the server suggests: at most 240 bytes, which
// leaves room for the "-N" of a free name, the stem cut before a whole character and a
// short extension kept.
std::string fittingName(const std::string& name) {
  constexpr size_t kLongest = 240, kLongestExtension = 16;
  if (name.size() <= kLongest) return name;
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos || dot == 0 || name.size() - dot > kLongestExtension ? "" : name.substr(dot);
  return cutText(name.substr(0, name.size() - ext.size()), kLongest - ext.size()) + ext;
}

gboolean decideDestinationCb(WebKitDownload* download, gchar* suggested, gpointer) {
  auto* st = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "korvid-download"));
  View* v = viewOf(st->hwnd);
  if (!v) {
    webkit_download_cancel(download);
    return TRUE;
  }
  char* base = g_path_get_basename(suggested && *suggested ? suggested : "download");
  std::string name = fittingName(strcmp(base, ".") && strcmp(base, "..") && strcmp(base, "/") ? base : "download");
  g_free(base);
  std::string dir;
  if (st->job.kind == DownloadJob::SaveAs) dir = folderOf(st->job.file);
  else if (st->job.kind == DownloadJob::Viewer) dir = cacheFolder(v);
  else {
    char* cwd = g_get_current_dir();
    dir = cwd;
    g_free(cwd);
    st->job.file = dir + "/" + name;
  }
  // WebKit deletes a destination that exists, so it writes into a folder of its own: a
  // hidden one beside a file to be saved, a temporary one of the cache folder for a viewer.
  g_mkdir_with_parents(dir.c_str(), 0700);
  std::string folder = dir + (st->job.kind == DownloadJob::Viewer ? "/KD-XXXXXX" : "/.KD-XXXXXX");
  if (!g_mkdtemp(folder.data())) {
    st->error = named("The file cannot be written.", dir);
    webkit_download_cancel(download);
    return TRUE;
  }
  st->folder = folder;
  st->partial = folder + "/" + name;
  webkit_download_set_destination(download, st->partial.c_str());
  return TRUE;
}

void receivedDataCb(WebKitDownload* download, guint64, gpointer data) {
  View* v = viewOfData(data);
  auto* st = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "korvid-download"));
  if (!v || st->job.kind != DownloadJob::SaveHere) return;
  WebKitURIResponse* response = webkit_download_get_response(download);
  v->progress[0] = WXProgress{WXPS_LOADING, static_cast<uint32_t>(webkit_download_get_received_data_length(download)),
                              static_cast<uint32_t>(response ? webkit_uri_response_get_content_length(response) : 0)};
  sendProgress(v);
}

void downloadFailedCb(WebKitDownload* download, GError* error, gpointer) {
  auto* st = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "korvid-download"));
  st->failed = true;
  // A cancel of the engine's own after a failure of its own is that failure.
  st->cancelled = st->error.empty() && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                       WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  if (st->error.empty() && !st->cancelled) st->error = named(std::string(error->message) + ".", webkit_uri_request_get_uri(webkit_download_get_request(download)));
}

// WebKit finishes a download whose connection ended before the announced length as if
// it were whole. A body of another coding arrives decoded, of another length.
bool cutShort(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  guint64 announced = response ? webkit_uri_response_get_content_length(response) : 0;
  if (!announced) return false;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* coding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  if (coding && g_ascii_strcasecmp(coding, "identity") != 0) return false;
  return webkit_download_get_received_data_length(download) < announced;
}

// "finished" follows "failed" too, so the end is dealt with here once.
void downloadFinishedCb(WebKitDownload* download, gpointer data) {
  auto* st = static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "korvid-download"));
  View* v = viewOfData(data);
  if (!v) return;
  GObject* kept = nullptr;   // the view's reference, dropped once the end is told
  if (v->hereDownload == download) v->hereDownload = nullptr, kept = G_OBJECT(download);
  if (auto at = std::find(v->saves.begin(), v->saves.end(), download); at != v->saves.end())
    v->saves.erase(at), kept = G_OBJECT(download);
  int32_t result = st->cancelled ? 1 : st->failed ? -1 : 0;
  // An error page of the server is no document of the address.
  WebKitURIResponse* response = webkit_download_get_response(download);
  guint code = response ? webkit_uri_response_get_status_code(response) : 0;
  if (result == 0 && code >= 400) {
    result = -1;
    st->error = named("The server answered " + std::to_string(code) + ".", webkit_uri_response_get_uri(response));
  }
  if (result == 0 && cutShort(download)) {
    result = -1;
    st->error = named("The connection ended before the whole document arrived.", webkit_uri_response_get_uri(response));
  }
  if (result == 0) {
    bool ok = st->job.kind == DownloadJob::Viewer ? startViewer(st) : placeFile(st);
    if (!ok) result = -1;
    if (!ok && st->error.empty()) st->error = named("The file cannot be written.", st->job.file);
  }
  st->cleanUp();
  endDownload(v, st, result, result == -1 ? st->error : "");
  if (kept) g_object_unref(kept);
}

// Every download has been asked for by the browser; one that the page starts by itself is cancelled.
void downloadStartedCb(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  View* v = viewOfData(data);
  if (!v || v->downloadJobs.empty()) {
    webkit_download_cancel(download);
    return;
  }
  auto* st = new DownloadState{v->hwnd, v->downloadJobs.front()};
  v->downloadJobs.pop_front();
  g_object_set_data_full(G_OBJECT(download), "korvid-download", st,
                         [](gpointer p) { delete static_cast<DownloadState*>(p); });
  if (st->job.kind == DownloadJob::SaveHere) v->hereDownload = WEBKIT_DOWNLOAD(g_object_ref(download));
  if (st->job.kind == DownloadJob::SaveAs) v->saves.push_back(WEBKIT_DOWNLOAD(g_object_ref(download)));
  g_signal_connect(download, "decide-destination", G_CALLBACK(decideDestinationCb), data);
  g_signal_connect(download, "received-data", G_CALLBACK(receivedDataCb), data);
  g_signal_connect(download, "failed", G_CALLBACK(downloadFailedCb), data);
  g_signal_connect(download, "finished", G_CALLBACK(downloadFinishedCb), data);
}

// ---- Mail and news ----

// Undoes each escape "%XX"; a "%" that starts none (a text saying "100% sure") stays, as
// does "%00", which no text holds.
std::string unescaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = g_ascii_xdigit_value(text[i + 1]), low = g_ascii_xdigit_value(text[i + 2]);
      if (high >= 0 && low >= 0 && (high || low)) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string escaped(const std::string& text, const char* allowed = nullptr) {
  char* e = g_uri_escape_string(text.c_str(), allowed, FALSE);
  std::string out = e;
  g_free(e);
  return out;
}

// The mail as a mailto: address with subject and body.
std::string mailAddress(const PreparedMail& mail) {
  if (!mail.prepared) return "mailto:" + mail.to;
  return "mailto:" + escaped(mail.to, "@,") + "?subject=" + escaped(mail.subject) + "&body=" + escaped(mail.body);
}

void loadMail(View* v, const std::string& url, const WXLoadRequest* req) {
  PreparedMail mail = preparedMail(url, req);
  if (mail.prepared && !v->mailServer.empty()) {
    sendMailBySmtp(v, mail);
    return;
  }
  GError* err = nullptr;
  bool ok = g_app_info_launch_default_for_uri(mailAddress(mail).c_str(), nullptr, &err);
  g_clear_error(&err);
  endLoadLater(v, ok ? 0 : -1, ok ? "" : named("No mail program can be started for this address.", url));
}

bool sameDocument(View* v, const std::string& url) {
  const char* current = v->web ? webkit_web_view_get_uri(v->web) : nullptr;
  return current && url.find('#') != std::string::npos && normalizeUrl(url) == normalizeUrl(current);
}

void webProcessGoneCb(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  View* v = viewOfData(data);
  if (!v) return;
  dropPending(v);   // the page that started it has gone with its process
  endLoad(v, -1, "The page could not be shown to its end.");
}

}  // namespace

PreparedMail preparedMail(const std::string& url, const WXLoadRequest* req) {
  PreparedMail mail;
  mail.to = url.substr(strlen("mailto:"));
  if (!req || req->hasText != 1 || !req->text) return mail;
  std::string text = reinterpret_cast<const char*>(static_cast<uintptr_t>(req->text));
  auto field = [&](const char* key, const char* next) {
    size_t at = text.find(key);
    if (at == std::string::npos) return std::string();
    at += strlen(key);
    size_t end = next ? text.find(next, at) : std::string::npos;
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  std::string addr = unescaped(field("mailaddr=", "&mailsubj="));
  mail.to = addr.empty() ? unescaped(mail.to) : addr;
  mail.subject = unescaped(field("&mailsubj=", "&mailbody="));
  mail.body = unescaped(field("&mailbody=", nullptr));
  mail.prepared = true;
  return mail;
}

void connectLoadSignals(View* v) {
  gpointer data = dataOf(v->hwnd);
  g_signal_connect(v->web, "load-changed", G_CALLBACK(loadChangedCb), data);
  g_signal_connect(v->web, "load-failed", G_CALLBACK(loadFailedCb), data);
  g_signal_connect(v->web, "decide-policy", G_CALLBACK(decidePolicyCb), data);
  g_signal_connect(v->web, "create", G_CALLBACK(createCb), data);
  g_signal_connect(v->web, "notify::estimated-load-progress", G_CALLBACK(progressCb), data);
  g_signal_connect(v->web, "notify::title", G_CALLBACK(titleCb), data);
  g_signal_connect(v->web, "resource-load-started", G_CALLBACK(resourceStartedCb), data);
  g_signal_connect(v->context, "download-started", G_CALLBACK(downloadStartedCb), data);
  g_signal_connect(v->web, "web-process-terminated", G_CALLBACK(webProcessGoneCb), data);
}

void beginLoad(View* v, const std::string& url) {
  if (v->loading) endLoad(v, 1, "");   // a new load replaces the one under way
  // A refusal page shown stays until the new page replaces it; one still to come goes.
  if (v->refusal.state != Refusal::Shown) dropRefusal(v);
  v->loading = true;
  v->loadSerial++;
  v->started = false;
  v->diverted = false;
  v->outcome = 0;
  v->failure.clear();
  v->expected = normalizeUrl(url);
  v->mainAllowed = true;
  if (!v->animationSent) sendAnimation(v);
  std::fill(std::begin(v->progress), std::end(v->progress), WXProgress{});
  std::fill(v->resourceSlots.begin(), v->resourceSlots.end(), nullptr);
  v->resourcesDone = 0;
  v->progress[0].state = WXPS_CONNECTING;
  sendProgress(v);
  applyCursor(v);
}

void endLoad(View* v, int32_t result, const std::string& error) {
  if (!v->loading) return;
  if (v->refusal.state == Refusal::Asked) dropRefusal(v);   // stopped before its page came
  v->loading = false;
  v->mainAllowed = false;
  v->diverted = false;
  if (v->heldResponse) {
    webkit_policy_decision_ignore(v->heldResponse);
    g_clear_object(&v->heldResponse);
  }
  if (!error.empty()) notifyOwner(v, WXM_ERROR, keepMessage(v, error));
  if (result == 0 && v->progress[0].state != WXPS_COMPLETE) {
    v->progress[0] = WXProgress{WXPS_COMPLETE, v->progress[0].done, v->progress[0].total};
    sendProgress(v);
  }
  applyCursor(v);
  notifyOwner(v, WXM_LOADDONE, result);
}

void endLoadLater(View* v, int32_t result, const std::string& error) {
  pm::postMsg(v->hwnd, WXM_ENDLOAD, 0, reinterpret_cast<pm::MPARAM>(new EndNote{v->loadSerial, result, error}));
}

void sendProgress(View* v) {
  WXProgress copy[WXPROGRESS_RECORDS];
  std::copy(std::begin(v->progress), std::end(v->progress), copy);
  notifyOwner(v, WXM_PROGRESS, reinterpret_cast<pm::MPARAM>(copy));
}

void dropPending(View* v) {
  if (v->pending.decision) {
    webkit_policy_decision_ignore(v->pending.decision);
    g_object_unref(v->pending.decision);
  }
  v->pending = Pending{};
}

void keepPending(View* v, WebKitPolicyDecision* decision, const std::string& uri, int32_t method) {
  dropPending(v);
  v->pending = Pending{decision, uri, method, v->nextPendingId++};
  notifyOwner(v, WXM_FOLLOWPENDING, -1);
}

void askDownload(View* v) {
  if (!v->heldResponse) return;
  HWND hwnd = v->hwnd;
  std::string question = "The document is of the type " + (v->heldMime.empty() ? std::string("unknown") : v->heldMime) +
                         ", which cannot be shown. Save it to disk?";
  pm::MRESULT answer = notifyOwner(v, WXM_DOWNLOADQUERY, keepMessage(v, named(question, v->heldUrl)));
  if (!(v = viewOf(hwnd)) || !v->heldResponse) return;
  WebKitPolicyDecision* decision = v->heldResponse;
  v->heldResponse = nullptr;
  if (answer == 1) {
    v->diverted = true;
    v->downloadJobs.push_back(DownloadJob{DownloadJob::SaveHere, ""});
    webkit_policy_decision_download(decision);
  } else {
    webkit_policy_decision_ignore(decision);
    endLoad(v, 1, named("The document has not been saved.", v->heldUrl));
  }
  g_object_unref(decision);
}

bool saveByDownload(View* v, const std::string& url, const std::string& file) {
  WebKitWebView* web = webOf(v);
  if (!web) return false;
  v->downloadJobs.push_back(DownloadJob{DownloadJob::SaveAs, file});
  WebKitDownload* download = webkit_web_view_download_uri(web, url.c_str());
  if (!download) {
    v->downloadJobs.pop_back();
    return false;
  }
  g_object_unref(download);
  return true;
}

}  // namespace engine

using namespace engine;

namespace {

// The navigation the page started, now that the browser asks for it.
void followPending(View* v) {
  Pending p = v->pending;
  v->pending = Pending{};
  beginLoad(v, p.url);
  if (p.decision) {
    webkit_policy_decision_use(p.decision);
    g_object_unref(p.decision);
  } else {
    webkit_web_view_load_uri(v->web, p.url.c_str());
  }
}

// The element a fragment names, brought into view in the engine's own script world.
constexpr const char* kShowPlace =
    "var name = f; try { name = decodeURIComponent(f); } catch (e) {}"
    "var e = name ? document.getElementById(name) || document.getElementsByName(name)[0] : null;"
    "if (e) e.scrollIntoView(); else if (!name || name.toLowerCase() === 'top') scrollTo(0, 0);"
    "return 0;";

// WebKit moves to another place of the page shown by itself, but would fetch the page
// again for the place it already shows; that one is scrolled to here.
void moveWithinPage(View* v, const std::string& address, const std::string& shown) {
  const std::string place = address.substr(address.find('#') + 1);
  const size_t at = shown.find('#');
  if (at == std::string::npos || shown.compare(at + 1, std::string::npos, place) != 0) {
    webkit_web_view_load_uri(v->web, address.c_str());
    return;
  }
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "f", g_variant_new_string(place.c_str()));
  callFunction(v->web, kShowPlace, g_variant_builder_end(&args), nullptr, nullptr);
}

void loadAddress(View* v, const std::string& address, bool reload) {
  dropPending(v);
  // A place within the page shown is only moved to, even with reload asked for: a fetch
  // would send a form again. Reload of the page shown itself, at its place, reloads it.
  const char* uri = webkit_web_view_get_uri(v->web);
  const std::string shown = uri ? uri : "";
  bool fragmentOnly = sameDocument(v, address) && !(reload && address == shown);
  beginLoad(v, address);
  if (!g_uri_peek_scheme(address.c_str())) {
    endLoadLater(v, -1, named("The address is not valid.", address));
    return;
  }
  if (fragmentOnly) {
    // Nothing is loaded, so nothing else would end it.
    moveWithinPage(v, address, shown);
    endLoadLater(v, 0, "");
    return;
  }
  if (reload && !shown.empty() && normalizeUrl(shown) == v->expected) webkit_web_view_reload(v->web);
  else webkit_web_view_load_uri(v->web, address.c_str());
  // WebKit's own form of the address (escapes, a path of its own) is what its requests carry.
  if (const char* asked = webkit_web_view_get_uri(v->web)) v->expected = normalizeUrl(asked);
}

}  // namespace

extern "C" int32_t wxViewLoadURL(HWND view, const char* url, int32_t reload, const WXLoadRequest* req) {
  View* v = viewOf(view);
  if (!v || !url || !*url || !webOf(v)) return -1;
  std::string address = cutText(url, 255);
  const bool pendingRecord = req && req->magic == WXREQUEST_MAGIC && req->pendingId;
  if (pendingRecord && req->pendingId == v->pending.id) {
    followPending(v);
  } else if (pendingRecord && req->method == 1) {
    // The navigation has been replaced or given up, and with it the form's data: loading
    // the address alone would send the form empty.
    dropPending(v);
    beginLoad(v, address);
    endLoadLater(v, -1, named("The form can no longer be sent; send it again from its page.", address));
    return 0;
  } else if (startsWith(address, "mailto:")) {
    beginLoad(v, address);
    loadMail(v, address, req);
    return 0;
  } else if (startsWith(address, "news:") || startsWith(address, "newsrc")) {
    beginLoad(v, address);
    endLoadLater(v, -1, named("News reading is not available yet.", address));
    return 0;
  } else {
    loadAddress(v, address, reload != 0);
  }
  v->restoreScroll = req && (req->scrollX || req->scrollY);
  if (v->restoreScroll) v->scrollX = req->scrollX, v->scrollY = req->scrollY;
  return 0;
}

extern "C" int32_t wxViewQueryBusy(HWND view) {
  View* v = viewOf(view);
  return v && v->loading ? 1 : 0;
}

extern "C" int32_t wxViewStop(HWND view) {
  View* v = viewOf(view);
  if (!v) return -1;
  // Saves of other addresses end with 1 as their downloads end; their files go.
  std::vector<WebKitDownload*> saves = v->saves;
  for (WebKitDownload* save : saves) g_object_ref(save);
  for (WebKitDownload* save : saves) {
    webkit_download_cancel(save);
    g_object_unref(save);
  }
  if (!(v = viewOf(view)) || !v->loading) return 0;
  if (v->hereDownload) {
    webkit_download_cancel(v->hereDownload);
  } else if (v->heldResponse || !v->web || !webkit_web_view_is_loading(v->web) || v->diverted) {
    endLoad(v, 1, "");
  } else if (v->pending.decision && v->pending.taken) {
    // WebKit's stop would give up the navigation that the page started, which the browser
    // holds the record of to load next: the page's own loading is left to end as that
    // navigation replaces it.
    endLoad(v, 1, "");
  } else {
    // A navigation the page started goes with WebKit's stop.
    if (v->pending.decision) dropPending(v);
    if (v->outcome == 0) v->outcome = 1;
    webkit_web_view_stop_loading(v->web);
    // A load stopped before WebKit began it ends without a signal.
    if ((v = viewOf(view)) && !v->started) endLoad(v, 1, "");
  }
  return 0;
}

extern "C" int32_t wxViewQueryURL(HWND view, char* buffer, uint32_t size) {
  View* v = viewOf(view);
  if (!v) return -1;
  const char* uri = v->web ? webkit_web_view_get_uri(v->web) : nullptr;
  // The address of a load that never showed is not the page's: a reload or the history
  // would fetch the download again.
  if (uri && !v->divertedUrl.empty() && normalizeUrl(uri) == v->divertedUrl)
    uri = v->shownPage.empty() ? nullptr : v->shownPage.c_str();
  return copyAddress(uri && strcmp(uri, "about:blank") ? uri : "", buffer, size);
}

extern "C" int32_t wxViewQueryTitle(HWND view, char* buffer, uint32_t size) {
  View* v = viewOf(view);
  if (!v) return -1;
  const char* title = v->web ? webkit_web_view_get_title(v->web) : nullptr;
  return copyText(title && *title ? title : v->title, buffer, size);
}
