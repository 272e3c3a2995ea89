// What the worker threads of the tag check and the source view hand to the main thread:
// the engine, the status bar and the message boxes belong to the windows of the main
// thread, so a worker asks a window of that thread to do it and waits for the result.
#pragma once
#include <functional>

#include "platform/pmtypes.h"

// Main thread: makes the window that runs the workers' requests, once. Navigation makes it
// before the first load and the first save, so it is there before any worker starts.
void MainThreadAgentCreate();
// Runs work on the main thread and returns its result: at once on the main thread (or
// before the window exists), else from the main thread's loop while the caller waits.
pm::MRESULT OnMainThread(const std::function<pm::MRESULT()>& work);
