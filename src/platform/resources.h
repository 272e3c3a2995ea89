// The compiled-in resources of a program: bitmaps, pointers, menus, accelerator tables
// and dialog templates, registered by id at start-up and looked up by (module, id).
// Module 0 is the program itself.
#pragma once
#include <cstdint>
#include <vector>

namespace pm {

// A bitmap or pointer image as XPM text (one string per line, as in an .xpm file).
bool registerBitmap(uint32_t module, uint32_t id, const char* const* xpm);
bool registerPointer(uint32_t module, uint32_t id, const char* const* xpm, int hotX, int hotY);
const char* const* findBitmap(uint32_t module, uint32_t id);
const char* const* findPointer(uint32_t module, uint32_t id, int* hotX, int* hotY);

// Menu resource: a flat table in which a submenu's items follow its entry and end with
// an entry of kind MENU_END. Text uses "~" for the mnemonic and "\t" before the key name.
enum MenuKind : uint8_t { MENU_ITEM = 0, MENU_SUBMENU = 1, MENU_SEPARATOR = 2, MENU_END = 3 };
struct MenuDef {
  MenuKind kind;
  uint16_t id;          // 65535 for separators
  const char* text;
  uint16_t attr;        // MIA_CHECKED / MIA_DISABLED at creation
};
bool registerMenu(uint32_t module, uint32_t id, const MenuDef* items, int count);
const std::vector<MenuDef>* findMenu(uint32_t module, uint32_t id);

// Accelerator table entries.
constexpr uint16_t AF_CHAR = 0x0001, AF_VIRTUALKEY = 0x0002, AF_SHIFT = 0x0008,
                   AF_CONTROL = 0x0010, AF_ALT = 0x0020, AF_HELP = 0x0200;
struct ACCEL {
  uint16_t fs;     // AF_ flags
  uint16_t key;    // a character for AF_CHAR, a VK_ value for AF_VIRTUALKEY
  uint16_t cmd;
};
bool registerAccelTable(uint32_t module, uint32_t id, const ACCEL* entries, int count);
const std::vector<ACCEL>* findAccelTable(uint32_t module, uint32_t id);

// Dialog templates are registered by the dialog code (platform/dialog.h).

}  // namespace pm
