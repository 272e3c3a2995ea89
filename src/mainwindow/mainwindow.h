// The main window: the procedure of its client (class "Korvid 2.0"), which receives the
// commands, the engine's and the controls' notifications and its own private messages,
// and the procedure that its frame gets so that a hand-off reaches the client.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

constexpr const char* MAIN_WINDOW_CLASS = "Korvid 2.0";

// The private messages of the main window.
constexpr uint32_t BRM_LOADENDED = pm::WM_USER + 1;      // posted at the end of WXM_LOADDONE
constexpr uint32_t BRM_FOLLOWPENDING = pm::WM_USER + 2;  // the deferred address loads
constexpr uint32_t BRM_STARTTAGSCAN = pm::WM_USER + 3;   // the tag check starts
constexpr uint32_t BRM_HANDOFF = pm::WM_USER + 4;        // a second start handed its address over

// The shared block of the hand-off: its owner's frame at offset 0, the address at 32.
constexpr const char* HANDOFF_BLOCK = "KORVID.200";
constexpr int32_t HANDOFF_TEXT_SIZE = 512;

pm::MRESULT MainWindowProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2);
// Subclasses the main frame: BRM_HANDOFF, which a second start sends to the frame, goes on to
// the client; everything else to the frame's own procedure.
void SubclassMainFrame(pm::HWND frame);
