// Spin buttons (class WC_SPINBUTTON): a field that steps through a range of numbers or
// through a list of texts, wrapping around at either end.
#pragma once
#include <cstdint>

namespace pm {

constexpr uint32_t SPBS_READONLY = 0x0001, SPBS_NUMERICONLY = 0x0004, SPBS_MASTER = 0x0010;

// Messages. A value is a number in numeric mode (0 to 100 until SPBM_SETLIMITS) and an
// index into the texts after SPBM_SETARRAY.
constexpr uint32_t SPBM_SETTEXTLIMIT = 0x0202;     // mp1 = characters -> TRUE
constexpr uint32_t SPBM_QUERYVALUE = 0x0205;       // mp1 = int32_t* or char buffer, mp2 = (buffer size, SPBQ_) -> valid
constexpr uint32_t SPBM_SETARRAY = 0x0206;         // mp1 = const char** texts (copied), mp2 = count -> TRUE
constexpr uint32_t SPBM_SETLIMITS = 0x0207;        // mp1 = upper, mp2 = lower: numeric mode -> TRUE
constexpr uint32_t SPBM_SETCURRENTVALUE = 0x0208;  // mp1 = value -> FALSE outside the range

// SPBM_QUERYVALUE: buffer size 0 gives the value in an int32_t, else the text. The field's
// text is checked; a valid text becomes the value unless SPBQ_DONOTUPDATE, an invalid one
// is replaced by the current value with SPBQ_ALWAYSUPDATE.
constexpr uint16_t SPBQ_UPDATEIFVALID = 0, SPBQ_ALWAYSUPDATE = 1, SPBQ_DONOTUPDATE = 3;

// Notifications: WM_CONTROL (id, code) to the owner with mp2 = the spin button, for the
// user's doing only: a step by the arrows or keys, then SPBN_CHANGE; SPBN_ENDSPIN when the
// mouse button or key is let go; SPBN_CHANGE alone for typing.
constexpr uint16_t SPBN_UPARROW = 0x020A, SPBN_DOWNARROW = 0x020B, SPBN_ENDSPIN = 0x020C,
                   SPBN_CHANGE = 0x020D, SPBN_SETFOCUS = 0x020E, SPBN_KILLFOCUS = 0x020F;

}  // namespace pm
