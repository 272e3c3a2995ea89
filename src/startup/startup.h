// The browser's start-up, message loop and shut-down: the command line, the hand-off to a
// running instance, the main window with all its children, the floating QuickList window,
// the help instance and the first document; at the end the saves and the windows released.
#pragma once
#include <string>

// What the program adds to the start: its binding to the engine library. Tests that link
// the engine themselves give none, or their own.
struct EngineBinding {
  // Before any window: false with the reason when the program cannot have its engine.
  bool (*available)(std::string* failure);
  // Once the frame is on the screen: binds the library and probes its optional entry.
  bool (*bind)(std::string* failure);
};

// Runs the start-up. -1 when the browser window runs, so that BrowserRun and BrowserStop
// follow; otherwise the process's exit status: 0 after a hand-off, 2 for a profile name that
// does not fit its field, 127 without the engine library.
int BrowserStart(int argc, char** argv, const EngineBinding& engine);
// The message loop, until the quit message.
void BrowserRun();
// The saves of the run and the windows taken down, in their order.
void BrowserStop();
// All three, for the program's entry: the exit status.
int BrowserMain(int argc, char** argv, const EngineBinding& engine);

// The address that a command-line argument stands for: the argument itself when it begins
// with a known scheme (file:, http:, https:, ftp:, newsrc:, telnet:, gopher:, in any letter
// case), else the file URL of the argument made an absolute path.
std::string DocumentAddress(const std::string& argument);
