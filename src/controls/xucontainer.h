// The container wrapper: a sunken frame around the layer's container shown as a tree, a
// pool of records handed out in order, and the container's notifications passed to the owner.
#pragma once
#include <cstdint>
#include "platform/ctl_container.h"
#include "platform/gpi.h"
#include "platform/pmtypes.h"

// To the owner: mp1 = the container's (id, notification code), mp2 = the record, or for
// drag-over the CNRDRAGINFO, whose answer is returned. Drag-over is sent, the rest posted;
// a drop comes with the record it was dropped on, where the last drag-over allowed it.
constexpr uint32_t XUM_CONTAINERNOTIFY = 5117;

// Record texts given to XuContainerSetRecord lie in buffers of this many bytes; a direct
// edit whose text with its terminating zero is longer is refused and the text stays.
constexpr uint32_t XU_CONTAINER_TEXT_SIZE = 128;

// The control block, allocated by the caller and cleared by XuContainerCreate.
struct XuContainer {
  pm::HWND owner;
  pm::HWND wrapper;           // the bordered frame
  pm::HWND container;         // the layer's container, child of the wrapper
  int32_t id;                 // the container's window id
  pm::HBITMAP icons[6];       // for record kinds 0 to 5
  pm::HBITMAP expandedBitmap;
  pm::HBITMAP collapsedBitmap;
  int32_t textColor, backColor;
  char font[64];
  int32_t capacity;           // records in the pool
  int32_t count;              // records taken since the pool was last rewound, less removals
  int32_t extraSize;          // caller bytes behind each header (pm::recordData)
  pm::RECORDCORE* nextFree;
  pm::RECORDCORE* pool;       // first record; the pool is chained through preccNextRecord
};

// Icon kinds are small numbers; the kernel maps nothing into a process's first 64 KiB, so
// no bitmap handle lies below this.
constexpr uintptr_t XU_ICON_KIND_END = 0x10000;

// Record kinds, kept in the header's hbmMiniBitmap slot.
constexpr int32_t XU_RECORD_FOLDER = 0, XU_RECORD_ITEM = 1;

void XuContainerCreate(pm::HWND owner, XuContainer* cnr, int32_t id, int32_t extraSize,
                       int32_t capacity, uint32_t style);
void XuContainerAddAttributes(XuContainer* cnr, uint32_t attributes);   // CV_ and CA_ bits
void XuContainerSetIconSize(XuContainer* cnr, int32_t width, int32_t height);
void XuContainerSetTreeIconSize(XuContainer* cnr, int32_t width, int32_t height);
// Icons of kinds 0 to 5 from the module's bitmaps; id 0 leaves a kind without icon.
void XuContainerLoadIcons(XuContainer* cnr, uint32_t module, uint32_t id0, uint32_t id1,
                          uint32_t id2 = 0, uint32_t id3 = 0, uint32_t id4 = 0, uint32_t id5 = 0);
void XuContainerLoadTreeBitmaps(XuContainer* cnr, uint32_t module, uint32_t expandedId,
                                uint32_t collapsedId);

// position: pm::cmaMarker(CMA_FIRST) or (CMA_END) at that end of the reference's children
// (the top level without reference); otherwise the record to follow (0 = first) next to the
// reference or, without one, the selection: inside a folder as its last child, beside an item.
// An item needs a reference or a selection. Nullptr when the pool is used up.
pm::RECORDCORE* XuContainerInsertFolder(XuContainer* cnr, pm::RECORDCORE* position,
                                        pm::RECORDCORE* reference);
pm::RECORDCORE* XuContainerInsertItem(XuContainer* cnr, pm::RECORDCORE* position,
                                      pm::RECORDCORE* reference);
// iconKind 0 to 5 picks a loaded icon; another value below XU_ICON_KIND_END is a kind
// without icon, and draws none; a value from there on is a bitmap handle (the layer's
// handles are addresses, never that small). The text stays the caller's
// (XU_CONTAINER_TEXT_SIZE bytes) and receives direct edits. 0 without record.
int32_t XuContainerSetRecord(XuContainer* cnr, pm::RECORDCORE* record, uint32_t attributes,
                             uintptr_t iconKind, char* text);
// 1 when removed (a folder with what it holds); the pool does not take the record back.
int32_t XuContainerRemoveRecord(XuContainer* cnr, pm::RECORDCORE* record);
// Empties the container and rewinds the pool; 0 when it was empty already.
int32_t XuContainerRemoveAll(XuContainer* cnr);
// Moves record with everything below it among the children of parent (nullptr: the top
// level), to position: pm::cmaMarker(CMA_FIRST) or (CMA_END), or a child of parent to
// follow. 1 when moved; 0, with nothing moved, when parent or the child to follow is the
// record itself or lies below it, or is not in the container.
int32_t XuContainerMoveRecord(XuContainer* cnr, pm::RECORDCORE* record, pm::RECORDCORE* parent,
                              pm::RECORDCORE* position);
pm::RECORDCORE* XuContainerQuerySelected(XuContainer* cnr);
void XuContainerSelect(XuContainer* cnr, pm::RECORDCORE* record);
void XuContainerExpand(XuContainer* cnr, pm::RECORDCORE* record);
int32_t XuContainerIsFolder(const pm::RECORDCORE* record);
// relation: CMA_FIRST, CMA_LAST, CMA_NEXT, CMA_PREV, CMA_FIRSTCHILD, CMA_LASTCHILD,
// CMA_PARENT; nullptr when there is no such record.
pm::RECORDCORE* XuContainerQueryRecord(XuContainer* cnr, uint16_t relation,
                                       pm::RECORDCORE* record);
// Destroys the container with its records, the wrapper and every loaded bitmap.
void XuContainerDestroy(XuContainer* cnr);
