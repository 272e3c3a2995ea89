// The ids of the browser's dialogs and of their items, shared by the dialog procedures and
// the dialog templates of the resources.
#pragma once
#include <cstdint>

// The question with three buttons and a scrollable text.
constexpr uint16_t DLG_ASKTHREEWAY = 1600;
constexpr uint16_t DID_ASK_TEXT = 1601;
constexpr uint16_t DID_ASK_BUTTON1 = 1605, DID_ASK_BUTTON2 = 1606, DID_ASK_BUTTON3 = 1607;
constexpr uint16_t HELP_ASKTHREEWAY = 5170;
