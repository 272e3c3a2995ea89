// Combination boxes (class WC_COMBOBOX): an entry field over a drop-down list. The list
// answers the LM_ messages of ctl_listbox.h, the entry part the EM_ messages of ctl_entry.h.
// The window may be taller than the control's visible part: the list drops below it, and
// the part lies at the top of the window.
#pragma once
#include <cstdint>
#include "platform/ctl_entry.h"
#include "platform/ctl_listbox.h"

namespace pm {

// Kinds; a simple combination box is shown as a drop-down one.
constexpr uint32_t CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0004;

// Notifications: WM_CONTROL (id, code) to the owner with mp2 = the combination box.
// CBN_EFCHANGE reports edits by the user, CBN_LBSELECT a new selection in the list (also by
// LM_SELECTITEM), CBN_ENTER the Enter key in the entry part.
constexpr uint16_t CBN_EFCHANGE = 1, CBN_LBSELECT = 4, CBN_SHOWLIST = 6, CBN_ENTER = 7;

}  // namespace pm
