// The QuickList's commands by id, the tree's notifications (opening, emphasis, direct
// editing, dragging), the menu states and the item dialog 1000.
#include "quicklist/quicklistcommands.h"

#include <cstring>
#include <string>

#include "controls/xuclipboard.h"
#include "controls/xucontainer.h"
#include "controls/xuhelp.h"
#include "controls/xumenu.h"
#include "controls/xumsgbox.h"
#include "controls/xustatusbar.h"
#include "controls/xuwindow.h"
#include "dialogs/dialog.h"
#include "mainwindow/popups.h"
#include "platform/dialog.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"
#include "quicklist/bookmarks.h"
#include "quicklist/quicklistfile.h"
#include "quicklist/quicklistimport.h"
#include "quicklist/webmap.h"
#include "state/browserstate.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

using pm::HWND;
using pm::MPARAM;
using pm::MRESULT;

// Commands and notifications arrive by separate entrances: QuickListCommand runs the function that
// kCommands pairs with an id, and QuickListNotify hands a container notification to its handler.
// Commands start from the selected item, notifications from a record that itemIn turns back into
// an item, or into nullptr once it has left the tree. The item dialog works on a buffer of its
// caller, and the tree changes only after OK. Two things outlive a call: the link that copy or cut
// leaves in QuickListCopyBuffer for paste, and the item that a drag-over leaves in dragged for the
// drop.
constexpr int32_t kFloating = 2;
constexpr int32_t kItemHelp = 5120;
// Limits typing only. The field itself holds 127 bytes and a terminating zero, so titles from
// other sources may be longer than this.
constexpr int32_t kTitleTyped = 80;
constexpr size_t kClipboardText = 511;

BrowserState& state = browserState;

// The floating window's variants of the commands and notifications.
bool isFloatingWindow(HWND window) { return window && window == state.quickListClient; }

QuickListItem* selected() { return QuickListSelectedItem(); }

// ---- The commands ----

void showDocument(HWND window) {
  // Posts the notification that opening an item in the tree sends, so both ways end in opened. The
  // message is handled later, and itemIn then checks the record again in case the item has gone by
  // that time.
  if (QuickListItem* item = selected())
    pm::postMsg(window, XUM_CONTAINERNOTIFY, pm::mpFrom2Short(QUICKLIST_ID, pm::CN_ENTER),
                reinterpret_cast<MPARAM>(QuickListRecordOfItem(item)));
}

void addCurrentDocument(HWND) {
  // Without a page there is nothing to add, whatever starts the command.
  if (state.currentUrl[0]) QuickListAddLink(state.documentTitle, state.currentUrl);
}

// The dialog fills a buffer on the stack and the item is inserted only after OK. Inserting first
// would cost a place on every Cancel, because removed items do not give theirs back. The insertion
// looks at the selection as it is after the dialog, and gives nullptr when there is none or the
// tree is full.
void addFromDialog(HWND window, int32_t kind, const char* comment) {
  if (!selected()) return;
  QuickListItem buffer{};
  QuickListFillItem(&buffer, kind, "", comment);
  if (QuickListItemDialog(window, &buffer) != 1) return;
  QuickListItem* item = kind == QUICKLIST_FOLDER ? QuickListInsertFolder(QUICKLIST_AT_SELECTION)
                                                 : QuickListInsertLink(QUICKLIST_AT_SELECTION);
  if (!item) return;
  QuickListFillItem(item, kind, buffer.title, buffer.link);
  QuickListShowItem(item);
}

void addLink(HWND window) { addFromDialog(window, QUICKLIST_LINK, ""); }

// The comment a new folder starts with tells which window made it.
void addFolder(HWND window) {
  addFromDialog(window, QUICKLIST_FOLDER, isFloatingWindow(window) ? "-----------" : "--------------");
}

void edit(HWND window) {
  QuickListItem* item = selected();
  if (!item) return;
  // Editing a copy leaves the item untouched on Cancel. After OK only title and link go back, so a
  // visit recorded while the dialog was open is not overwritten by the older count in the buffer.
  QuickListItem buffer = *item;
  // The other window stays usable while the dialog runs; the item may be gone after it.
  if (QuickListItemDialog(window, &buffer) != 1 || !QuickListItemOfRecord(QuickListRecordOfItem(item)))
    return;
  QuickListSetText(item->title, buffer.title);
  QuickListSetText(item->link, buffer.link);
  QuickListShowItem(item);
}

void remove(HWND window) {
  QuickListItem* item = selected();
  if (!item) return;
  std::string text = std::string("Delete <") + item->title + ">";
  // Only the question differs between the windows: QuickListRemoveItem takes a folder's contents
  // with it in either case.
  if (item->kind == QUICKLIST_FOLDER && !isFloatingWindow(window)) text += " and all underlying folders/links.";
  text += "\nAre you sure?";
  if (XuMessageBox(window, 2, "Korvid - Delete Quicklist item", text.c_str()) == 1 &&
      QuickListItemOfRecord(QuickListRecordOfItem(item)))
    QuickListRemoveItem(item);
}

// A link goes whole into the copy buffer; a folder is refused with the error beep.
QuickListItem* copied(HWND window, const char* title, const char* refusal) {
  QuickListItem* item = selected();
  if (!item) return nullptr;
  if (item->kind == QUICKLIST_FOLDER) {
    pm::alarm(pm::WA_ERROR);
    XuMessageBox(window, 0, title, refusal);
    return nullptr;
  }
  // Overwrites what was copied before. As folders have been turned away above, the buffer's kind
  // becomes QUICKLIST_LINK here, which is what lets paste run.
  QuickListCopyBuffer = *item;
  return item;
}

void copy(HWND window) { copied(window, "Korvid - Copy Quicklist item", "Cannot copy folder"); }

// The link is in the copy buffer before it leaves the tree. A refused folder comes back as nullptr
// and so is not removed either.
void cut(HWND window) {
  if (QuickListItem* item = copied(window, "Korvid - Cut Quicklist item", "Cannot cut folder"))
    QuickListRemoveItem(item);
}

void paste(HWND) {
  // Both checks come before the insertion, which would already use up one of the 250 places.
  if (!selected() || QuickListCopyBuffer.kind == QUICKLIST_EMPTY) return;
  QuickListItem* item = QuickListInsertLink(QUICKLIST_AT_SELECTION);
  if (!item) return;
  *item = QuickListCopyBuffer;
  item->kind = QUICKLIST_LINK;
  // A save sets the mark to 1 on the selected item, so a link copied after that brings the mark
  // along; the pasted one must not claim the selection. Dates and visit count are kept from the
  // original, and the buffer stays filled for further pastes.
  item->selectionMark = 0;
  QuickListShowItem(item);
}

void pasteFromClipboard(HWND window) {
  if (!XuClipboardHasText(window)) return;
  const char* text = XuClipboardGetText(window);
  if (!text) return;
  char first[kClipboardText + 1];
  // The text serves as title and URL alike. This bound only protects the local array;
  // QuickListAddLink makes each one line and cuts it to 127 bytes, so 300 bytes of text pass here
  // whole and are shortened there.
  CopyToField(first, text);
  QuickListAddLink(first, first);
}

void addClickedLink(HWND) {
  if (state.lastClickUrl[0]) QuickListAddLink(state.lastClickUrl, state.lastClickUrl);
}

void save(HWND) { QuickListSave(); }

struct Command {
  uint16_t id;
  void (*run)(HWND window);
};

const Command kCommands[] = {
    {8000, showDocument},
    {5010, addCurrentDocument},
    {8005, addLink},
    {8006, addFolder},
    {8011, edit},
    {8012, remove},
    {8015, copy},
    {8016, cut},
    {8017, paste},
    {8018, pasteFromClipboard},
    {8021, CreateWebMapCommand},
    {5030, ImportExploreQuickListDialog},
    {4070, ImportOldQuickListDialog},
    {4050, ImportExploreNewsDialog},
    {QUICKLIST_CMD_IMPORT_BOOKMARKS, ImportBookmarksCommand},
    {QUICKLIST_CMD_EXPORT_BOOKMARKS, ExportBookmarksCommand},
    {5040, save},
    {9050, addClickedLink},
};

// ---- The notifications ----

QuickListItem* itemIn(MPARAM mp2) { return QuickListItemOfRecord(reinterpret_cast<pm::RECORDCORE*>(mp2)); }

// A link opened in the docked pane counts as a visit; one opened in the floating window
// does not.
MRESULT opened(HWND window, QuickListItem* item) {
  if (!item || item->kind != QUICKLIST_LINK) return 0;
  state.requestSize = 0;
  state.historyNavigation = 0;
  // With the list in its own window, the main frame is activated before the address is followed.
  if (state.quickListPosition == kFloating && state.frameWindow) pm::setActiveWindow(state.frameWindow);
  if (!isFloatingWindow(window)) QuickListRecordVisit(item);
  char url[sizeof item->link];
  CopyToField(url, item->link);
  FollowAddress(url);
  return 0;
}

MRESULT emphasisMoved(HWND window, QuickListItem* item) {
  if (!isFloatingWindow(window) || !item) return 0;
  // The notification also comes for a record that loses its emphasis. Testing the attribute keeps
  // such a record from putting its link, or a folder's comment, over that of the newly selected
  // one.
  if (QuickListRecordOfItem(item)->flRecordAttr & pm::CRA_SELECTED)
    XuStatusBarSetTexts(&state.quickListStatusBar, item->link, "");
  return 0;
}

MRESULT titleEdited(QuickListItem* item) {
  QuickListTitleEdited(item);
  return 0;
}

// The item a drag carries and the one under the pointer when the drop was last allowed.
QuickListItem* dragged = nullptr;
QuickListItem* dropTarget = nullptr;

MRESULT draggedOver(MPARAM mp2) {
  auto* over = reinterpret_cast<const pm::CNRDRAGINFO*>(mp2);
  // Clearing first means that a position which refuses the drop leaves nothing behind for dropped
  // to move. A drag from another window gets DOR_NEVERDROP, while an unsuitable target in this
  // tree gets DOR_NODROP, since the next record may be a good one.
  dragged = dropTarget = nullptr;
  if (!over || !over->pDragInfo || over->pDragInfo->hwndSource != state.quickListListWindow)
    return pm::mpFrom2Short(pm::DOR_NEVERDROP, 0);
  QuickListItem* item = QuickListItemOfRecord(reinterpret_cast<pm::RECORDCORE*>(over->pDragInfo->item.ulItemID));
  QuickListItem* target = QuickListItemOfRecord(over->pRecord);
  if (!QuickListCanMove(item, target)) return pm::mpFrom2Short(pm::DOR_NODROP, 0);
  dragged = item;
  dropTarget = target;
  return pm::mpFrom2Short(pm::DOR_DROP, pm::DO_MOVE);
}

MRESULT dropped(QuickListItem* target) {
  // The drop names only its target, so the moving item comes from the last drag-over. It is taken
  // out of the variable before the move, and a second drop without a new drag-over does nothing.
  // The item is looked up again because it may have been removed in between.
  QuickListItem* item = dragged;
  dragged = dropTarget = nullptr;
  if (item && target && QuickListItemOfRecord(QuickListRecordOfItem(item))) QuickListMoveItem(item, target);
  return 0;
}

// ---- The item dialog ----

void showField(HWND dlg, uint16_t id, const char* text) {
  pm::setDlgItemText(dlg, id, text);
  pm::enableWindow(pm::windowFromId(dlg, id), false);
}

MRESULT itemInit(HWND dlg, QuickListItem* buffer) {
  pm::setWindowPtr(dlg, pm::QWL_USER, reinterpret_cast<MPARAM>(buffer));
  XuSetEntryLimit(dlg, QLI_TITLE, kTitleTyped);
  XuSetEntryLimit(dlg, QLI_LINK, sizeof buffer->link - 1);
  pm::setDlgItemText(dlg, QLI_TITLE, buffer->title);
  pm::setDlgItemText(dlg, QLI_LINK, buffer->link);
  showField(dlg, QLI_FIRST, buffer->firstVisit);
  showField(dlg, QLI_LATEST, buffer->latestVisit);
  showField(dlg, QLI_VISITS, std::to_string(buffer->visits).c_str());
  pm::setDlgItemText(dlg, QLI_LINK_LABEL, buffer->kind == QUICKLIST_FOLDER ? "Comment:" : "Link:");
  XuCenterWindow(dlg);
  return 0;
}

// The fields are read up to the size of the item's texts, so that a title longer than can
// be typed, from a file or the page, stays whole when only the link is changed.
MRESULT itemOk(HWND dlg, QuickListItem* buffer) {
  // The title is tested in a local array, so an empty one leaves the buffer unchanged and the
  // dialog open for another try.
  char title[sizeof buffer->title];
  QuickListSetText(title, pm::queryDlgItemText(dlg, QLI_TITLE).c_str());
  if (!title[0]) {
    XuMessageBox(dlg, 0, "Korvid - Information", "Title cannot be empty !");
    return 0;
  }
  memcpy(buffer->title, title, sizeof title);
  QuickListSetText(buffer->link, pm::queryDlgItemText(dlg, QLI_LINK).c_str());
  pm::dismissDlg(dlg, 1);
  return 0;
}

MRESULT itemCommand(HWND dlg, QuickListItem* buffer, uint16_t id) {
  if (id == pm::DID_OK) return itemOk(dlg, buffer);
  if (id == pm::DID_CANCEL) pm::dismissDlg(dlg, 0);
  return 0;
}

MRESULT ItemDlgProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  if (msg == pm::WM_INITDLG) return itemInit(dlg, reinterpret_cast<QuickListItem*>(mp2));
  auto* buffer = reinterpret_cast<QuickListItem*>(pm::queryWindowPtr(dlg, pm::QWL_USER));
  // Messages that arrive before WM_INITDLG has stored the buffer find no pointer and take the
  // default handling.
  if (!buffer) return pm::defDlgProc(dlg, msg, mp1, mp2);
  switch (msg) {
    case pm::WM_COMMAND: return itemCommand(dlg, buffer, pm::short1FromMp(mp1));
    case pm::WM_HELP: XuHelpShowPanel(&state.help, kItemHelp); return 0;
    default: return pm::defDlgProc(dlg, msg, mp1, mp2);
  }
}

}  // namespace

bool QuickListCommand(HWND window, uint16_t command) {
  for (const Command& c : kCommands) {
    if (c.id != command) continue;
    c.run(window);
    return true;
  }
  return false;
}

constexpr uint16_t kQuickListPopup = 259;

MRESULT QuickListNotify(HWND window, MPARAM mp1, MPARAM mp2) {
  // mp1 carries the control's id in its low half and the notification code in its high half. What
  // mp2 points to depends on the code: a CNRDRAGINFO for a drag-over, a record where itemIn is
  // used.
  if (pm::short1FromMp(mp1) != QUICKLIST_ID) return 0;
  switch (pm::short2FromMp(mp1)) {
    // The popup is the window's own: menu 259 in the main window and the floating one alike.
    case pm::CN_CONTEXTMENU: ShowQuickListPopup(window, kQuickListPopup); return 0;
    case pm::CN_ENTER: return opened(window, itemIn(mp2));
    case pm::CN_EMPHASIS: return emphasisMoved(window, itemIn(mp2));
    case pm::CN_ENDEDIT: return titleEdited(itemIn(mp2));
    case pm::CN_DRAGOVER: return draggedOver(mp2);
    case pm::CN_DROP: return dropped(itemIn(mp2));
    default: return 0;
  }
}

void QuickListMenuStates(HWND menu) {
  if (!menu) return;
  // Only the copy buffer decides here. Paste can be enabled with nothing selected, and then
  // returns without a change.
  XuEnableMenuItem(menu, 8017, QuickListCopyBuffer.kind != QUICKLIST_EMPTY);
  XuEnableMenuItem(menu, 5010, state.pageShown == 1);
}

int32_t QuickListItemDialog(HWND owner, QuickListItem* buffer) {
  uint32_t result = pm::dlgBox(pm::HWND_DESKTOP, owner, ItemDlgProc, 0, DLG_QUICKLIST_ITEM, buffer);
  // Any result other than 1, a dialog that failed to open included, counts as Cancel for the
  // callers.
  return result == 1 ? 1 : 0;
}
