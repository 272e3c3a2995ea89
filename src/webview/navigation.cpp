// Navigation: addresses turned into loads of the engine or handed to the outside programs,
// the scroll positions kept and given back, the link under the pointer, the page-done
// update of title, URL bar and commands, and the Backward/Forward history.
#include "webview/navigation.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "controls/xubuttonbar.h"
#include "controls/xucontrolwindow.h"
#include "controls/xuhoverbox.h"
#include "controls/xumenu.h"
#include "controls/xumsgbox.h"
#include "followed/followed.h"
#include "launcher/launcher.h"
#include "mainwindow/focus.h"
#include "mainwindow/pagestatus.h"
#include "platform/ctl_combo.h"
#include "platform/pointer.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/address.h"
#include "webview/mainthread.h"
#include "webview/pagefonts.h"
#include "webview/textfield.h"

namespace {

// Turns a request for an address into an engine load, an outside program or a wait for the running
// load to stop, then settles the window when the page arrives. FollowAddress makes that choice,
// and LoadAddress does the actual load, which the URL bar calls directly. The steps share
// browserState: requestSize above 0 means that request holds a record for the next load, and
// historyNavigation tells PageDone that Backward or Forward began it. PageDone adds other new
// pages to the followed links, whose store calls HistoryPush in turn.
constexpr uint16_t CMD_BACKWARD = 2010, CMD_FORWARD = 2011;
constexpr int32_t BTN_BACKWARD = 100, BTN_FORWARD = 101;
// What a shown document makes available.
constexpr uint16_t kDocumentCommands[] = {1014, 1015, 1016, 1017, 1030, 1040, 1013, 1050, 2015, 3070, 3080, 5010};
constexpr int32_t kDocumentButtons[] = {114, 103, 104, 105, 107, 108, 119};
// The browser's pointers for nothing, a link and a mail link while a page loads; the
// mail pointer also stands over mail links once the page is there.
constexpr uint32_t kLoadingPointers[] = {300, 310, 320};
constexpr int32_t POINTER_MAIL = 2;
constexpr size_t kAddressMax = 255;
// Room for raw text, wider than kAddressMax because NormalizeAddress trims before it cuts to 255
// characters. It also rewrites its argument, so callers hand it a copy of this size.
constexpr size_t kEntryMax = 511;

using DocPosEntry = int32_t (*)(pm::HWND, WXLoadRequest*);

BrowserState& state = browserState;

pm::HWND frameMenu() { return state.clientWindow ? XuFrameMenu(state.clientWindow) : 0; }

// Menu and button bar are tested separately, so either may be absent; a button of 0 changes the
// menu item alone.
void enableCommand(uint16_t command, int32_t button, bool on) {
  if (pm::HWND menu = frameMenu()) XuEnableMenuItem(menu, command, on);
  if (button && state.buttonBar.bar) XuButtonBarEnableButton(&state.buttonBar, button, on);
}

void enableDocumentCommands(bool on) {
  if (pm::HWND menu = frameMenu())
    for (uint16_t command : kDocumentCommands) XuEnableMenuItem(menu, command, on);
  if (state.buttonBar.bar)
    for (int32_t button : kDocumentButtons) XuButtonBarEnableButton(&state.buttonBar, button, on);
}

void hideHoverBox() {
  if (state.hoverBox.frame) XuHoverBoxShowFor(&state.hoverBox, state.pageWindow, 0, 0);
}

void information(const char* text) { XuMessageBox(state.clientWindow, 0, "Korvid - Information", text); }

void setWindowTitle(const char* topic) {
  if (!state.frameWindow) return;
  // The 16 extra characters hold the 9 of "Korvid - " and the final zero, so a full documentTitle
  // still fits.
  char title[sizeof state.documentTitle + 16];
  snprintf(title, sizeof title, "%s - %s", "Korvid", topic);
  pm::setWindowText(state.frameWindow, title);
}

// The two addresses that need settings before the engine can do anything with them.
bool refusedForSettings(const char* url) {
  if (StartsWithNoCase(url, "mailto:") && !settings.WXNetworkOpts.email[0]) {
    information("You MUST enter your email address before using mailto !\nLook under Options,Preferences,Addresses.");
    return true;
  }
  if (StartsWithNoCase(url, "newsrc") && (!settings.NewsGrp[0] || !settings.WXNetworkOpts.newsServer[0])) {
    information("You MUST edit your News preferences before using News !\nLook under Options,Preferences,Addresses.");
    return true;
  }
  return false;
}

// The scroll position of the page being left goes into its followed-links entry: the
// first word from offset 292 of a load request, the second from offset 288.
void keepScrollPosition() {
  FollowedLink* entry = FollowedLinkAt(state.currentVisit);
  if (!entry) return;
  // Zeroed first, so that a failed query leaves 0,0, which restoreScrollPosition takes as nothing
  // kept, and not the position of an earlier visit.
  entry->position[0] = entry->position[1] = 0;
  if (!state.docPosAvailable || !state.docPosEntry) return;
  WXLoadRequest scratch{};
  if (reinterpret_cast<DocPosEntry>(state.docPosEntry)(state.viewWindow, &scratch) == 0) {
    entry->position[0] = scratch.scrollY;
    entry->position[1] = scratch.scrollX;
  }
}

// Puts a position kept for address into the load request, making the record when there is
// none; true when the record was made here.
bool restoreScrollPosition(const char* address) {
  if (!state.docPosAvailable) return false;
  const FollowedLink* entry = FollowedLinkAt(FollowedLinksFind(address));
  if (!entry || (entry->position[0] == 0 && entry->position[1] == 0)) return false;
  bool made = false;
  // A record the engine supplied for the link is kept and only its scroll fields are overwritten.
  // The result is then false, so LoadAddress still passes 1 and does not drop the record as its
  // own.
  if (state.requestSize == 0) {
    state.request = WXLoadRequest{};
    state.requestSize = sizeof(WXLoadRequest);
    made = true;
  }
  state.request.scrollY = entry->position[0];
  state.request.scrollX = entry->position[1];
  return made;
}

void startTool(const char* address, int32_t kind) {
  char normalized[kAddressMax + 1];
  char given[kEntryMax + 1];
  CopyToField(given, address);
  CopyToField(normalized, NormalizeAddress(given));
  StartExternalTool(state.clientWindow, normalized, kind);
}

// Steps shared by a click and a pending navigation: the engine's request record of the
// link, the question while a download runs, then the address is followed.
void followLink(const WXLinkRef* link, const char* url) {
  int32_t size = wxViewQueryLinkRequestLen(state.viewWindow, link);
  // Cleared before the query, so that a link without a record, or a failed query, cannot send the
  // previous link's record along. requestSize becomes positive again only when the engine has
  // filled request.
  state.requestSize = 0;
  if (size > 0) {
    state.request = WXLoadRequest{};
    // Asks for no more than request can hold, should the engine's record be longer.
    uint32_t wanted = size < int32_t(sizeof state.request) ? uint32_t(size) : uint32_t(sizeof state.request);
    if (wxViewQueryLinkRequest(state.viewWindow, link, &state.request, wanted) == 0) state.requestSize = int32_t(wanted);
  }
  if (state.downloadUnderway == 1 &&
      XuMessageBox(state.clientWindow, 2, "Korvid - Download", "A download is underway\nDo you wish to cancel it ?") != 1)
    return;
  FollowAddress(url);
}

void showHistoryEntry(int32_t slot) {
  const FollowedLink* entry = FollowedLinkAt(state.historyStack[slot]);
  if (!entry) return;
  // The position moves before the load, and historyNavigation makes PageDone set the buttons from
  // it without adding a new visit. The stack above this slot therefore survives, and Forward can
  // return to it.
  state.historyPosition = slot;
  state.historyNavigation = 1;
  state.requestSize = 0;
  char url[sizeof entry->url];
  CopyToField(url, entry->url);
  FollowAddress(url);
}

// Loads the three pointers on first use and keeps them for later calls. kind indexes the array
// unchecked; SetViewPointers limits it to 0 to 2 beforehand.
pm::HPOINTER loadingPointer(int32_t kind) {
  static pm::HPOINTER pointers[3];
  static bool loaded = false;
  if (!loaded) {
    for (int i = 0; i < 3; ++i) pointers[i] = pm::loadPointer(0, kLoadingPointers[i]);
    loaded = true;
  }
  return pointers[kind];
}

void showLinkUnderPointer(const char* url) {
  // Kept as the engine gave it, not normalized, because OnPointerMoved compares it with the
  // engine's next answer.
  CopyToField(state.hoverUrl, url);
  SetViewPointers(StartsWithNoCase(url, "mailto:") ? POINTER_MAIL : 1);
  char copy[sizeof state.hoverUrl];
  CopyToField(copy, url);
  // A link to the address being loaded or last loaded gets no hover box, only the status text. The
  // comparison needs the normalized form, since loadingUrl is stored that way.
  if (strcasecmp(NormalizeAddress(copy), state.loadingUrl) == 0) {
    hideHoverBox();
    ShowStatusText(state.loadingUrl);
    return;
  }
  if (state.hoverBox.frame) {
    XuHoverBoxSetText(&state.hoverBox, url);
    if (state.showHover == 1) XuHoverBoxShowFor(&state.hoverBox, state.pageWindow, 0, 1);
    else hideHoverBox();
  }
  ShowStatusText(url);
}

}  // namespace

void FollowAddress(const char* url) {
  if (!url || !*url) return;
  // The outside programs are tried before the busy test, so handing an address to one of them does
  // not stop a running load.
  if (StartsWithNoCase(url, "ftp://") && settings.ExtDL == 1) return startTool(url, TOOL_DOWNLOAD);
  if (StartsWithNoCase(url, "mailto:") && settings.ExtEmail == 1) return startTool(url, TOOL_EMAIL);
  if (StartsWithNoCase(url, "newsrc") && settings.ExtNews == 1) return startTool(url, TOOL_NEWS);
  if (wxViewQueryBusy(state.viewWindow) == 1) {
    // The load starts once the engine reports the stop (BRM_FOLLOWPENDING).
    char given[kEntryMax + 1];
    CopyToField(given, url);
    CopyToField(state.deferredUrl, NormalizeAddress(given));
    // Set before the stop is asked for, so that a PageDone for the stopped load finds it and
    // leaves requestSize alone. The link's record is then still there for the deferred load.
    state.deferredPending = 1;
    wxViewStop(state.viewWindow);
    return;
  }
  LoadAddress(url, 0, 0);
}

void LoadAddress(const char* url, int32_t reload, int32_t forceImages) {
  MainThreadAgentCreate();
  if (!url || refusedForSettings(url)) return;
  char given[kEntryMax + 1];
  CopyToField(given, url);
  CopyToField(state.loadingUrl, NormalizeAddress(given));
  if (!state.loadingUrl[0]) return;
  char address[sizeof state.loadingUrl];
  CopyToField(address, state.loadingUrl);
  hideHoverBox();
  // Must precede the load, while the engine still shows the page being left. It also precedes the
  // restore, so a reload of the same address can pick up the position just kept.
  keepScrollPosition();
  // Set anew for each load, so forceImages counts for this one and the next returns to
  // autoloadGraphics.
  SetImageLoading(forceImages == 1 ? 1 : state.autoloadGraphics);
  const bool madeHere = restoreScrollPosition(address);
  const WXLoadRequest* record = state.requestSize > 0 ? &state.request : nullptr;
  // A record of the engine's own resolves its link with 1; one made here carries only the
  // position.
  const int32_t r = !record ? reload : madeHere ? 0 : 1;
  // A load asked for now replaces one that waits for the running load to stop.
  state.deferredPending = 0;
  const int32_t result = wxViewLoadURL(state.viewWindow, address, r, record);
  // The position record served this load alone.
  if (madeHere) state.requestSize = 0;
  // After a refusal the findings, the animation and the event stay untouched, but loadingUrl
  // already names the new address and a deferred load has been dropped.
  if (result == -1) return;
  state.foundFrameset = state.foundAppletOrObject = state.foundScript = 0;
  InvalidatePageStatus();
  if (state.useAnimation == 1 && state.animation.window) XuControlWindowStart(&state.animation);
  ShowStatusText(state.loadingUrl);
  if (settings.LookNonConfirm == 1) {
    state.tagCheckPending = 1;
  } else {
    // With no tag check to follow, documentEvent is left posted, so a thread waiting on it goes on
    // at once.
    state.tagCheckPending = 0;
    state.documentEvent.post();
  }
}

void PageDone() {
  MainThreadAgentCreate();
  // A download leaves the page in place, so title, history and commands are not touched while one
  // is underway.
  if (state.downloadUnderway == 1) return;
  char url[256] = "";
  // Emptied first, so a failed title query cannot show the previous page's title under the new
  // address.
  state.documentTitle[0] = 0;
  wxViewQueryTitle(state.viewWindow, state.documentTitle, 256);
  wxViewQueryURL(state.viewWindow, url, sizeof url);
  if (!url[0]) {
    setWindowTitle("No URL loaded");
    ShowStatusText("");
    enableDocumentCommands(false);
    state.pageShown = 0;
  } else {
    // A reload of the same address, letter case ignored, adds no visit and leaves title and URL
    // bar as they are.
    if (strcasecmp(url, state.currentUrl) != 0) {
      CopyToField(state.currentUrl, url);
      // After an entry in the URL bar the combo keeps the completed typed address, even if the
      // engine reports another one for the page.
      if (state.presentationMode != 1 && state.urlCombo)
        pm::setWindowText(state.urlCombo, state.typedPending == 1 ? state.typedUrl : state.currentUrl);
      setWindowTitle(state.documentTitle);
      if (state.historyNavigation == 0) {
        // A record that a load stopped for a waiting one still serves that one.
        if (state.deferredPending != 1) state.requestSize = 0;
        // Comes before the two button updates because the store calls HistoryPush, which sets
        // historyTop. Backward needs a top of at least 1, that is two pages; Forward goes off
        // because the push has made this page the newest.
        FollowedLinksAdd(1);
        enableCommand(CMD_BACKWARD, BTN_BACKWARD, state.historyTop >= 1);
        enableCommand(CMD_FORWARD, BTN_FORWARD, false);
      }
    }
    // Backward or Forward has moved in the history, also to a page of the same address.
    if (state.historyNavigation == 1) {
      state.currentVisit = FollowedLinksFind(state.currentUrl);
      enableCommand(CMD_BACKWARD, BTN_BACKWARD, state.historyPosition > 0);
      enableCommand(CMD_FORWARD, BTN_FORWARD, state.historyPosition < state.historyTop);
    }
    ShowStatusText(state.currentUrl);
    enableDocumentCommands(true);
    state.pageShown = 1;
  }
  // Backward and Forward mark the next page-done update alone, whatever it finds.
  state.historyNavigation = 0;
  InvalidatePageStatus();
  state.typedPending = 0;
  if (state.presentationMode == 1) FocusView();
  else SetKeyboardFocus();
  state.firstLoadSeen = 1;
}

// An out-of-range kind counts as 0. While the engine is busy only slot 1 is set, with the loading
// pointer for kind. Otherwise all four slots are written, which removes a loading pointer left in
// slot 1; slot 2 gets the mail pointer only for kind 2.
void SetViewPointers(int32_t kind) {
  if (kind < 0 || kind > POINTER_MAIL) kind = 0;
  pm::HWND view = state.viewWindow;
  if (wxViewQueryBusy(view) == 1) {
    wxViewSetPointer(view, 1, loadingPointer(kind));
    return;
  }
  wxViewSetPointer(view, 0, nullptr);
  wxViewSetPointer(view, 1, nullptr);
  wxViewSetPointer(view, 2, kind == POINTER_MAIL ? loadingPointer(POINTER_MAIL) : nullptr);
  wxViewSetPointer(view, 3, nullptr);
}

void OnPointerMoved(pm::MPARAM position) {
  const int32_t x = pm::sshort1FromMp(position), y = pm::sshort2FromMp(position);
  WXLinkRef link{-1, 0};
  char url[256] = "";
  const bool onLink = wxViewQueryLinkAt(state.viewWindow, x, y, &link) == 0;
  const bool readable = onLink && wxViewQueryLinkURL(state.viewWindow, &link, url, sizeof url) == 0;
  if (!readable) url[0] = 0;
  // Repeated reports from the same point end here. The address is compared too, because the page
  // can change under a resting pointer.
  if (x == state.lastPointerX && y == state.lastPointerY && strcasecmp(url, state.hoverUrl) == 0) return;
  state.lastPointerX = x;
  state.lastPointerY = y;
  if (!onLink) {
    hideHoverBox();
    // Without this, a pointer resting where a link used to be would never match the test above,
    // and each report would run the whole update again.
    state.hoverUrl[0] = 0;
    if (state.pageShown == 0) ShowStatusText(state.loadingUrl);
  } else if (!readable) {
    ShowStatusText(state.loadingUrl);
    if (state.pageShown == 1) SetViewPointers(0);
    hideHoverBox();
  } else {
    showLinkUnderPointer(url);
  }
}

void OnLinkClicked(const WXClick* click) {
  if (!click) return;
  FocusView();
  if (wxViewQueryLinkAt(state.viewWindow, click->x, click->y, &state.lastClickLink) != 0) {
    wxViewQueryStatus(state.viewWindow);
    return;
  }
  // Tested after the link query, so a click of this kind still leaves its link in lastClickLink
  // though it is not followed.
  if (click->kind == WXCLICK_NOFOLLOW) return;
  char url[256];
  if (wxViewQueryLinkURL(state.viewWindow, &state.lastClickLink, url, sizeof url) != 0) return;
  followLink(&state.lastClickLink, url);
}

// WXLINK_PENDING takes the place of a link reference in the same engine queries a click uses. A
// length of 0 or less means there is no target, and nothing happens.
void OnFollowPending() {
  if (wxViewQueryLinkURLLen(state.viewWindow, WXLINK_PENDING) <= 0) return;
  char url[256];
  if (wxViewQueryLinkURL(state.viewWindow, WXLINK_PENDING, url, sizeof url) != 0) return;
  followLink(WXLINK_PENDING, url);
}

void GoBackward() {
  if (state.historyPosition > 0) showHistoryEntry(state.historyPosition - 1);
  else enableCommand(CMD_BACKWARD, BTN_BACKWARD, false);
}

void GoForward() {
  if (state.historyPosition < state.historyTop) showHistoryEntry(state.historyPosition + 1);
  else enableCommand(CMD_FORWARD, BTN_FORWARD, false);
}

void UrlBarEntry() {
  const pm::HWND combo = state.urlCombo;
  if (!combo) return;
  char text[kEntryMax + 1];
  CopyToField(text, pm::queryWindowText(combo).c_str());
  char address[kEntryMax + 16];
  char item[kEntryMax + 1] = "";
  const int32_t selected = int32_t(pm::sendMsg(combo, pm::LM_QUERYSELECTION, pm::mpFrom2Short(pm::LIT_FIRST, 0), 0));
  if (selected >= 0)
    pm::sendMsg(combo, pm::LM_QUERYITEMTEXT, pm::mpFrom2Short(selected, sizeof item), reinterpret_cast<pm::MPARAM>(item));
  // Text equal to the selected item was picked from the list, so it is only completed. Other text
  // counts as typed: it is normalized, shown in the combo and remembered for PageDone. Typing
  // "a.b\c" shows "a.b/c", while typedUrl and the load get it with the web prefix in front.
  if (selected >= 0 && strcmp(item, text) == 0) {
    CopyToField(address, CompleteAddress(item));
  } else {
    char normalized[kAddressMax + 1];
    CopyToField(normalized, NormalizeAddress(text));
    pm::setWindowText(combo, normalized);
    CopyToField(address, CompleteAddress(normalized));
    // NormalizeAddress changes the text it is given, so it works on a copy and address stays as
    // completed for the load.
    char completed[sizeof address];
    CopyToField(completed, address);
    CopyToField(state.typedUrl, NormalizeAddress(completed));
    state.typedPending = 1;
  }
  // Drops any link record and history mark left from an earlier request, so this load carries
  // neither and counts as a new visit.
  state.requestSize = 0;
  state.historyNavigation = 0;
  LoadAddress(address, 0, 0);
}

// Pushing cuts off everything forward of the current slot. With the stack 4, 7, 9 and position 0,
// pushing 12 gives 4, 12 with position and top both 1.
void HistoryPush(int32_t index) {
  if (state.historyPosition < -1) state.historyPosition = -1;
  // A full stack keeps the newest pages: the oldest slot goes.
  if (state.historyPosition >= BROWSER_HISTORY - 1) {
    memmove(state.historyStack, state.historyStack + 1, (BROWSER_HISTORY - 1) * sizeof state.historyStack[0]);
    // One below the last slot, because the push that follows advances first and so writes the slot
    // just freed at the end.
    state.historyPosition = BROWSER_HISTORY - 2;
  }
  state.historyStack[++state.historyPosition] = index;
  state.historyTop = state.historyPosition;
}

// Compacts the stack in place: index 0 is the dropped page, and every other index goes down by
// one. With 0, 3, 0, 1 and position 2, the result is 2, 0 with top 1 and position 0. Writing at
// kept is possible because it never passes slot.
void HistoryDropOldest() {
  int32_t kept = 0, position = -1;
  const int32_t top = state.historyTop < BROWSER_HISTORY ? state.historyTop : BROWSER_HISTORY - 1;
  for (int32_t slot = 0; slot <= top; ++slot) {
    if (state.historyStack[slot] > 0) state.historyStack[kept++] = state.historyStack[slot] - 1;
    // If the current slot was kept, this is its new place; if it was dropped, the nearest kept
    // slot before it, or -1 when there is none.
    if (slot == state.historyPosition) position = kept - 1;
  }
  state.historyTop = kept - 1;
  state.historyPosition = position;
  // A visit at index 0 becomes -1, as its entry is gone; a negative value stays.
  if (state.currentVisit >= 0) --state.currentVisit;
}

void HistoryClear() {
  // -1 in both makes the next push land in slot 0 and keeps GoBackward and GoForward from reading
  // the stack.
  state.historyPosition = state.historyTop = -1;
  enableCommand(CMD_BACKWARD, BTN_BACKWARD, false);
  enableCommand(CMD_FORWARD, BTN_FORWARD, false);
}
