// The hand-off between instances: a start with -A gives its address to the browser window
// that runs already for this user, through the shared block and a message to that window.
#pragma once
#include "platform/pmtypes.h"

// Before any display is opened: when the block names a running instance, the address goes
// into the block and that instance is told. True when it answered in time; the start ends.
bool HandOffToRunningInstance(const char* address);
// With the frame made: registers it in the block when no instance runs (or the one that made
// the block has ended, whose block is taken over). With handOff, an instance found is given
// the address; true when it answered in time. Otherwise this start goes on as a window of
// its own.
bool RegisterOrHandOff(pm::HWND frame, bool handOff, const char* address);
