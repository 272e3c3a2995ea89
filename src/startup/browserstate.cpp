// The process-wide browser state record.
#include "startup/browserstate.h"

// Static storage: zero-filled before anything of the program runs.
BrowserState browserState;
