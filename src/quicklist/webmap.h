// The WebMap: an HTML page made from the QuickList, each folder a heading over an indented
// list, each link a hyperlink. Main thread only.
#pragma once
#include <cstdint>
#include <ctime>

#include "platform/pmtypes.h"

// Writes the page for the current tree to path, replacing a file there whole. 1 written,
// 0 when the file could not be made.
int32_t WriteWebMap(const char* path);
// The same with the creation line for when, for callers and tests with a clock of their own.
int32_t WriteWebMapAt(const char* path, time_t when);

// Command 8021: the save-as dialog on WEBMAP.HTM in the Save-to directory, then the page.
void CreateWebMapCommand(pm::HWND owner);
