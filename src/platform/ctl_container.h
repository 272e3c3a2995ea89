// The container control (class WC_CONTAINER) shown as a tree: its records, the
// records and flags of its messages, and the notifications it sends to its owner.
#pragma once
#include "platform/gpi.h"
#include "platform/pmtypes.h"
#include "platform/pointer.h"

namespace pm {

// Styles.
constexpr uint32_t CCS_EXTENDSEL = 0x0001, CCS_MULTIPLESEL = 0x0002, CCS_SINGLESEL = 0x0004,
                   CCS_AUTOPOSITION = 0x0008, CCS_VERIFYPOINTERS = 0x0010,
                   CCS_READONLY = 0x0020;

// Record attributes (flRecordAttr).
constexpr uint32_t CRA_SELECTED = 0x0001, CRA_TARGET = 0x0002, CRA_CURSORED = 0x0004,
                   CRA_INUSE = 0x0008, CRA_FILTERED = 0x0010, CRA_DROPONABLE = 0x0020,
                   CRA_RECORDREADONLY = 0x0040, CRA_EXPANDED = 0x0080,
                   CRA_COLLAPSED = 0x0100;

// The record header; the caller's extra bytes follow it (see recordData).
struct RECORDCORE {
  uint32_t cb;
  uint32_t flRecordAttr;
  POINTL ptlIcon;
  RECORDCORE* preccNextRecord;
  char* pszIcon;
  HPOINTER hptrIcon;            // kept, not drawn
  HPOINTER hptrMiniIcon;
  HBITMAP hbmBitmap;            // the record's picture in a view with CA_DRAWBITMAP
  HBITMAP hbmMiniBitmap;
  void* pTreeItemDesc;
  char* pszText;
  char* pszName;
  char* pszTree;                // the text shown in the tree and edited in place
};
inline void* recordData(RECORDCORE* r) { return r + 1; }

// Markers in place of a record: positions of CM_INSERTRECORD, relations of CM_QUERYRECORD.
constexpr uintptr_t CMA_TOP = 0x0001, CMA_FIRST = 0x0010, CMA_LAST = 0x0020,
                    CMA_END = 0x0040, CMA_PREV = 0x0080, CMA_NEXT = 0x0100;
constexpr uint16_t CMA_PARENT = 0x0001, CMA_FIRSTCHILD = 0x0002, CMA_LASTCHILD = 0x0004;
constexpr uint16_t CMA_ITEMORDER = 0x0001, CMA_ZORDER = 0x0008;
// CM_REMOVERECORD and CM_INVALIDATERECORD flags.
constexpr uint16_t CMA_FREE = 0x0001, CMA_REPOSITION = 0x0002, CMA_TEXTCHANGED = 0x0008,
                   CMA_INVALIDATE = 0x0010;
inline RECORDCORE* cmaMarker(uintptr_t marker) { return reinterpret_cast<RECORDCORE*>(marker); }

struct RECORDINSERT {
  uint32_t cb;
  RECORDCORE* pRecordOrder;     // cmaMarker(CMA_FIRST / CMA_END) or the record to follow
  RECORDCORE* pRecordParent;    // nullptr (or cmaMarker(CMA_TOP)) for the top level
  uint32_t fInvalidateRecord;
  uint32_t zOrder;
  uint32_t cRecordsInsert;      // records chained through preccNextRecord
};

// View attributes (CNRINFO flWindowAttr).
constexpr uint32_t CV_TEXT = 0x1, CV_NAME = 0x2, CV_ICON = 0x4, CV_DETAIL = 0x8,
                   CV_FLOW = 0x10, CV_MINI = 0x20, CV_TREE = 0x40,
                   CA_CONTAINERTITLE = 0x200, CA_TITLESEPARATOR = 0x400,
                   CA_DRAWBITMAP = 0x20000, CA_DRAWICON = 0x40000,
                   CA_TREELINE = 0x400000;

struct SIZEL { int32_t cx, cy; };
struct CNRINFO {
  uint32_t cb;
  void* pSortRecord;
  void* pFieldInfoLast;
  void* pFieldInfoObject;
  char* pszCnrTitle;
  uint32_t flWindowAttr;
  POINTL ptlOrigin;
  uint32_t cDelta;
  uint32_t cRecords;            // records at the top level
  SIZEL slBitmapOrIcon;         // size of the records' pictures (16 x 16 when 0)
  SIZEL slTreeBitmapOrIcon;     // size of the expanded/collapsed pictures (natural when 0)
  HBITMAP hbmExpanded, hbmCollapsed;
  HPOINTER hptrExpanded, hptrCollapsed;
  int32_t cyLineSpacing;
  int32_t cxTreeIndent;
  int32_t cxTreeLine;
  uint32_t cFields;
  int32_t xVertSplitbar;
};
// What CM_SETCNRINFO takes from the record.
constexpr uint32_t CMA_PSORTRECORD = 0x1, CMA_PFIELDINFOLAST = 0x2, CMA_PFIELDINFOOBJECT = 0x4,
                   CMA_CNRTITLE = 0x8, CMA_FLWINDOWATTR = 0x10, CMA_PTLORIGIN = 0x20,
                   CMA_DELTA = 0x40, CMA_SLBITMAPORICON = 0x80, CMA_LINESPACING = 0x100,
                   CMA_CXTREEINDENT = 0x200, CMA_CXTREELINE = 0x400,
                   CMA_XVERTSPLITBAR = 0x800, CMA_SLTREEBITMAPORICON = 0x10000,
                   CMA_TREEBITMAP = 0x20000, CMA_TREEICON = 0x40000;

// Direct editing: CM_OPENEDIT's record and the data of CN_BEGINEDIT, CN_REALLOCPSZ and
// CN_ENDEDIT. At CN_REALLOCPSZ cbText is the new text's size with its terminating zero;
// an owner that answers TRUE guarantees *ppszText holds that many bytes, and the
// container then copies the text there.
struct CNREDITDATA {
  uint32_t cb;
  HWND hwndCnr;
  RECORDCORE* pRecord;
  void* pFieldInfo;
  char** ppszText;
  uint32_t cbText;
  uint32_t id;
};

// CM_MOVETREE: a record with everything below it to another place in the tree.
struct TREEMOVE {
  RECORDCORE* preccMove;
  RECORDCORE* preccNewParent;   // nullptr for the top level
  RECORDCORE* pRecordOrder;     // cmaMarker(CMA_FIRST / CMA_END) or a child of the new parent to follow
  uint32_t flMoveSiblings;      // must be 0: only the record and what lies below it move
};

struct NOTIFYRECORDENTER {
  HWND hwndCnr;
  uint32_t fKey;                // 1 when Enter was pressed, 0 for a double click
  RECORDCORE* pRecord;
};
struct NOTIFYRECORDEMPHASIS {
  HWND hwndCnr;
  RECORDCORE* pRecord;
  uint32_t fEmphasisMask;       // the CRA_ bits that changed
};

// Dragging records within the tree. The dragged record travels as the item's ulItemID.
constexpr uint16_t DOR_NODROP = 0, DOR_DROP = 1, DOR_NODROPOP = 2, DOR_NEVERDROP = 3;
constexpr uint16_t DO_COPY = 0x10, DO_LINK = 0x18, DO_MOVE = 0x20, DO_DEFAULT = 0xBFFE;
struct DRAGITEM {
  HWND hwndItem;
  uintptr_t ulItemID;
};
struct DRAGINFO {
  uint32_t cbDraginfo;
  uint16_t usOperation;
  HWND hwndSource;
  int32_t xDrop, yDrop;         // pointer position on the desktop
  uint32_t cditem;
  DRAGITEM item;
};
struct CNRDRAGINIT {
  HWND hwndCnrSource;
  RECORDCORE* pRecord;
  int32_t x, y;                 // pointer position in the container
  int32_t cx, cy;
};
struct CNRDRAGINFO {
  DRAGINFO* pDragInfo;
  RECORDCORE* pRecord;          // the record under the pointer, nullptr over empty space
};

// Messages. Record arrays are RECORDCORE** with a count; results of failed
// operations are 0, or -1 where 0 is a valid answer.
constexpr uint32_t CM_ALLOCRECORD = 0x0331;         // mp1 = extra bytes, mp2 = count
constexpr uint32_t CM_FREERECORD = 0x0336;          // mp1 = records, mp2 = count
constexpr uint32_t CM_INSERTRECORD = 0x0339;        // mp1 = record, mp2 = RECORDINSERT*
constexpr uint32_t CM_INVALIDATERECORD = 0x033B;    // mp1 = records, mp2 = (count, flags)
constexpr uint32_t CM_QUERYCNRINFO = 0x033D;        // mp1 = CNRINFO*, mp2 = its size
constexpr uint32_t CM_QUERYRECORD = 0x0340;         // mp1 = record, mp2 = (relation, order)
constexpr uint32_t CM_QUERYRECORDEMPHASIS = 0x0341; // mp1 = record to search after or
                                                    //   cmaMarker(CMA_FIRST), mp2 = CRA_ bit
constexpr uint32_t CM_REMOVERECORD = 0x0346;        // mp1 = records, mp2 = (count, flags);
                                                    //   count 0 removes all
constexpr uint32_t CM_SETCNRINFO = 0x0349;          // mp1 = CNRINFO*, mp2 = CMA_ flags
constexpr uint32_t CM_SETRECORDEMPHASIS = 0x034A;   // mp1 = record, mp2 = (on, CRA_ bits)
constexpr uint32_t CM_OPENEDIT = 0x034C;            // mp1 = CNREDITDATA*
constexpr uint32_t CM_CLOSEEDIT = 0x034D;           // keeps the edited text
constexpr uint32_t CM_COLLAPSETREE = 0x034E;        // mp1 = record, nullptr for all
constexpr uint32_t CM_EXPANDTREE = 0x034F;          // mp1 = record
constexpr uint32_t CM_MOVETREE = 0x0352;            // mp1 = TREEMOVE*; FALSE when the new
                                                    //   place lies in what moves

// Notification codes (WM_CONTROL to the owner, mp2 as noted).
constexpr uint16_t CN_DRAGOVER = 103;      // CNRDRAGINFO*; answer (DOR_, DO_)
constexpr uint16_t CN_DROP = 104;          // CNRDRAGINFO*
constexpr uint16_t CN_ENTER = 106;         // NOTIFYRECORDENTER*
constexpr uint16_t CN_INITDRAG = 107;      // CNRDRAGINIT*
constexpr uint16_t CN_EMPHASIS = 108;      // NOTIFYRECORDEMPHASIS*
constexpr uint16_t CN_KILLFOCUS = 109;     // the container
constexpr uint16_t CN_SETFOCUS = 112;      // the container
constexpr uint16_t CN_REALLOCPSZ = 113;    // CNREDITDATA*; answer TRUE to have the text copied
constexpr uint16_t CN_BEGINEDIT = 114;     // CNREDITDATA*
constexpr uint16_t CN_ENDEDIT = 115;       // CNREDITDATA*
constexpr uint16_t CN_COLLAPSETREE = 116;  // the record
constexpr uint16_t CN_EXPANDTREE = 117;    // the record
constexpr uint16_t CN_CONTEXTMENU = 119;   // the record under the pointer or nullptr

}  // namespace pm
