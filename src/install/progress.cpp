// The progress dialog: starts the worker, shows what it reports, asks before stopping it,
// and at the end opens the readme and closes the installer.
#include <cstdio>
#include <string>

#include "controls/xumsgbox.h"
#include "controls/xusystem.h"
#include "install/installer.h"
#include "install/program.h"
#include "install/worker.h"
#include "platform/dialog.h"
#include "platform/gpi.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"

using namespace pm;

namespace {

constexpr uint16_t ID_PHASE = 101, ID_ITEM = 122, ID_PERCENT = 106, ID_OUTLINE = 301,
                   ID_BAR = 302, ID_BUTTON = 1;
constexpr uint32_t kWorkerStack = 8192;

void setRunning(bool on) {
  std::lock_guard lock(install.pauseMutex);
  install.running = on ? 1 : 0;
}

// The bar's filled part: percent of the outline's width, the outline's height.
void showPercent(HWND dlg, int64_t percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", int(percent));
  setDlgItemText(dlg, ID_PERCENT, text);
  SWP outline{};
  queryWindowPos(windowFromId(dlg, ID_OUTLINE), &outline);
  // An entry field cannot be drawn without width: the empty bar is hidden instead.
  int32_t cx = int32_t(percent * outline.cx / 100);
  setWindowPos(windowFromId(dlg, ID_BAR), 0, 0, 0, cx, outline.cy, SWP_SIZE | (cx > 0 ? SWP_SHOW : SWP_HIDE));
}

// How the run ended: the phase text, an empty item and the button's new text.
void showEnd(HWND dlg, const char* phase, const char* button) {
  setDlgItemText(dlg, ID_PHASE, phase);
  setDlgItemText(dlg, ID_ITEM, "");
  setDlgItemText(dlg, ID_BUTTON, button);
  setRunning(false);
}

MRESULT progressInit(HWND dlg) {
  install.progressDialog = dlg;
  install.workerEnded = install.stopAsked = false;
  setRunning(true);
  setWindowText(dlg, ("Installing - " + std::string(install.script.productName)).c_str());
  setPresParam(windowFromId(dlg, ID_BAR), PP_BACKGROUNDCOLORINDEX, CLR_DARKBLUE);
  showPercent(dlg, 0);
  setDlgItemText(dlg, ID_PERCENT, "0%");
  install.workerThread = beginThread(InstallRun, nullptr, kWorkerStack);
  if (install.workerThread <= 0) {
    install.workerEnded = true;
    showEnd(dlg, "Installation failure", "~Exit");
  }
  return 0;   // the first tab stop takes the focus
}

// After the worker has ended on the user's stop.
void finishStop(HWND dlg) {
  XuMessageBox(HWND_DESKTOP, 0, "Ostrelinstaller - Information", InstallCancelledText().c_str());
  postMsg(install.mainWindow, WM_CLOSE);
  dismissDlg(dlg, 0);
}

// The stop question holds the worker at its next check, where it holds no lock and no
// half-written file, rather than wherever it happens to be.
void askStop(HWND dlg) {
  {
    std::lock_guard lock(install.pauseMutex);
    install.paused = true;
  }
  bool stop = XuMessageBox(dlg, 2, "Ostrelinstaller - Installing", "Stop the installation ?");
  {
    std::lock_guard lock(install.pauseMutex);
    install.paused = false;
    if (stop) install.running = 0;
  }
  install.pauseChanged.notify_all();
  if (!stop) return;
  install.stopAsked = true;
  if (install.workerEnded) finishStop(dlg);
}

void openReadme(HWND dlg) {
  std::string title = "Readme: " + std::string(install.script.productName);
  std::string readme = InstallScriptFile(install.script.readmeFile);
  XuStartProgram(0, title.c_str(), "E.EXE", readme.c_str(), ".");
  postMsg(install.mainWindow, WM_CLOSE);
  dismissDlg(dlg, 1);
}

MRESULT progressCommand(HWND dlg, uint16_t id) {
  // Closing the dialog is pressing its one button.
  if (id != ID_BUTTON && id != DID_CANCEL) return 0;
  if (install.stopAsked) return 0;
  if (install.running) askStop(dlg);
  else openReadme(dlg);
  return 0;
}

MRESULT progressEnded(HWND dlg) {
  waitThread(install.workerThread);
  install.workerEnded = true;
  if (install.stopAsked) finishStop(dlg);
  return 0;
}

MRESULT progressShowStep(HWND dlg, const char* phase, const char* item) {
  if (phase) setDlgItemText(dlg, ID_PHASE, phase);
  setDlgItemText(dlg, ID_ITEM, item ? item : "");
  return 0;
}

MRESULT progressFatal(HWND dlg, const char* text) {
  XuMessageBox(HWND_DESKTOP, 0, "Ostrelinstaller - FATAL ERROR", text);
  showEnd(dlg, "Installation failure", "~Exit");
  return 0;
}

MRESULT progressAskObjects(HWND dlg) {
  return XuMessageBox(dlg, 2, "Ostrelinstaller - ERROR",
                      "An error occured while creating WorkPlaceShell objects\n Continue creating objects?");
}

MRESULT progressFinished(HWND dlg) {
  showPercent(dlg, 100);
  showEnd(dlg, "Installation successfull", "~Finished");
  return 0;
}

}  // namespace

MRESULT ProgressDlgProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: return progressInit(dlg);
    case WM_COMMAND: return progressCommand(dlg, short1FromMp(mp1));
    case IPM_SHOWSTEP:
      return progressShowStep(dlg, reinterpret_cast<const char*>(mp1), reinterpret_cast<const char*>(mp2));
    case IPM_SHOWPERCENT: showPercent(dlg, int64_t(mp1)); return 0;
    case IPM_FATAL: return progressFatal(dlg, reinterpret_cast<const char*>(mp1));
    case IPM_ASKOBJECTS: return progressAskObjects(dlg);
    case IPM_FINISHED: return progressFinished(dlg);
    case IPM_ENDED: return progressEnded(dlg);
    default: return defDlgProc(dlg, msg, mp1, mp2);
  }
}
