// The sending side of the hand-off. The receiving side is the main window's BRM_HANDOFF; the
// message port answers only processes of this user, and a block of another user is never read.
#include "startup/handoff.h"

#include <cstring>

#include "controls/xusystem.h"
#include "mainwindow/mainwindow.h"

namespace {

// A running instance that does not answer within this time is taken for one that cannot:
// this start then shows its address in a window of its own.
constexpr uint32_t kAnswerLimitMs = 3000;

bool giveAddress(const char* address) {
  XuSharePut(HANDOFF_BLOCK, int32_t(strlen(address) + 1), address);
  pm::MRESULT ignored = 0;
  return XuShareSend(HANDOFF_BLOCK, BRM_HANDOFF, 0, 0, &ignored, kAnswerLimitMs) == 1;
}

}  // namespace

HandOff HandOffToRunningInstance(const char* address) {
  char probe[1];
  if (XuShareGet(HANDOFF_BLOCK, probe, sizeof probe) == 0) return HandOff::noInstance;
  // The block's owner has ended (nobody answers at once) or does not answer in time.
  return giveAddress(address) ? HandOff::taken : HandOff::noAnswer;
}

bool RegisterOrHandOff(pm::HWND frame, bool handOff, const char* address) {
  const uint32_t found = XuShareCreate(HANDOFF_BLOCK, frame);
  return handOff && found != 0 && giveAddress(address);
}
