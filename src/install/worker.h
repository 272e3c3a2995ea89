// The worker thread that creates the target directory, copies the files and creates the
// objects, and the messages it sends the progress dialog, whose thread does what they ask.
#pragma once
#include <cstdint>
#include <string>

#include "platform/pmtypes.h"

// Sent by the worker (it waits for them) to the progress dialog.
constexpr uint32_t IPM_SHOWSTEP = pm::WM_USER + 1;    // mp1 = phase text (nullptr keeps it), mp2 = path or title
constexpr uint32_t IPM_SHOWPERCENT = pm::WM_USER + 2; // mp1 = percentage
constexpr uint32_t IPM_FATAL = pm::WM_USER + 3;       // mp1 = the message
constexpr uint32_t IPM_ASKOBJECTS = pm::WM_USER + 4;  // -> 1 to go on creating objects
constexpr uint32_t IPM_FINISHED = pm::WM_USER + 5;    // everything done
// Posted by the worker as its last word to the dialog.
constexpr uint32_t IPM_ENDED = pm::WM_USER + 6;

// The worker's entry (beginThread). It reads the script and the choices, which stay
// unchanged while it runs, and the running flag.
void InstallRun(void*);

// The setup string with each "&" and the one character after it replaced by the target
// directory and a backslash.
std::string InstallSetupString(const char* setup, const char* targetDirectory);

// The worker's check between steps: waits while the stop question is open, then true
// when it may go on.
bool InstallProceed();
