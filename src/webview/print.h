// Printing the page shown on the printer chosen in the print dialog. Main thread only.
#pragma once
#include <cstdint>

// Hands the engine a job for chosenPrinter with its job options and copies: 0 when the
// engine took it (wait pointer and status text until WXM_PRINTDONE), -1 when not; a queue
// that is gone or refuses jobs is named in a message and nothing is printed.
int32_t PrintPage(int32_t copies);
