// The message box of both programs in its three kinds, and the two boxes for programmers:
// the report of the window layer's last error and a plain debug text.
#pragma once
#include <cstdint>
#include <string>
#include "platform/pmtypes.h"

// Shows text under title in a movable box, modal for the application, over owner (0 = the
// desktop). kind 0: information with OK, returns 1 whatever the user does; kind 1: question
// with Yes and No, Yes preselected; kind 2: the same with No preselected; both return 1 for
// Yes, else 0. Any other kind shows nothing and returns 1.
int32_t XuMessageBox(pm::HWND owner, int32_t kind, const char* title, const char* text);

// The text of the error report for a last error (severity in the high 16 bits, code in the
// low 16 bits): text, the return code, the severity's name ("" for an unknown severity)
// and the code in hexadecimal.
std::string XuErrorReportText(uint32_t error, int32_t retcode, const char* text);
// Shows the calling thread's last error of the window layer (which clears it) in an OK box
// titled "*** EXT_DEBUG ***" on the desktop. anchor names the calling thread, whose error
// it is; the layer keeps one last error per thread. Returns the box's result (1).
int32_t XuErrorReport(uint32_t anchor, int32_t retcode, const char* text);

// Shows text in an OK box titled "*** DEBUG ***" on the desktop; returns the box's result (1).
int32_t XuDebugBox(const char* text);
