// Pointer shapes: the program's own pointers from the resources, the system's shapes, the
// shape over the window under the pointer and the pointer's position. Main thread only.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

namespace pm {

struct Pointer;
using HPOINTER = Pointer*;

// System pointers, numbered as the window system numbers them.
constexpr uint32_t SPTR_ARROW = 1, SPTR_TEXT = 2, SPTR_WAIT = 3, SPTR_SIZE = 4, SPTR_MOVE = 5,
                   SPTR_SIZENWSE = 6, SPTR_SIZENESW = 7, SPTR_SIZEWE = 8, SPTR_SIZENS = 9;

// A pointer image of the resources with its hot spot; nullptr when there is none.
HPOINTER loadPointer(uint32_t module, uint32_t id);
// A system pointer, owned by the layer (destroyPointer refuses it); nullptr when unknown.
HPOINTER querySysPointer(uint32_t sptr);
// Shows the shape over the window under the pointer and keeps it there until the next call;
// nullptr is the arrow. False when the pointer is over no window of this process.
bool setPointer(HPOINTER pointer);
// The pointer's position in desktop coordinates (origin bottom left).
bool queryPointerPos(POINTL* pt);
bool destroyPointer(HPOINTER pointer);

}  // namespace pm
