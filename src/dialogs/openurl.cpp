// The Open document (URL) dialog: the address field, the list of places to open it and the
// three outcomes.
#include "dialogs/openurl.h"

#include <cstring>
#include <string>

#include "controls/xuhelp.h"
#include "controls/xumsgbox.h"
#include "controls/xuwindow.h"
#include "dialogs/dialog.h"
#include "launcher/launcher.h"
#include "platform/ctl_listbox.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/address.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

constexpr int32_t kTypingLimit = 128;
constexpr int LINE_THIS_WINDOW = 0, LINE_NEW_WINDOW = 1, LINE_FIRST_BROWSER = 2;

// Kept for the run: the line chosen last, and the browser of each "View with" line (the
// n-th digit belongs to line n + 2).
int rememberedLine = LINE_THIS_WINDOW;
char viewWithBrowsers[5];

// A list line shows the browser's title without the "~" that marks its mnemonic in menus.
std::string listTitle(const char* title) {
  std::string text;
  for (const char* c = title; *c && c < title + sizeof settings.BrowserTitle[0]; ++c)
    if (*c != '~') text += *c;
  return text;
}

void addLine(pm::HWND dlg, const std::string& text) {
  pm::sendDlgItemMsg(dlg, DID_OPENURL_WHERE, pm::LM_INSERTITEM, pm::MPARAM(pm::LIT_END),
                     reinterpret_cast<pm::MPARAM>(text.c_str()));
}

pm::MRESULT openUrlInit(pm::HWND dlg) {
  XuSetEntryLimit(dlg, DID_OPENURL_URL, kTypingLimit);
  pm::setDlgItemText(dlg, DID_OPENURL_URL, browserState.currentUrl);
  addLine(dlg, "Open in this window");
  addLine(dlg, "Open in another window");
  size_t browsers = 0;
  for (int n = 1; n <= 4; ++n) {
    if (!settings.BrowserTitle[n - 1][0]) continue;
    addLine(dlg, "View with " + listTitle(settings.BrowserTitle[n - 1]));
    viewWithBrowsers[browsers++] = char('0' + n);
  }
  viewWithBrowsers[browsers] = 0;
  // The browsers may have changed since the line was chosen; the line then no longer exists.
  const int lines = int(pm::sendDlgItemMsg(dlg, DID_OPENURL_WHERE, pm::LM_QUERYITEMCOUNT));
  if (rememberedLine >= lines) rememberedLine = LINE_THIS_WINDOW;
  pm::sendDlgItemMsg(dlg, DID_OPENURL_WHERE, pm::LM_SELECTITEM, pm::MPARAM(rememberedLine), 1);
  XuCenterWindow(dlg);
  pm::setFocus(pm::windowFromId(dlg, DID_OPENURL_URL));
  XuSelectEntryText(dlg, DID_OPENURL_URL);
  return 1;
}

void cannotStart(pm::HWND dlg, const char* program) {
  std::string text = std::string("Could not start another browser window") + "\n<" + program + ">";
  XuMessageBox(dlg, 0, "Korvid - Information", text.c_str());
}

void openUrlOk(pm::HWND dlg) {
  const int line = int(pm::sshort1FromMp(pm::sendDlgItemMsg(dlg, DID_OPENURL_WHERE, pm::LM_QUERYSELECTION,
                                                            pm::MPARAM(pm::LIT_FIRST))));
  if (line >= 0) rememberedLine = line;
  char typed[256];
  CopyToField(typed, pm::queryDlgItemText(dlg, DID_OPENURL_URL).c_str(), 255);
  char url[256];
  CopyToField(url, CompleteAddress(typed));
  if (!typed[0]) return;
  if (line == LINE_THIS_WINDOW) {
    // A new navigation of its own: no record of an earlier link, no step in the history.
    browserState.requestSize = 0;
    browserState.historyNavigation = 0;
    LoadAddress(url, 0, 0);
    pm::dismissDlg(dlg, 1);
  } else if (line == LINE_NEW_WINDOW) {
    if (!StartBrowser(0, url)) cannotStart(dlg, browserState.programPath);
    pm::dismissDlg(dlg, 0);
  } else if (line >= LINE_FIRST_BROWSER && line - LINE_FIRST_BROWSER < int(strlen(viewWithBrowsers))) {
    const int n = viewWithBrowsers[line - LINE_FIRST_BROWSER] - '0';
    if (!StartBrowser(n, url)) cannotStart(dlg, settings.Browser[n - 1].exe);
    pm::dismissDlg(dlg, 0);
  }
}

pm::MRESULT openUrlProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG: return openUrlInit(dlg);
    case pm::WM_COMMAND:
      switch (pm::short1FromMp(mp1)) {
        case pm::DID_OK: openUrlOk(dlg); return 0;
        case pm::DID_CANCEL: pm::dismissDlg(dlg, 0); return 0;
        default: return 0;
      }
    case pm::WM_HELP: XuHelpShowPanel(&browserState.help, HELP_OPENURL); return 0;
    default: return pm::defDlgProc(dlg, msg, mp1, mp2);
  }
}

}  // namespace

int32_t OpenUrlDialog(pm::HWND owner) {
  const uint32_t result = pm::dlgBox(pm::HWND_DESKTOP, owner, openUrlProc, 0, DLG_OPENURL, nullptr);
  return result == 1 ? 1 : 0;
}
