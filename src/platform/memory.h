// Blocks of memory named by 32-bit handles, for the records whose fixed layout keeps a
// 32-bit word where the address of a block stands; the program and the engine library
// share the one table. Any thread.
#pragma once
#include <cstdint>

namespace pm {

// A handle for block, which must stay where it is until the handle is released; handles
// are never reused within a run. 0 for nullptr.
uint32_t giveMemoryHandle(const void* block);
// The block of the handle; nullptr for 0, an unknown or a released handle.
const void* memoryOfHandle(uint32_t handle);
void releaseMemoryHandle(uint32_t handle);

}  // namespace pm
