// Menu helpers: the frame's menu bar and its items by id, searched in submenus too.
#pragma once
#include <cstdint>
#include "platform/pmtypes.h"

// The menu bar of the client's parent frame; 0 when it has none.
pm::HWND XuFrameMenu(pm::HWND client);

// flag != 0 enables (checks) the item, 0 disables (unchecks) it. Return 1 when the item
// was found, else 0; so does XuSetMenuItemText.
int32_t XuEnableMenuItem(pm::HWND menu, uint16_t id, int32_t flag);
int32_t XuCheckMenuItem(pm::HWND menu, uint16_t id, int32_t flag);
int32_t XuSetMenuItemText(pm::HWND menu, uint16_t id, const char* text);

// Inserts a text item newId at position of the submenu of item id. Returns the new item's
// index, MIT_ERROR (-1) when the item has no submenu or the insertion failed.
int32_t XuInsertSubmenuItem(pm::HWND menu, uint16_t id, int32_t position, uint16_t newId,
                            const char* text);

// Deletes the item (and its submenu). Returns 1 when it was found, else 0.
int32_t XuDeleteMenuItem(pm::HWND menu, uint16_t id);
