// The table of memory handles.
#include "platform/memory.h"

#include <mutex>
#include <unordered_map>

namespace pm {
namespace {

// Guards both table and lastHandle.
std::mutex tableLock;
std::unordered_map<uint32_t, const void*> table;
uint32_t lastHandle = 0;

}  // namespace

uint32_t giveMemoryHandle(const void* block) {
  if (!block) return 0;
  std::lock_guard<std::mutex> hold(tableLock);
  // Counting up before the store makes the first handle 1, apart from the 0 returned for null; a
  // block given twice gets two handles.
  table[++lastHandle] = block;
  return lastHandle;
}

const void* memoryOfHandle(uint32_t handle) {
  std::lock_guard<std::mutex> hold(tableLock);
  auto it = table.find(handle);
  return it == table.end() ? nullptr : it->second;
}

// Drops only the table entry, leaving the block itself unfreed; an unknown handle changes nothing.
void releaseMemoryHandle(uint32_t handle) {
  std::lock_guard<std::mutex> hold(tableLock);
  table.erase(handle);
}

}  // namespace pm
