// The QuickList: the one bookmark tree of the process, its items living in the records of
// the container browserState.quickList, and the operations the rest of the browser calls.
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/ctl_container.h"
#include "platform/pmtypes.h"

constexpr int32_t QUICKLIST_ID = 1105;
constexpr int32_t QUICKLIST_PLACES = 250;
constexpr int32_t QUICKLIST_RECORD_DATA = 312;   // bytes behind each container record
constexpr int32_t QUICKLIST_FOLDER = 0, QUICKLIST_LINK = 1, QUICKLIST_EMPTY = 9;

// One node of the tree. The texts are UTF-8 without line ends.
struct QuickListItem {
  int32_t kind;            // QUICKLIST_FOLDER or QUICKLIST_LINK; QUICKLIST_EMPTY in the copy buffer
  char title[128];
  char link[128];          // a link's URL, a folder's comment
  char firstVisit[16];     // YYYYMMDD
  char latestVisit[16];
  int32_t visits;
  int32_t selectionMark;   // 1 on the item selected when the file was written
};
static_assert(sizeof(QuickListItem) <= QUICKLIST_RECORD_DATA);

// What Copy and Cut keep for Paste; its kind is QUICKLIST_EMPTY until something is copied.
extern QuickListItem QuickListCopyBuffer;

// Where an insertion goes: last in a given folder (nullptr: the top level), or at the
// selection: last inside a selected folder, directly after a selected link.
enum QuickListPlacement : int32_t { QUICKLIST_LAST_IN_FOLDER = 2, QUICKLIST_AT_SELECTION = 3 };

// Creates the container of the tree in owner with its 250 places, icons and tree marks,
// and takes quickListWindow and quickListListWindow from it (start-up).
void QuickListCreate(pm::HWND owner);
void QuickListDestroy();

// Insertions give a new item whose fields the caller fills before QuickListShowItem; none
// when all places are taken or the placement needs a selection and there is none.
QuickListItem* QuickListInsertRoot();
// The root of a new QuickList: "Korvid QuickList", dated today, shown; nullptr when full.
QuickListItem* QuickListInsertDefaultRoot();
QuickListItem* QuickListInsertFolder(QuickListPlacement placement, QuickListItem* folder = nullptr);
QuickListItem* QuickListInsertLink(QuickListPlacement placement, QuickListItem* folder = nullptr);
// Shows the title and the icon of the item's kind: the folder icon, or ClassifyLink's.
void QuickListShowItem(QuickListItem* item);
// A folder goes with everything inside it; the places are not given back.
void QuickListRemoveItem(QuickListItem* item);
// Empties the tree and makes all 250 places free again.
void QuickListRemoveAll();

QuickListItem* QuickListSelectedItem();
QuickListItem* QuickListFirstTopLevel();
QuickListItem* QuickListFirstChild(QuickListItem* folder);
QuickListItem* QuickListNextSibling(QuickListItem* item);
// The folder holding the item; nullptr for a top-level item.
QuickListItem* QuickListParent(QuickListItem* item);
void QuickListExpand(QuickListItem* folder);
void QuickListSelect(QuickListItem* item);

// A link at the selection, dated today, with title and url each made one line and cut to
// 127 bytes; nullptr when nothing could be added.
QuickListItem* QuickListAddLink(const char* title, const char* url);
// The link is being opened from the tree: first visit (when empty) and latest visit today,
// one visit more. The item is not redrawn.
void QuickListRecordVisit(QuickListItem* item);

// The item of a record that a notification of the tree names; nullptr when the record is
// none or no longer in the tree.
QuickListItem* QuickListItemOfRecord(pm::RECORDCORE* record);
pm::RECORDCORE* QuickListRecordOfItem(QuickListItem* item);

// Moves item (with all it holds) into folder target as its last item, or directly after
// link target. 0, and nothing moves, when target is the item itself or lies inside it.
int32_t QuickListMoveItem(QuickListItem* item, QuickListItem* target);
// 1 when QuickListMoveItem would move item to target.
int32_t QuickListCanMove(QuickListItem* item, QuickListItem* target);
// After a direct edit of the title: line ends become blanks and the item is shown again.
void QuickListTitleEdited(QuickListItem* item);

// Copies text into one of an item's text fields of size bytes: each run of line ends
// becomes one blank and the text is cut to the field without splitting a UTF-8 character.
void QuickListSetText(char* field, int32_t size, const char* text);
template <int32_t N>
void QuickListSetText(char (&field)[N], const char* text) {
  QuickListSetText(field, N, text);
}
// Fills item as a new folder or link dated today with no visits and no mark.
void QuickListFillItem(QuickListItem* item, int32_t kind, const char* title, const char* link);
