// The keyboard focus after a page and on request: the page, the URL bar with its text
// selected or not, or left where it is, and only while the browser window has it.
#include "mainwindow/focus.h"

#include "platform/ctl_entry.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"

namespace {

constexpr int32_t FOCUS_PAGE = 0, FOCUS_URLBAR = 1, FOCUS_URLBAR_FIRST = 3;
constexpr int32_t kWholeText = 1024;

// Another program, or the floating QuickList window, keeps its focus. An active frame in
// which no window has the focus yet (the start, before any click) has it itself.
bool focusInMainFrame() {
  pm::HWND focus = pm::queryFocus();
  if (!focus) focus = pm::queryActiveWindow();
  return focus && browserState.frameWindow && pm::isChild(focus, browserState.frameWindow);
}

void focusUrlBar() {
  if (!browserState.urlCombo) return;
  pm::setFocus(browserState.urlCombo);
  pm::MPARAM selection = browserState.markUrlText == 1 ? pm::mpFrom2Short(0, kWholeText) : pm::mpFrom2Short(0, 0);
  pm::postMsg(browserState.urlCombo, pm::EM_SETSEL, selection, 0);
}

}  // namespace

void SetKeyboardFocus() {
  if (!focusInMainFrame()) return;
  switch (settings.FocusWindow) {
    case FOCUS_PAGE:
      if (browserState.viewWindow) pm::setFocus(browserState.viewWindow);
      break;
    case FOCUS_URLBAR:
      focusUrlBar();
      break;
    case FOCUS_URLBAR_FIRST:
      focusUrlBar();
      // Only the first page of the run goes to the URL bar; the rest of the run, and a
      // later save of the settings, take the page.
      if (browserState.firstLoadSeen == 1) settings.FocusWindow = FOCUS_PAGE;
      break;
    default:
      break;
  }
}

void FocusView() {
  if (focusInMainFrame() && browserState.viewWindow) pm::setFocus(browserState.viewWindow);
}
