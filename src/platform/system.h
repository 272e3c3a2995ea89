// System services beside the windows: clipboard text, alarms, event semaphores, threads,
// the system values and what the machine reports about itself.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include "platform/pmtypes.h"

namespace pm {

// Clipboard (the CLIPBOARD selection), main thread only. Reading waits for the owner of the
// selection in a nested loop, at most clipboardLimitMs; window messages keep flowing meanwhile.
constexpr uint32_t clipboardLimitMs = 2000;
bool clipboardSetText(const char* text);
bool clipboardHasText();
std::string clipboardQueryText();   // empty when the clipboard holds no text

// The display's beep; silent while the desktop switches alarms off (SV_ALARM 0).
enum { WA_WARNING = 0, WA_NOTE = 1, WA_ERROR = 2 };
bool alarm(int type);

// Return codes of the semaphores and threads.
constexpr uint32_t NO_ERROR = 0;
constexpr uint32_t ERROR_ALREADY_POSTED = 299;
constexpr uint32_t ERROR_ALREADY_RESET = 300;
constexpr uint32_t ERROR_TIMEOUT = 640;
constexpr int32_t SEM_INDEFINITE_WAIT = -1;

// An event semaphore, created reset; every operation may be called from any thread.
class EventSem {
 public:
  EventSem() = default;
  EventSem(const EventSem&) = delete;
  EventSem& operator=(const EventSem&) = delete;

  // Counts the post and wakes every waiter; ERROR_ALREADY_POSTED when it was posted before.
  uint32_t post();
  // Resets and hands out the posts counted since the last reset; ERROR_ALREADY_RESET when
  // there were none.
  uint32_t reset(uint32_t* postCount = nullptr);
  // Waits until posted, at most limitMs (SEM_INDEFINITE_WAIT: no limit); ERROR_TIMEOUT
  // when the limit passed first. The post count stays as it is.
  uint32_t wait(int32_t limitMs);
  uint32_t postCount();

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  uint32_t count_ = 0;
};

// Starts fn(arg) on a new thread; returns its id (above 0) or -1. The stack gets stackSize
// bytes but never less than minThreadStack, which the C library and GLib calls of a
// worker need.
constexpr uint32_t minThreadStack = 64 * 1024;
int beginThread(void (*fn)(void*), void* arg, uint32_t stackSize);
// Waits until the thread has ended; false for an id that is unknown or already waited for.
bool waitThread(int tid);

// Libraries loaded at run time. A module stays loaded until freeModule; its procedures are
// found by name. Main thread.
using HMODULE = void*;
// nullptr with the reason. ownNamesFirst: the library and the libraries it brings look up
// their names among themselves before the program's, which binds a large tree far sooner;
// only for a library that replaces none of the program's functions.
HMODULE loadModule(const char* path, std::string* failure, bool ownNamesFirst = false);
void* queryProcAddr(HMODULE module, const char* name);        // nullptr when not exported
void freeModule(HMODULE module);

// System values, numbered as the window system numbers them.
enum : int {
  SV_SWAPBUTTON = 0, SV_DBLCLKTIME = 1, SV_CXDBLCLK = 2, SV_CYDBLCLK = 3,
  SV_CXSIZEBORDER = 4, SV_CYSIZEBORDER = 5, SV_ALARM = 6,
  SV_CXSCREEN = 20, SV_CYSCREEN = 21, SV_CXVSCROLL = 22, SV_CYHSCROLL = 23,
  SV_CXBORDER = 26, SV_CYBORDER = 27, SV_CYTITLEBAR = 30,
  SV_CXMINMAXBUTTON = 33, SV_CYMINMAXBUTTON = 34, SV_CYMENU = 35,
  SV_CXICON = 38, SV_CYICON = 39, SV_CXPOINTER = 40, SV_CYPOINTER = 41, SV_DEBUG = 42,
  SV_CMOUSEBUTTONS = 43, SV_CTIMERS = 47, SV_MOUSEPRESENT = 48, SV_MONOICONS = 95,
};
// The value; 0 for the ones the desktop has no counterpart of (swapped buttons, a debug
// system, monochrome icons) and for numbers not listed. Main thread.
int32_t querySysValue(int sv);

// The desktop less the panels the desktop keeps for itself, in desktop coordinates.
bool queryDesktopWorkArea(RECTL* rect);

struct SystemInfo {
  uint64_t totalMemory;       // physical memory in bytes
  uint32_t bootDrive;         // 1 = A: ...; the root file system counts as drive 3 (C:)
  uint32_t versionMajor, versionMinor, revision;   // of the running kernel
};
bool querySystemInfo(SystemInfo* info);

}  // namespace pm
