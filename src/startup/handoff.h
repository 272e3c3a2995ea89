// The hand-off between instances: a start with -A gives its address to the browser window
// that runs already for this user, through the shared block and a message to that window.
#pragma once
#include "platform/pmtypes.h"

enum class HandOff { taken, noInstance, noAnswer };

// Before any display is opened: when there is a block, the address goes into it and the
// instance it names is told. taken when it answered in time (the start ends here);
// noAnswer when it has ended or did not answer within three seconds; noInstance without a
// block.
HandOff HandOffToRunningInstance(const char* address);
// With the frame made: registers it in the block when no instance runs (or the one that made
// the block has ended, whose block is taken over). With handOff, an instance found is given
// the address; true when it answered in time. Otherwise this start goes on as a window of
// its own.
bool RegisterOrHandOff(pm::HWND frame, bool handOff, const char* address);
