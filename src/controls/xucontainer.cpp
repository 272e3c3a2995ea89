// The container wrapper: its class with the sunken edge, the record pool, insertion by
// position and reference, the records' icons and texts, and the table of notifications.
#include "controls/xucontainer.h"

#include <cstring>

#include "platform/queue.h"
#include "platform/window.h"

using namespace pm;

namespace {

// Wraps the layer's container in a framed window and hands out its records from a pool allocated
// once at creation. Insert calls take the next pool record, work out parent and place from
// position, reference or selection, and send it to the container; XuContainerSetRecord then gives
// it icon and texts. Notifications reach the wrapper as WM_CONTROL and go on to the owner through
// kRoutes. Window procedure and public functions share the caller's XuContainer block, reached
// through the wrapper's window pointer, so XuContainerCreate must run first and the block must
// outlive both windows.
constexpr const char* kClass = "XuContainerClass";

bool classRegistered = false;

XuContainer* cnrOf(HWND hwnd) { return reinterpret_cast<XuContainer*>(queryWindowPtr(hwnd, QWL_USER)); }

// ---- Notifications ----

MPARAM unchanged(MPARAM mp2) { return mp2; }

// Posted messages outlive the container's notification data; only the record travels.
template <typename Data>
MPARAM recordIn(MPARAM mp2) {
  auto* data = reinterpret_cast<const Data*>(mp2);
  return data ? reinterpret_cast<MPARAM>(data->pRecord) : 0;
}

// One forwarded notification: sent codes hand the owner's answer back to the container, posted
// ones answer 0 at once. forOwner turns the container's mp2 into what the owner gets.
struct Route {
  uint16_t code;
  bool sent;
  MPARAM (*forOwner)(MPARAM mp2);
};

// Drag-over must be sent, because the container waits for the owner's verdict and its data is
// valid only during the call. Codes missing here are dropped with answer 0, so a new notification
// needs a row.
const Route kRoutes[] = {
    {CN_DRAGOVER, true, unchanged},
    {CN_ENTER, false, recordIn<NOTIFYRECORDENTER>},
    {CN_ENDEDIT, false, recordIn<CNREDITDATA>},
    {CN_INITDRAG, false, recordIn<CNRDRAGINIT>},
    {CN_EMPHASIS, false, recordIn<NOTIFYRECORDEMPHASIS>},
    {CN_CONTEXTMENU, false, unchanged},
};

// The edited text goes into the record's own buffer, which takes only so much.
MRESULT editFits(MPARAM mp2) {
  // The limit counts the terminating zero: 127 characters give 128 and pass, 128 give 129 and are
  // refused. Missing edit data is refused too.
  auto* edit = reinterpret_cast<const CNREDITDATA*>(mp2);
  return edit && edit->cbText <= XU_CONTAINER_TEXT_SIZE;
}

MRESULT wrapperControl(XuContainer* cnr, MPARAM mp1, MPARAM mp2) {
  // The id arrives as 16 bits in mp1, so the stored 32-bit id is cut the same way before
  // comparing.
  if (short1FromMp(mp1) != static_cast<uint16_t>(cnr->id)) return 0;
  uint16_t code = short2FromMp(mp1);
  // Answered here and not routed, since the container needs the verdict before it stores the
  // edited text.
  if (code == CN_REALLOCPSZ) return editFits(mp2);
  for (const Route& route : kRoutes) {
    if (route.code != code) continue;
    if (route.sent) return sendMsg(cnr->owner, XUM_CONTAINERNOTIFY, mp1, route.forOwner(mp2));
    postMsg(cnr->owner, XUM_CONTAINERNOTIFY, mp1, route.forOwner(mp2));
    return 0;
  }
  return 0;
}

// ---- The wrapper window ----

MRESULT wrapperPaint(HWND hwnd) {
  HPS hps = beginPaint(hwnd, nullptr);
  if (!hps) return 0;
  RECTL r;
  queryWindowRect(hwnd, &r);
  // The whole window, so that a frame drawn at an earlier, smaller size leaves no line.
  fillRect(hps, r, CLR_PALEGRAY);
  // Dark left and top with white right and bottom make the edge look sunken. In a 100 by 50 window
  // the gray box runs from (0,0) to (99,49), then the white one from (1,0) to (99,48) covers its
  // right and bottom lines. The white lines at x 1 and y 48 vanish under the container.
  setColor(hps, CLR_DARKGRAY);
  move(hps, POINTL{r.xLeft, r.yBottom});
  box(hps, DRO_OUTLINE, POINTL{r.xRight - 1, r.yTop - 1});
  setColor(hps, CLR_WHITE);
  move(hps, POINTL{r.xLeft + 1, r.yBottom});
  box(hps, DRO_OUTLINE, POINTL{r.xRight - 1, r.yTop - 2});
  endPaint(hps);
  return 0;
}

MRESULT wrapperSize(XuContainer* cnr, MPARAM mp2) {
  // One pixel stays free on each side for the edge: a 100 by 50 wrapper gets a 98 by 48 container
  // at (1,1).
  setWindowPos(cnr->container, 0, 1, 1, sshort1FromMp(mp2) - 2, sshort2FromMp(mp2) - 2,
               SWP_MOVE | SWP_SIZE | SWP_SHOW);
  return 0;
}

MRESULT wrapperProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  XuContainer* cnr = cnrOf(hwnd);
  // Messages that arrive during createWindow come before the control block is attached.
  if (!cnr) return defWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_PAINT: return wrapperPaint(hwnd);
    case WM_SIZE: return wrapperSize(cnr, mp2);
    case WM_CONTROL: return wrapperControl(cnr, mp1, mp2);
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

// ---- Container settings ----

CNRINFO queryInfo(XuContainer* cnr) {
  // The setters read the whole structure, change one member and write it back with a mask naming
  // just that member, so other settings stay as they are.
  CNRINFO info{};
  sendMsg(cnr->container, CM_QUERYCNRINFO, reinterpret_cast<MPARAM>(&info), sizeof info);
  return info;
}

void setInfo(XuContainer* cnr, const CNRINFO& info, uint32_t fields) {
  sendMsg(cnr->container, CM_SETCNRINFO, reinterpret_cast<MPARAM>(&info), fields);
}

HBITMAP loadFromOwner(XuContainer* cnr, uint32_t module, uint32_t id) {
  if (id == 0) return nullptr;
  HPS hps = getPS(cnr->owner);
  HBITMAP hbm = loadBitmap(hps, module, id);
  releasePS(hps);
  return hbm;
}

void replaceBitmap(HBITMAP* slot, HBITMAP hbm) {
  // A null hbm just empties the slot, which is how XuContainerDestroy uses it.
  if (*slot) deleteBitmap(*slot);
  *slot = hbm;
}

// ---- Records ----

int32_t kindOf(const RECORDCORE* r) {
  // The slot holds the small kind number, not a bitmap; it must never be drawn or deleted as one.
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(r->hbmMiniBitmap));
}

// The next record of the pool, which only moves forward until the pool is rewound.
RECORDCORE* nextRecord(XuContainer* cnr) {
  if (cnr->count >= cnr->capacity) return nullptr;
  // A count of 0 restarts at the head of the pool, whether nothing was inserted yet or everything
  // was removed again.
  return cnr->count == 0 ? cnr->pool : cnr->nextFree;
}

RECORDCORE* insertRecord(XuContainer* cnr, int32_t kind, RECORDCORE* position,
                         RECORDCORE* reference) {
  RECORDCORE* r = nextRecord(cnr);
  if (!r) return nullptr;
  RECORDINSERT ri{sizeof(RECORDINSERT), position, reference, 1, CMA_TOP, 1};
  // With an end marker the reference is the parent as given. Otherwise it only hints at the place,
  // and the parent is cleared unless the reference proves to be a folder.
  if (position != cmaMarker(CMA_FIRST) && position != cmaMarker(CMA_END)) {
    RECORDCORE* ref = reference ? reference : XuContainerQuerySelected(cnr);
    ri.pRecordParent = nullptr;
    // Leaves before the pool advances, so the record is still there for the next call.
    if (!ref && kind == XU_RECORD_ITEM) return nullptr;
    if (!ref) {
      // A folder without reference or selection goes to the top level, first when no position is
      // given.
      ri.pRecordOrder = position ? position : cmaMarker(CMA_FIRST);
    } else if (XuContainerIsFolder(ref)) {
      // Inside a folder the new record goes last, whatever position says.
      ri.pRecordOrder = cmaMarker(CMA_END);
      ri.pRecordParent = ref;
    }
  }
  r->cb = sizeof(RECORDCORE);
  r->hbmMiniBitmap = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(kind));
  if (sendMsg(cnr->container, CM_INSERTRECORD, reinterpret_cast<MPARAM>(r),
              reinterpret_cast<MPARAM>(&ri)) == 0)
    return nullptr;
  // The pool advances only after a successful insertion; a refused record is offered again next
  // time.
  cnr->nextFree = r->preccNextRecord;
  ++cnr->count;
  return r;
}

RECORDCORE* resultRecord(MRESULT result) {
  // The container's queries answer -1 on error and 0 for no record; callers see nullptr for both.
  return result == -1 ? nullptr : reinterpret_cast<RECORDCORE*>(result);
}

}  // namespace

void XuContainerCreate(HWND owner, XuContainer* cnr, int32_t id, int32_t extraSize,
                       int32_t capacity, uint32_t style) {
  if (!classRegistered)
    classRegistered = registerClass(kClass, wrapperProc, CS_SYNCPAINT | CS_SIZEREDRAW, 4);
  memset(cnr, 0, sizeof *cnr);
  cnr->owner = owner;
  cnr->id = id;
  cnr->capacity = capacity;
  cnr->extraSize = extraSize;
  cnr->wrapper = createWindow(owner, kClass, "", WS_SYNCPAINT, 0, 0, 0, 0, owner, HWND_TOP, 0);
  // Attached before the container exists, so that its first notifications already find the block.
  setWindowPtr(cnr->wrapper, QWL_USER, reinterpret_cast<MPARAM>(cnr));
  cnr->container = createWindow(cnr->wrapper, WC_CONTAINER, "", style | WS_SYNCPAINT, 0, 0, 0, 0,
                                cnr->wrapper, HWND_BOTTOM, static_cast<uint16_t>(id));
  // The whole pool is allocated here, each record with extraSize caller bytes. If this yields
  // null, later insertions return nullptr as if the pool were used up.
  cnr->pool = reinterpret_cast<RECORDCORE*>(
      sendMsg(cnr->container, CM_ALLOCRECORD, extraSize, mpFrom2Short(capacity, 0)));
  cnr->nextFree = cnr->pool;
}

void XuContainerAddAttributes(XuContainer* cnr, uint32_t attributes) {
  CNRINFO info = queryInfo(cnr);
  // Bits are only added; this call cannot clear one.
  info.flWindowAttr |= attributes;
  setInfo(cnr, info, CMA_FLWINDOWATTR);
}

void XuContainerSetIconSize(XuContainer* cnr, int32_t width, int32_t height) {
  CNRINFO info = queryInfo(cnr);
  info.slBitmapOrIcon = SIZEL{width, height};
  setInfo(cnr, info, CMA_SLBITMAPORICON);
}

void XuContainerSetTreeIconSize(XuContainer* cnr, int32_t width, int32_t height) {
  CNRINFO info = queryInfo(cnr);
  info.slTreeBitmapOrIcon = SIZEL{width, height};
  setInfo(cnr, info, CMA_SLTREEBITMAPORICON);
}

void XuContainerLoadIcons(XuContainer* cnr, uint32_t module, uint32_t id0, uint32_t id1,
                          uint32_t id2, uint32_t id3, uint32_t id4, uint32_t id5) {
  // Records may still show the icons of an earlier call, which are therefore not deleted.
  const uint32_t ids[6] = {id0, id1, id2, id3, id4, id5};
  for (int i = 0; i < 6; ++i) cnr->icons[i] = loadFromOwner(cnr, module, ids[i]);
}

void XuContainerLoadTreeBitmaps(XuContainer* cnr, uint32_t module, uint32_t expandedId,
                                uint32_t collapsedId) {
  CNRINFO info = queryInfo(cnr);
  info.hbmExpanded = loadFromOwner(cnr, module, expandedId);
  info.hbmCollapsed = loadFromOwner(cnr, module, collapsedId);
  setInfo(cnr, info, CMA_TREEBITMAP);
  // The old bitmaps go only after the container has been given the new ones, so it never draws a
  // deleted handle.
  replaceBitmap(&cnr->expandedBitmap, info.hbmExpanded);
  replaceBitmap(&cnr->collapsedBitmap, info.hbmCollapsed);
}

RECORDCORE* XuContainerInsertFolder(XuContainer* cnr, RECORDCORE* position, RECORDCORE* reference) {
  return insertRecord(cnr, XU_RECORD_FOLDER, position, reference);
}

RECORDCORE* XuContainerInsertItem(XuContainer* cnr, RECORDCORE* position, RECORDCORE* reference) {
  return insertRecord(cnr, XU_RECORD_ITEM, position, reference);
}

int32_t XuContainerSetRecord(XuContainer* cnr, RECORDCORE* record, uint32_t attributes,
                             uintptr_t iconKind, char* text) {
  if (!record) return 0;
  // Kind 3 takes icons[3], 6 shows no icon, and 0x10000 or more is used as a handle. The handle is
  // copied now, so icons loaded later do not reach this record.
  record->hbmBitmap = iconKind <= 5                ? cnr->icons[iconKind]
                      : iconKind < XU_ICON_KIND_END ? nullptr
                                                    : reinterpret_cast<HBITMAP>(iconKind);
  // Every view shares the caller's one buffer, which must live as long as the record shows it.
  record->pszIcon = record->pszText = record->pszName = record->pszTree = text;
  record->flRecordAttr |= attributes;
  // The message expects an array of record pointers, hence the address of the local pointer and a
  // count of 1.
  sendMsg(cnr->container, CM_INVALIDATERECORD, reinterpret_cast<MPARAM>(&record),
          mpFrom2Short(1, CMA_TEXTCHANGED));
  return 1;
}

int32_t XuContainerRemoveRecord(XuContainer* cnr, RECORDCORE* record) {
  if (cnr->count == 0) return 0;
  if (sendMsg(cnr->container, CM_REMOVERECORD, reinterpret_cast<MPARAM>(&record),
              mpFrom2Short(1, CMA_INVALIDATE)) == -1)
    return 0;
  --cnr->count;
  return 1;
}

int32_t XuContainerRemoveAll(XuContainer* cnr) {
  if (cnr->count == 0) return 0;
  // No array and a count of 0 mean all records. Without CMA_FREE their memory stays allocated,
  // which lets the pool be rewound below.
  sendMsg(cnr->container, CM_REMOVERECORD, 0, mpFrom2Short(0, CMA_INVALIDATE));
  cnr->count = 0;
  cnr->nextFree = cnr->pool;
  return 1;
}

RECORDCORE* XuContainerQuerySelected(XuContainer* cnr) {
  // Starts from the first record, so with several selected the first one found is returned.
  return resultRecord(sendMsg(cnr->container, CM_QUERYRECORDEMPHASIS,
                              reinterpret_cast<MPARAM>(cmaMarker(CMA_FIRST)), CRA_SELECTED));
}

void XuContainerSelect(XuContainer* cnr, RECORDCORE* record) {
  sendMsg(cnr->container, CM_SETRECORDEMPHASIS, reinterpret_cast<MPARAM>(record),
          mpFrom2Short(1, CRA_SELECTED));
}

void XuContainerExpand(XuContainer* cnr, RECORDCORE* record) {
  sendMsg(cnr->container, CM_EXPANDTREE, reinterpret_cast<MPARAM>(record));
}

int32_t XuContainerIsFolder(const RECORDCORE* record) {
  // Null counts as no folder, so query results can be passed in unchecked.
  return record && kindOf(record) == XU_RECORD_FOLDER;
}

RECORDCORE* XuContainerQueryRecord(XuContainer* cnr, uint16_t relation, RECORDCORE* record) {
  return resultRecord(sendMsg(cnr->container, CM_QUERYRECORD, reinterpret_cast<MPARAM>(record),
                              mpFrom2Short(relation, CMA_ITEMORDER)));
}

void XuContainerDestroy(XuContainer* cnr) {
  // The windows go first, because records and tree settings still refer to the bitmaps deleted
  // next. Bitmaps the caller passed as iconKind are not in these slots and stay the caller's.
  destroyWindow(cnr->container);
  destroyWindow(cnr->wrapper);
  for (HBITMAP& icon : cnr->icons) replaceBitmap(&icon, nullptr);
  replaceBitmap(&cnr->expandedBitmap, nullptr);
  replaceBitmap(&cnr->collapsedBitmap, nullptr);
  cnr->container = cnr->wrapper = 0;
  cnr->pool = cnr->nextFree = nullptr;
  cnr->count = 0;
}
