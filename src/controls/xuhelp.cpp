// The help window: a frame whose client holds the engine's view and follows the links of
// the panels itself, as the view leaves main-frame navigation to its owner.
#include "controls/xuhelp.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/xupath.h"
#include "engine/wxview.h"
#include "platform/gpi.h"
#include "platform/window.h"

using namespace pm;

namespace {

constexpr const char* kHelpClientClass = "XuHelpClient";
constexpr uint16_t kViewId = 1;
constexpr uint32_t kFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX |
                                 FCF_TASKLIST;

void copyField(char* field, size_t size, const char* text) {
  std::snprintf(field, size, "%s", text ? text : "");
}

std::string helpFolder() {
  const char* env = std::getenv("KORVID_HELP");
  std::string folder;
  if (env && *env) {
    folder = env;
    if (folder.back() != '/') folder += '/';
  } else if (const char* dir = XuProgramDirectory()) {
    folder = std::string(dir) + "help/";
  }
  return folder;
}

HWND viewOf(HWND client) { return windowFromId(client, kViewId); }

// Loads the address of a link of the page, or of the navigation the page started.
void followLink(HWND client, const WXLinkRef* link) {
  HWND view = viewOf(client);
  char url[256];
  WXLoadRequest request{};
  if (wxViewQueryLinkURL(view, link, url, sizeof url) != 0) return;
  bool hasRequest = wxViewQueryLinkRequest(view, link, &request, sizeof request) == 0;
  wxViewLoadURL(view, url, 0, hasRequest ? &request : nullptr);
}

void helpClientClicked(HWND client, const WXClick* click) {
  WXLinkRef link{};
  if (click && click->kind == WXCLICK_LINK &&
      wxViewQueryLinkAt(viewOf(client), click->x, click->y, &link) == 0)
    followLink(client, &link);
}

MRESULT helpClientCreate(HWND client) {
  // Panels are local files: the view keeps no cache, and its data lies apart from the
  // browser's own views.
  WXInitData init{8, 1, 0};
  HWND view = createWindow(client, WXVIEW_CLASS, "", WS_VISIBLE, 0, 0, 0, 0, client, HWND_TOP,
                           kViewId, &init);
  if (!view) return 1;
  WXCacheOpts cache{};
  if (wxViewQueryCacheOpts(view, &cache, sizeof cache) == 0) {
    cache.enabled = 0;
    std::string dir = std::string(cache.directory) + "/help";
    if (dir.size() < sizeof cache.directory)
      copyField(cache.directory, sizeof cache.directory, dir.c_str());
    wxViewSetCacheOpts(view, &cache, sizeof cache);
  }
  return 0;
}

MRESULT helpClientProc(HWND client, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: return helpClientCreate(client);
    case WM_SIZE:
      setWindowPos(viewOf(client), 0, 0, 0, short1FromMp(mp2), short2FromMp(mp2),
                   SWP_MOVE | SWP_SIZE);
      return 0;
    case WM_CLOSE:
      // Closing the help window hides it; the instance lives until XuHelpDestroy.
      showWindow(queryWindow(client, QW_PARENT), false);
      return 0;
    case WXM_CLICKED: helpClientClicked(client, reinterpret_cast<const WXClick*>(mp2)); return 0;
    case WXM_FOLLOWPENDING: followLink(client, WXLINK_PENDING); return 0;
    case WXM_ANIMFRAME: deleteBitmap(reinterpret_cast<HBITMAP>(mp2)); return 0;
    default: return defWindowProc(client, msg, mp1, mp2);
  }
}

// Shows the page file of the help folder in the help window; a missing page changes nothing.
void showPage(HWND frame, const std::string& file) {
  std::string folder = helpFolder();
  struct stat st;
  if (folder.empty() || stat((folder + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (wxViewLoadURL(viewOf(frameClient(frame)), XuFileUrl(folder + file).c_str(), 0, nullptr) != 0)
    return;
  setWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
}

int32_t showHelpPage(XuHelp* help, const std::string& file) {
  if (!help || !help->instance) return 0;
  showPage(help->instance, file);
  return 1;
}

}  // namespace

HWND XuHelpCreate(XuHelp* help, HWND window, uint32_t /*helpTable*/, const char* title,
                  const char* libraryFile, const char* tutorial) {
  if (!help) return 0;
  help->window = window;
  help->instance = 0;
  copyField(help->libraryFile, sizeof help->libraryFile, libraryFile);
  copyField(help->title, sizeof help->title, title);
  help->tutorial = tutorial ? tutorial : "";
  static const bool registered = registerClass(kHelpClientClass, helpClientProc, CS_SIZEREDRAW, 0);
  if (!registered) return 0;
  uint32_t flags = kFrameFlags;
  HWND client = 0;
  HWND frame = createStdWindow(HWND_DESKTOP, 0, &flags, kHelpClientClass, help->title, 0, 0, 0,
                               &client);
  if (!frame) return 0;
  setOwner(frame, window);
  // Until the program gives a cover page, the middle three quarters of the screen.
  int32_t cx = desktopWidth(), cy = desktopHeight();
  setWindowPos(frame, 0, cx / 8, cy / 8, cx * 3 / 4, cy * 3 / 4, SWP_MOVE | SWP_SIZE);
  help->instance = frame;
  return frame;
}

int32_t XuHelpDestroy(XuHelp* help) {
  if (!help || !help->instance) return 0;
  destroyWindow(help->instance);
  help->instance = 0;
  return 1;
}

int32_t XuHelpShowPanel(XuHelp* help, int32_t panel) {
  return showHelpPage(help, std::to_string(panel) + ".html");
}

int32_t XuHelpShowIndex(XuHelp* help) { return showHelpPage(help, "index.html"); }

int32_t XuHelpShowContents(XuHelp* help) { return showHelpPage(help, "contents.html"); }

int32_t XuHelpSetCoverPage(XuHelp* help, int32_t left, int32_t bottom, int32_t right,
                           int32_t top) {
  if (!help || !help->instance) return 0;
  setWindowPos(help->instance, 0, left, bottom, right - left, top - bottom, SWP_MOVE | SWP_SIZE);
  return 1;
}
