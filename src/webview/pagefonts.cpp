// The page's face, size and image loading, each changed alone in the engine's display
// options so that every other option stays as the engine holds it; and the Autoload
// graphics state with its menu items and button.
#include "webview/pagefonts.h"

#include <cstring>
#include <functional>

#include "controls/xubuttonbar.h"
#include "controls/xumenu.h"
#include "engine/wxview.h"
#include "state/browserstate.h"
#include "webview/textfield.h"

namespace {

constexpr uint16_t CMD_LOADGRAPHICS = 3040, CMD_AUTOLOAD = 4210, CMD_FONT_FIRST = 4180;
constexpr int32_t BTN_LOADGRAPHICS = 122;
constexpr const char* kFaces[] = {"Helvetica", "Times Roman", "Courier"};

void changeDisplayOption(const std::function<void(WXDisplayOpts&)>& change) {
  WXDisplayOpts opts{};
  if (wxViewQueryDisplayOpts(browserState.viewWindow, &opts, sizeof opts) != 0) return;
  change(opts);
  wxViewSetDisplayOpts(browserState.viewWindow, &opts, sizeof opts);
}

}  // namespace

void SetPageFontSize(int32_t size) {
  if (size < 0 || size > 3) return;
  changeDisplayOption([size](WXDisplayOpts& opts) { opts.size = size; });
}

void SetPageFont(int32_t command) {
  int32_t face = command - CMD_FONT_FIRST;
  if (face < 0 || face > 2) return;
  changeDisplayOption([face](WXDisplayOpts& opts) {
    memset(opts.face, 0, sizeof opts.face);
    CopyToField(opts.face, kFaces[face]);
  });
}

void SetImageLoading(int32_t load) {
  changeDisplayOption([load](WXDisplayOpts& opts) { opts.loadImages = load; });
}

void SetAutoloadGraphics(int32_t on) {
  if (pm::HWND menu = browserState.clientWindow ? XuFrameMenu(browserState.clientWindow) : 0) {
    XuEnableMenuItem(menu, CMD_LOADGRAPHICS, on == 0);
    XuCheckMenuItem(menu, CMD_AUTOLOAD, on == 1);
  }
  if (browserState.buttonBar.bar) XuButtonBarEnableButton(&browserState.buttonBar, BTN_LOADGRAPHICS, on == 0);
  browserState.autoloadGraphics = on;
}
