// The main thread's agent: an object window whose one message runs a request of a worker.
#include "webview/mainthread.h"

#include "platform/queue.h"
#include "platform/window.h"

namespace {

constexpr const char* kAgentClass = "Korvid MainThreadAgent";
constexpr uint32_t AGENT_RUN = pm::WM_USER + 0x300;   // mp1 = const std::function<MRESULT()>*

pm::HWND agent = 0;

pm::MRESULT agentProc(pm::HWND hwnd, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg != AGENT_RUN || !mp1) return pm::defWindowProc(hwnd, msg, mp1, mp2);
  return (*reinterpret_cast<const std::function<pm::MRESULT()>*>(mp1))();
}

}  // namespace

void MainThreadAgentCreate() {
  if (agent && pm::isWindow(agent)) return;
  pm::registerClass(kAgentClass, agentProc, 0, 0);
  agent = pm::createWindow(pm::HWND_OBJECT, kAgentClass, "", 0, 0, 0, 0, 0, 0, pm::HWND_TOP, 0);
}

pm::MRESULT OnMainThread(const std::function<pm::MRESULT()>& work) {
  // A send to a window of this thread is a direct call; from a worker it waits for the
  // main thread, which answers sends even while a dialog of its own runs.
  if (!agent) return work();
  return pm::sendMsg(agent, AGENT_RUN, reinterpret_cast<pm::MPARAM>(&work), 0);
}
