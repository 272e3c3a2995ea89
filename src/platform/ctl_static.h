// Static controls (class WC_STATIC): text, group box, icon, bitmap, rectangles and frames.
#pragma once
#include <cstdint>
#include "platform/gpi.h"

namespace pm {

// The kind is the low 7 bits of the style. A text takes the DT_ alignment bits of gpi.h
// (DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM, DT_WORDBREAK, DT_MNEMONIC, DT_HALFTONE);
// they are read whenever the control draws, so bits added later with setWindowStyle show
// at its next repaint. An icon or bitmap names its resource in its text: "#256".
constexpr uint32_t SS_TEXT = 0x0001, SS_GROUPBOX = 0x0002, SS_ICON = 0x0003, SS_BITMAP = 0x0004,
                   SS_FGNDRECT = 0x0005, SS_HALFTONERECT = 0x0006, SS_BKGNDRECT = 0x0007,
                   SS_FGNDFRAME = 0x0008, SS_HALFTONEFRAME = 0x0009, SS_BKGNDFRAME = 0x000A;
constexpr uint32_t SS_KINDMASK = 0x007F;

}  // namespace pm
