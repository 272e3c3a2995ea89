// Messages, queues and timers. Each thread that calls createMsgQueue has one queue; the
// main thread's queue runs inside the GLib main loop, so GTK keeps working while a
// window procedure waits in getMsg or in a nested loop.
#pragma once
#include "platform/pmtypes.h"

namespace pm {

bool createMsgQueue();        // for the calling thread; idempotent
void destroyMsgQueue();

// Direct call of the window's procedure; from another thread the call is carried to
// the owning thread and this one waits for the result. 0 for an unknown handle.
MRESULT sendMsg(HWND hwnd, uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0);
// Queued for the window's thread; callable from any thread. False for an unknown handle.
bool postMsg(HWND hwnd, uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0);
// Posting to the calling thread's own queue (hwnd 0), e.g. WM_QUIT.
bool postQueueMsg(uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0);

// Waits for the next message of this thread; false when it is WM_QUIT.
bool getMsg(QMSG* qmsg);
// Takes the next message if there is one (remove = true) or only looks at it.
bool peekMsg(QMSG* qmsg, bool remove);
MRESULT dispatchMsg(const QMSG* qmsg);

// Timers: WM_TIMER with the id every periodMs on the window. Starting an existing id
// again restarts it with the new period. Returns the id, 0 on failure.
uint32_t startTimer(HWND hwnd, uint32_t id, uint32_t periodMs);
bool stopTimer(HWND hwnd, uint32_t id);

// Milliseconds since the layer started.
uint32_t queryMsgTime();

}  // namespace pm
