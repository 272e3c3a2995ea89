// The commands of the main window: those of the menu bar, the accelerators and the button
// bar, and those the program sends itself. Main thread.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

// The pointer flag of a command: set when a menu item was chosen with the mouse and on the
// button bar's commands.
constexpr bool CommandByPointer(pm::MPARAM mp2) { return pm::short2FromMp(mp2) != 0; }

// Runs the command with the mp2 it came with; false when the main window does nothing
// with it, so that it goes on to the default procedure.
bool RunMainCommand(pm::HWND client, uint16_t command, pm::MPARAM mp2);

// The engine saves a download into the current directory: the save directory becomes it.
void EnterSaveDirectory();
