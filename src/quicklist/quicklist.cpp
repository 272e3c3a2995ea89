// The QuickList's tree over the container: items in the records' caller bytes, insertion
// by placement, the icons by kind, walking, moving, the copy buffer and the visit dates.
#include "quicklist/quicklist.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "controls/xucontainer.h"
#include "controls/xudate.h"
#include "state/browserstate.h"
#include "webview/address.h"
#include "webview/textfield.h"

// Keeps the QuickList's items inside the records of the one container in browserState: each item
// occupies the bytes behind its record's header, so itemOf and recordOf turn one pointer into the
// other. An insertion asks whereTo for a place, lets the container make the record and has
// inserted clear the item. The caller then fills it, and QuickListShowItem passes title and icon
// on to the container, which doesn't follow the item's fields by itself. Walking and moving
// translate to records, and a null result from the container comes back as a null item.
QuickListItem QuickListCopyBuffer = {QUICKLIST_EMPTY, {}, {}, {}, {}, 0, 0};

namespace {

using pm::RECORDCORE;

// The tree view's attributes: tree view and icon view with tree lines and bitmaps drawn.
constexpr uint32_t kViewAttributes = pm::CV_TREE | pm::CV_ICON | pm::CA_TREELINE | pm::CA_DRAWBITMAP;
static_assert(kViewAttributes == 0x420044);

XuContainer* tree() { return &browserState.quickList; }

QuickListItem* itemOf(RECORDCORE* r) {
  return r ? static_cast<QuickListItem*>(pm::recordData(r)) : nullptr;
}

// The inverse of itemOf, by stepping back over one RECORDCORE. It holds only for items that live
// in a record; a free-standing QuickListItem has no header in front of it.
RECORDCORE* recordOf(QuickListItem* item) {
  return item ? reinterpret_cast<RECORDCORE*>(item) - 1 : nullptr;
}

bool isFolder(QuickListItem* item) { return XuContainerIsFolder(recordOf(item)) != 0; }

// The container's position and reference for a placement; false when there is none.
bool whereTo(QuickListPlacement placement, QuickListItem* folder, RECORDCORE** position,
             RECORDCORE** reference) {
  // The selection plays no part here. A null folder gives a null reference, which places the item
  // at the top level, as the bookmark import needs in an empty tree.
  if (placement == QUICKLIST_LAST_IN_FOLDER) {
    *position = pm::cmaMarker(pm::CMA_END);
    *reference = recordOf(folder);
    return true;
  }
  RECORDCORE* selected = XuContainerQuerySelected(tree());
  if (!selected) return false;
  // Inside a selected folder as its last item, beside a selected link.
  *position = XuContainerIsFolder(selected) ? pm::cmaMarker(pm::CMA_END) : selected;
  *reference = selected;
  return true;
}

QuickListItem* inserted(RECORDCORE* r, int32_t kind) {
  QuickListItem* item = itemOf(r);
  if (item) {
    // Texts become empty strings and the numbers zero, so the item can be read before anyone fills
    // it.
    memset(item, 0, sizeof *item);
    item->kind = kind;
  }
  return item;
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void QuickListCreate(pm::HWND owner) {
  XuContainer* cnr = tree();
  // QUICKLIST_RECORD_DATA must cover a whole QuickListItem, since inserted clears that many bytes
  // in every new record.
  XuContainerCreate(owner, cnr, QUICKLIST_ID, QUICKLIST_RECORD_DATA, QUICKLIST_PLACES,
                    pm::CCS_SINGLESEL | pm::CCS_AUTOPOSITION);
  XuContainerAddAttributes(cnr, kViewAttributes);
  XuContainerSetIconSize(cnr, 16, 16);
  XuContainerLoadIcons(cnr, 0, 150, 151, 152, 153, 154);
  XuContainerSetTreeIconSize(cnr, 10, 10);
  XuContainerLoadTreeBitmaps(cnr, 0, 149, 148);
  browserState.quickListWindow = cnr->wrapper;
  browserState.quickListListWindow = cnr->container;
}

void QuickListDestroy() {
  if (!tree()->wrapper) return;
  XuContainerDestroy(tree());
  browserState.quickListWindow = browserState.quickListListWindow = 0;
}

QuickListItem* QuickListInsertRoot() {
  return inserted(XuContainerInsertFolder(tree(), pm::cmaMarker(pm::CMA_FIRST), nullptr),
                  QUICKLIST_FOLDER);
}

QuickListItem* QuickListInsertDefaultRoot() {
  QuickListItem* root = QuickListInsertRoot();
  if (!root) return nullptr;
  // Filled before it is shown, because QuickListShowItem reads the title.
  QuickListFillItem(root, QUICKLIST_FOLDER, "Korvid QuickList", "-----------");
  QuickListShowItem(root);
  return root;
}

QuickListItem* QuickListInsertFolder(QuickListPlacement placement, QuickListItem* folder) {
  RECORDCORE *position, *reference;
  if (!whereTo(placement, folder, &position, &reference)) return nullptr;
  return inserted(XuContainerInsertFolder(tree(), position, reference), QUICKLIST_FOLDER);
}

QuickListItem* QuickListInsertLink(QuickListPlacement placement, QuickListItem* folder) {
  RECORDCORE *position, *reference;
  if (!whereTo(placement, folder, &position, &reference)) return nullptr;
  return inserted(XuContainerInsertItem(tree(), position, reference), QUICKLIST_LINK);
}

// Call this again after a change of title or link: the icon of a link is chosen from its address
// by ClassifyLink. Whether the item is a folder is asked of the container, not read from kind.
void QuickListShowItem(QuickListItem* item) {
  if (!item) return;
  bool folder = isFolder(item);
  XuContainerSetRecord(tree(), recordOf(item), folder ? pm::CRA_DROPONABLE : 0,
                       folder ? 0 : static_cast<uintptr_t>(ClassifyLink(item->link)), item->title);
}

void QuickListRemoveItem(QuickListItem* item) {
  if (item) XuContainerRemoveRecord(tree(), recordOf(item));
}

void QuickListRemoveAll() { XuContainerRemoveAll(tree()); }

QuickListItem* QuickListSelectedItem() { return itemOf(XuContainerQuerySelected(tree())); }

QuickListItem* QuickListFirstTopLevel() {
  return itemOf(XuContainerQueryRecord(tree(), pm::CMA_FIRST, nullptr));
}

QuickListItem* QuickListFirstChild(QuickListItem* folder) {
  return folder ? itemOf(XuContainerQueryRecord(tree(), pm::CMA_FIRSTCHILD, recordOf(folder)))
                : nullptr;
}

QuickListItem* QuickListNextSibling(QuickListItem* item) {
  return item ? itemOf(XuContainerQueryRecord(tree(), pm::CMA_NEXT, recordOf(item))) : nullptr;
}

QuickListItem* QuickListParent(QuickListItem* item) {
  return item ? itemOf(XuContainerQueryRecord(tree(), pm::CMA_PARENT, recordOf(item))) : nullptr;
}

void QuickListExpand(QuickListItem* folder) {
  if (folder) XuContainerExpand(tree(), recordOf(folder));
}

void QuickListSelect(QuickListItem* item) {
  if (item) XuContainerSelect(tree(), recordOf(item));
}

// Makes one line of the text: a run of line ends becomes a single blank, and none is left at
// either end. "\r\nAB\r\n\r\nCD\n" gives "AB CD". Null counts as empty text, and a size of zero or
// less leaves the field alone. The line is built apart from the field, so text may point into the
// field itself.
void QuickListSetText(char* field, int32_t size, const char* text) {
  if (size <= 0) return;
  std::string line;
  // Only so much fits; one byte more tells CopyToField where a character was cut.
  for (const char* p = text ? text : ""; *p && line.size() < size_t(size); ++p) {
    if (!isLineEnd(*p)) {
      line.push_back(*p);
      continue;
    }
    while (isLineEnd(p[1])) ++p;
    if (!line.empty() && p[1]) line.push_back(' ');
  }
  CopyToField(field, static_cast<size_t>(size), line.c_str());
}

void QuickListFillItem(QuickListItem* item, int32_t kind, const char* title, const char* link) {
  item->kind = kind;
  QuickListSetText(item->title, title);
  QuickListSetText(item->link, link);
  // Both dates start as today and the visits at zero, so a caller with values of its own, such as
  // the bookmark import, must set them after this call.
  CopyToField(item->firstVisit, XuDateString(2));
  CopyToField(item->latestVisit, item->firstVisit);
  item->visits = 0;
  item->selectionMark = 0;
}

// Needs a selection: the link goes to the end of a selected folder or beside a selected link, and
// without one the result is nullptr.
QuickListItem* QuickListAddLink(const char* title, const char* url) {
  QuickListItem* item = QuickListInsertLink(QUICKLIST_AT_SELECTION);
  if (!item) return nullptr;
  QuickListFillItem(item, QUICKLIST_LINK, title, url);
  QuickListShowItem(item);
  return item;
}

void QuickListRecordVisit(QuickListItem* item) {
  if (!item) return;
  const char* today = XuDateString(2);
  // Only an empty first date is set, so later visits move the latest date alone.
  if (!item->firstVisit[0]) CopyToField(item->firstVisit, today);
  CopyToField(item->latestVisit, today);
  if (item->visits < INT32_MAX) ++item->visits;
}

namespace {

// Searches depth first through the siblings and all they hold. wanted is only compared, never
// read, so it may point to a record that no longer exists.
bool holds(QuickListItem* first, QuickListItem* wanted) {
  for (QuickListItem* i = first; i; i = QuickListNextSibling(i))
    if (i == wanted || holds(QuickListFirstChild(i), wanted)) return true;
  return false;
}

}  // namespace

QuickListItem* QuickListItemOfRecord(RECORDCORE* record) {
  QuickListItem* item = itemOf(record);
  return item && holds(QuickListFirstTopLevel(), item) ? item : nullptr;
}

RECORDCORE* QuickListRecordOfItem(QuickListItem* item) { return recordOf(item); }

int32_t QuickListCanMove(QuickListItem* item, QuickListItem* target) {
  if (!item || !target) return 0;
  // Climbs from the target to the top level, which rules out the item itself and everything inside
  // it. If A holds B and B holds C, moving A to C meets C, B, A and is refused; moving C to A
  // meets only A and is allowed.
  for (QuickListItem* up = target; up; up = QuickListParent(up))
    if (up == item) return 0;
  return 1;
}

int32_t QuickListMoveItem(QuickListItem* item, QuickListItem* target) {
  if (!QuickListCanMove(item, target)) return 0;
  if (isFolder(target))
    return XuContainerMoveRecord(tree(), recordOf(item), recordOf(target), pm::cmaMarker(pm::CMA_END));
  // A link can't hold items, so the move goes into the link's parent with the link's record as the
  // position. For a top-level link the parent is null.
  return XuContainerMoveRecord(tree(), recordOf(item), recordOf(QuickListParent(target)),
                               recordOf(target));
}

void QuickListTitleEdited(QuickListItem* item) {
  if (!item) return;
  // As large as the field, so the cleaned title is cut where the field would cut it.
  char title[sizeof item->title];
  QuickListSetText(title, item->title);
  memcpy(item->title, title, sizeof title);
  QuickListShowItem(item);
}
