// The recently opened files: the five LatestFile settings, oldest first, and their items in
// the main window's File menu.
#pragma once
#include "platform/pmtypes.h"

// Removes items 1070 to 1075 from the frame's menu bar, then, when LatestFile1 is set,
// appends to the File submenu (1011) separator 1070 and one item 1070 + n per filled
// LatestFile n, its path as the text. Does nothing without a menu bar. Main thread only.
void BuildRecentFilesMenu(pm::HWND mainWindow);

// Stores path (cut to the field, never inside a character) after the last filled
// LatestFile, or, when all five are filled, drops the oldest and stores it as the fifth;
// the same path may stand twice. Then rebuilds the menu. Main thread only.
void AddRecentFile(pm::HWND mainWindow, const char* path);
