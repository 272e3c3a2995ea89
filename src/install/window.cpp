// The installer's main window and the program around it: the script is read first, then
// the window with the product's picture opens and asks for the setup.
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/xumsgbox.h"
#include "controls/xupath.h"
#include "controls/xuwindow.h"
#include "install/bitmapfile.h"
#include "install/installer.h"
#include "install/program.h"
#include "install/script.h"
#include "platform/dialog.h"
#include "platform/gpi.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"

using namespace pm;

// The one state shared by the main window, both dialogs and the worker thread. The worker reads
// running as an atomic and paused under pauseMutex, so a change to either has to keep to that.
InstallState install;

namespace {

constexpr const char* kTitle = "Ostrelinstaller - the installer of the Korvid developers";
// The outer frame; install.mainWindow is the client window inside it, whose procedure is
// InstallWindowProc.
HWND mainFrame = 0;

MRESULT mainCreate(HWND hwnd) {
  install.mainWindow = hwnd;
  XuSetFrameTitle(hwnd, kTitle);
  // Posted, not called: this runs inside createStdWindow, and the setup should open only when the
  // message loop is running and the window is complete.
  postMsg(hwnd, WM_COMMAND, INSTALL_CMD_SETUP, mpFrom2Short(CMDSRC_OTHER, 0));
  return 0;
}

// Places a dialog in the middle of the screen and, for a modal one, runs it.
HWND openDialog(HWND owner, WndProc proc, uint16_t id) {
  HWND dlg = loadDlg(HWND_DESKTOP, owner, proc, 0, id, nullptr);
  if (dlg) XuCenterWindow(dlg);
  return dlg;
}

MRESULT mainSetup(HWND hwnd) {
  HWND setup = openDialog(hwnd, SetupDlgProc, INSTALL_DLG_SETUP);
  // processDlg returns what the dialog was dismissed with: 1 for Start, 0 for Cancel. DID_ERROR
  // stands for a dialog that could not be loaded and leads to the same message as Cancel.
  uint32_t result = setup ? processDlg(setup) : DID_ERROR;
  if (setup) destroyWindow(setup);
  HWND progress = result == 1 ? openDialog(hwnd, ProgressDlgProc, INSTALL_DLG_PROGRESS) : 0;
  if (progress) {
    // The progress dialog is not run modally: this returns at once, and the main message loop
    // serves it.
    showWindow(progress, true);
    return 0;
  }
  // Reached after Cancel and also when either dialog fails to load. The close is posted and passes
  // through mainClose, which finds no progress dialog in its way.
  XuMessageBox(hwnd, 0, "Ostrelinstaller - Information", InstallCancelledText().c_str());
  postMsg(hwnd, WM_CLOSE);
  return 0;
}

// While the worker runs, closing the window asks whether to stop it, as the dialog's
// button does; the window closes once the run is over.
MRESULT mainClose(HWND hwnd) {
  if (install.progressDialog && isWindow(install.progressDialog)) {
    // The stop is already under way, so the close is dropped until the worker has reported its
    // end.
    if (install.stopAsked && !install.workerEnded) return 0;
    if (install.running && !install.stopAsked) {
      postMsg(install.progressDialog, WM_COMMAND, 1, mpFrom2Short(CMDSRC_OTHER, 0));
      return 0;
    }
  }
  // With no run left to wait for, the default handling closes the window.
  return defWindowProc(hwnd, WM_CLOSE, 0, 0);
}

MRESULT mainPaint(HWND hwnd) {
  RECTL invalid;
  HPS ps = beginPaint(hwnd, &invalid);
  RECTL all{};
  // The whole window is the target, not just the invalid part, so that the picture keeps one scale
  // whichever area needs painting. Grey fills in until the bitmap is loaded, or for good if it
  // cannot be.
  queryWindowRect(hwnd, &all);
  if (!install.bitmap || !drawBitmapStretched(ps, install.bitmap, all, DBM_STRETCH))
    fillRect(ps, all, CLR_PALEGRAY);
  endPaint(ps);
  return 0;
}

}  // namespace

// A fresh start before a script is read: it assumes that no worker is running and that the window
// handles may simply be forgotten, while a bitmap still held is freed.
void InstallResetState() {
  std::memset(&install.script, 0, sizeof install.script);
  install.directory.clear();
  install.createObjects = 0;
  install.running = 0;
  install.workerThread = 0;
  install.workerEnded = install.stopAsked = install.paused = false;
  if (install.bitmap) deleteBitmap(install.bitmap);
  install.bitmap = nullptr;
  install.mainWindow = install.progressDialog = 0;
}

std::string InstallScriptFile(const char* name) {
  std::string file = name;
  for (char& c : file)
    if (c == '\\') c = '/';
  // An empty name stays empty and so does not turn into the directory itself. "DOC\INFO.TXT"
  // becomes the directory followed by "DOC/INFO.TXT"; no separator is added, so install.directory
  // must end with "/".
  return file.empty() || file[0] == '/' ? file : install.directory + file;
}

std::string InstallCancelledText() {
  return "Installation cancelled.\n" + std::string(install.script.productName) + " is NOT installed.";
}

MRESULT InstallWindowProc(HWND hwnd, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: return mainCreate(hwnd);
    case WM_COMMAND:
      if (short1FromMp(mp1) == INSTALL_CMD_SETUP) return mainSetup(hwnd);
      return 0;
    case WM_PAINT: return mainPaint(hwnd);
    case WM_CLOSE: return mainClose(hwnd);
    default: return defWindowProc(hwnd, msg, mp1, mp2);
  }
}

bool InstallOpen(const char* directory) {
  InstallResetState();
  install.directory = directory;
  // The class has to exist before createStdWindow names it below.
  registerClass(INSTALL_CLASS, InstallWindowProc, CS_CLIPCHILDREN | CS_SIZEREDRAW, 0);
  FILE* file = std::fopen((install.directory + "INSTALL.DAT").c_str(), "rb");
  if (!file) {
    XuMessageBox(HWND_DESKTOP, 0, "Ostrelinstaller - FATAL ERROR", "File INSTALL.DAT not found.");
    return false;
  }
  std::string message;
  bool read = ReadInstallScript(file, &install.script, &message);
  // Closed before the result is looked at, so both outcomes release the file.
  std::fclose(file);
  if (!read) {
    XuMessageBox(HWND_DESKTOP, 0, "Ostrelinstaller - FATAL ERROR", message.c_str());
    return false;
  }
  uint32_t flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_ICON |
                   FCF_TASKLIST | FCF_SHELLPOSITION;
  HWND client = 0;
  mainFrame = createStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, INSTALL_CLASS, "", 0, 0,
                              INSTALL_RES_ICON, &client);
  // Loading needs the client window, which exists only now; the repaint then replaces the grey
  // that may already have been drawn.
  install.bitmap = LoadBitmapFile(client, InstallScriptFile(install.script.bitmapFile).c_str());
  invalidateRect(client, nullptr, false);
  return mainFrame != 0;
}

void InstallClose() {
  // A worker that has cleared the running flag only posts its last word: it ends at once.
  if (install.workerThread > 0 && !install.workerEnded && !install.running) {
    // Waiting first means the worker's last post is done before the dialog it goes to is
    // destroyed.
    waitThread(install.workerThread);
    install.workerEnded = true;
  }
  if (install.progressDialog && isWindow(install.progressDialog)) destroyWindow(install.progressDialog);
  if (install.bitmap) deleteBitmap(install.bitmap);
  // Cleared before the frame goes, so that a late paint falls back to grey instead of using the
  // deleted bitmap.
  install.bitmap = nullptr;
  if (mainFrame) destroyWindow(mainFrame);
  mainFrame = 0;
  install.mainWindow = install.progressDialog = 0;
}

int InstallMain() {
  if (!initialize()) {
    // Without a display there can be no message box, so this failure goes to stderr.
    std::fprintf(stderr, "korvid-install: cannot open the display\n");
    return 1;
  }
  createMsgQueue();
  const char* directory = XuProgramDirectory();
  // The fallback carries its final slash because file names are appended to it directly.
  if (!InstallOpen(directory ? directory : "./")) {
    destroyMsgQueue();
    return 1;
  }
  QMSG qmsg;
  while (getMsg(&qmsg)) dispatchMsg(&qmsg);
  // The windows go before the queue that serves them.
  InstallClose();
  destroyMsgQueue();
  return 0;
}
