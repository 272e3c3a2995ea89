// The setup dialog: the product information, the source and target directories and the
// choice of the objects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/xumsgbox.h"
#include "controls/xuwindow.h"
#include "install/installer.h"
#include "install/program.h"
#include "platform/ctl_button.h"
#include "platform/dialog.h"
#include "platform/window.h"

using namespace pm;

namespace {

constexpr uint16_t ID_SOURCE = 1305, ID_TARGET = 1306, ID_OBJECTS = 1308, ID_INFORMATION = 1309;
constexpr int32_t kFieldLimit = 80;
constexpr size_t kFieldBuffer = 80;   // what the dialog reads back: 79 characters
// More than any product description; a wrong file does not fill the memory.
constexpr size_t kLargestText = 1 << 20;

// The whole file as text, line ends as line feeds; nothing when it cannot be opened.
void showTextFile(HWND dlg, uint16_t id, const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return;
  std::string text;
  char block[4096];
  size_t n;
  while (text.size() < kLargestText && (n = std::fread(block, 1, sizeof block, f)) > 0)
    text.append(block, n);
  std::fclose(f);
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  setDlgItemText(dlg, id, plain.c_str());
}

MRESULT setupInit(HWND dlg) {
  const InstallScript& s = install.script;
  setWindowText(dlg, ("Install - " + std::string(s.productName)).c_str());
  showTextFile(dlg, ID_INFORMATION, InstallScriptFile(s.informationFile));
  std::string source = install.directory;
  if (source.size() > 1 && source.back() == '/') source.pop_back();
  setDlgItemText(dlg, ID_SOURCE, source.c_str());
  setDlgItemText(dlg, ID_TARGET, s.targetDirectory);
  XuSetEntryLimit(dlg, ID_SOURCE, kFieldLimit);
  XuSetEntryLimit(dlg, ID_TARGET, kFieldLimit);
  sendDlgItemMsg(dlg, ID_OBJECTS, BM_SETCHECK, 1);
  return 0;   // the first tab stop takes the focus
}

bool refuse(HWND dlg, const char* reason, const std::string& directory) {
  std::string text = std::string(reason) + "\n<" + directory + ">";
  XuMessageBox(dlg, 0, "Ostrelinstaller - Information", text.c_str());
  return false;
}

// A directory of the dialog as the worker takes it: whole, "~" the home folder, absolute.
// A name too long for the dialog's field is refused instead of being cut to another one.
bool takeDirectory(HWND dlg, uint16_t id, char (&field)[260]) {
  std::string text = queryDlgItemText(dlg, id);
  if (text.size() > kFieldBuffer - 1)
    return refuse(dlg, "The directory name is longer than 79 characters.", text);
  const char* home = std::getenv("HOME");
  if ((text == "~" || text.rfind("~/", 0) == 0) && home && *home) text = home + text.substr(1);
  if (text.empty() || text[0] != '/')
    return refuse(dlg, "A directory is named from the root, beginning with \"/\" (or \"~/\" "
                       "for the home folder).", text);
  if (text.size() >= sizeof field)
    return refuse(dlg, "The directory name is longer than 259 characters.", text);
  std::snprintf(field, sizeof field, "%s", text.c_str());
  return true;
}

MRESULT setupCommand(HWND dlg, uint16_t id) {
  if (id == DID_OK) {
    InstallScript& s = install.script;
    char source[260], target[260];
    if (!takeDirectory(dlg, ID_SOURCE, source) || !takeDirectory(dlg, ID_TARGET, target)) return 0;
    std::memcpy(s.sourceDirectory, source, sizeof source);
    std::memcpy(s.targetDirectory, target, sizeof target);
    install.createObjects = sendDlgItemMsg(dlg, ID_OBJECTS, BM_QUERYCHECK) ? 1 : 0;
    dismissDlg(dlg, 1);
  } else if (id == DID_CANCEL) {
    dismissDlg(dlg, 0);
  }
  return 0;
}

}  // namespace

MRESULT SetupDlgProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: return setupInit(dlg);
    case WM_COMMAND: return setupCommand(dlg, short1FromMp(mp1));
    default: return defDlgProc(dlg, msg, mp1, mp2);
  }
}
