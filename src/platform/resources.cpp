// The registry of compiled-in resources by (module, id). Resources register themselves
// from static initialisers, so every table is a function-local static that exists
// before its first use whatever the order of initialisation.
#include "platform/resources.h"
#include <map>
#include <mutex>
#include <utility>

namespace pm {
namespace {

using Key = std::pair<uint32_t, uint32_t>;

struct PointerImage {
  const char* const* xpm;
  int hotX, hotY;
};

struct Registry {
  std::mutex mutex;
  std::map<Key, const char* const*> bitmaps;
  std::map<Key, PointerImage> pointers;
  std::map<Key, std::vector<MenuDef>> menus;
  std::map<Key, std::vector<ACCEL>> accels;
};

Registry& registry() {
  static Registry r;
  return r;
}

// A second resource under a taken id is a fault of the resource files: the first stays.
template <class Map, class Value>
bool add(Map& map, uint32_t module, uint32_t id, Value&& value) {
  std::lock_guard lock(registry().mutex);
  return map.emplace(Key{module, id}, std::forward<Value>(value)).second;
}

template <class Map>
auto lookup(Map& map, uint32_t module, uint32_t id) -> const typename Map::mapped_type* {
  std::lock_guard lock(registry().mutex);
  auto it = map.find(Key{module, id});
  return it == map.end() ? nullptr : &it->second;
}

}  // namespace

bool registerBitmap(uint32_t module, uint32_t id, const char* const* xpm) {
  return xpm && add(registry().bitmaps, module, id, xpm);
}

bool registerPointer(uint32_t module, uint32_t id, const char* const* xpm, int hotX, int hotY) {
  return xpm && add(registry().pointers, module, id, PointerImage{xpm, hotX, hotY});
}

const char* const* findBitmap(uint32_t module, uint32_t id) {
  auto* xpm = lookup(registry().bitmaps, module, id);
  return xpm ? *xpm : nullptr;
}

const char* const* findPointer(uint32_t module, uint32_t id, int* hotX, int* hotY) {
  const PointerImage* p = lookup(registry().pointers, module, id);
  if (!p) return nullptr;
  if (hotX) *hotX = p->hotX;
  if (hotY) *hotY = p->hotY;
  return p->xpm;
}

bool registerMenu(uint32_t module, uint32_t id, const MenuDef* items, int count) {
  if (!items || count <= 0) return false;
  return add(registry().menus, module, id, std::vector<MenuDef>(items, items + count));
}

const std::vector<MenuDef>* findMenu(uint32_t module, uint32_t id) {
  return lookup(registry().menus, module, id);
}

bool registerAccelTable(uint32_t module, uint32_t id, const ACCEL* entries, int count) {
  if (!entries || count <= 0) return false;
  return add(registry().accels, module, id, std::vector<ACCEL>(entries, entries + count));
}

const std::vector<ACCEL>* findAccelTable(uint32_t module, uint32_t id) {
  return lookup(registry().accels, module, id);
}

}  // namespace pm
