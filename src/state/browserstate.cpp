// The process-wide browser state record.
#include "state/browserstate.h"

// Static storage: zero-filled before anything of the program runs.
BrowserState browserState;
