// Starting other programs: posix_spawn without a shell, and the notification of a window
// when a started program has ended.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/pmtypes.h"

namespace pm {

// Starts program (found on PATH when it holds no "/") with argv as its whole argument
// vector (argv[0] included; empty gives the program name), in workDir (nullptr or "" keeps
// the current directory), with this process's environment. Returns the child's process
// id, 0 when it could not be started (nothing is left behind then). Every child is reaped
// in the main context; when notify is a window, it is posted WM_APPTERMINATENOTIFY with
// mp1 = process id and mp2 = the exit code (128 + the signal number when a signal ended it).
// Callable from any thread.
int32_t startProcess(const char* program, const std::vector<std::string>& argv,
                     const char* workDir, HWND notify);

// Splits text into words as a shell would split it, with its quoting ('...', "...", \)
// but no expansion of any kind: "$(x)", "*", "~" and ";" stay as they are. Blank text
// gives no words. False, with *words cleared, when a quote is not closed.
bool splitCommandLine(const char* text, std::vector<std::string>* words);

}  // namespace pm
