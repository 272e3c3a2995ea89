// Copy, move, rename and delete of the local file shown, and the question before a file is
// replaced.
#include "dialogs/filemanage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "controls/xuhelp.h"
#include "controls/xumsgbox.h"
#include "controls/xupath.h"
#include "controls/xustring.h"
#include "controls/xuwindow.h"
#include "dialogs/dialog.h"
#include "dialogs/localfile.h"
#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/files.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

constexpr const char* kInformation = "Korvid - Information";
constexpr int32_t kFieldLimit = 260;

struct ModeTexts {
  const char* title;
  const char* label;
  const char* browseTitle;
  const char* failure;
};
const ModeTexts kModes[] = {
    {},
    {"Korvid - Copy file", "Copy:", "Korvid - Select target file for copy", "Could not copy file !"},
    {"Korvid - Move file", "Move:", "Korvid - Select target file for move", "Could not move file !"},
    {"Korvid - Rename file", "Rename:", nullptr, "Could not rename file !"},
};

// The dialog is modal: one runs at a time.
struct FileTask {
  int32_t mode;
  std::string source;
};
FileTask task;

void inform(pm::HWND owner, const char* text) { XuMessageBox(owner, 0, kInformation, text); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The folder of path with its final "/".
std::string folderWithSlash(const std::string& path) {
  const std::string folder = pm::folderOf(path);
  return folder == "/" ? folder : folder + "/";
}

// A target without a folder of its own lies beside the source.
std::string copyTarget(const std::string& typed) {
  return typed.empty() || typed[0] == '/' ? typed : folderWithSlash(task.source) + typed;
}

bool isSource(const std::string& path) {
  struct stat a, b;
  return stat(task.source.c_str(), &a) == 0 && stat(path.c_str(), &b) == 0 && sameFile(a, b);
}

// The source's bytes under the target's name, written beside the target and renamed into
// place once whole, so that a failure leaves the target as it was. A file onto itself, a
// source that is no plain file and a target that may not be replaced are refused.
bool copyFile(const std::string& source, const std::string& target) {
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat from, to;
  bool ok = fstat(in, &from) == 0 && S_ISREG(from.st_mode) && !target.empty();
  if (ok && stat(target.c_str(), &to) == 0) ok = !sameFile(from, to) && S_ISREG(to.st_mode);
  ok = ok && pm::replaceRefusal(target).empty();
  if (ok) {
    pm::FileReplacement out(target, from.st_mode & 0777);
    ok = out.stream() != nullptr;
    char block[65536];
    while (ok) {
      const ssize_t n = read(in, block, sizeof block);
      if (n == 0) break;
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0 && fwrite(block, 1, size_t(n), out.stream()) == size_t(n);
    }
    ok = ok && out.commit();
  }
  close(in);
  return ok;
}

// A name typed for a rename, with or without folders, lies within the source's folder; a
// ".." among its parts would lead out of it.
bool leavesFolder(const std::string& typed) {
  size_t start = 0;
  while (start <= typed.size()) {
    size_t end = typed.find('/', start);
    if (end == std::string::npos) end = typed.size();
    if (typed.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Renames without replacing what may be there already.
bool renameFile(const std::string& from, const std::string& to) {
  struct stat a, b;
  if (stat(from.c_str(), &a) == 0 && stat(to.c_str(), &b) == 0 && sameFile(a, b) && from == to) return true;
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag.
  if (lstat(to.c_str(), &b) == 0) return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

// The file under its new name is the page shown now, as a new navigation.
void showMoved(pm::HWND dlg, const std::string& path) {
  const std::string url = LoadableFileUrl(dlg, path);
  if (url.empty()) return;
  browserState.requestSize = 0;
  browserState.historyNavigation = 0;
  LoadAddress(url.c_str(), 0, 0);
}

pm::MRESULT fileInit(pm::HWND dlg) {
  const ModeTexts& texts = kModes[task.mode];
  pm::setWindowText(dlg, texts.title);
  pm::setDlgItemText(dlg, DID_FILE_MODE, texts.label);
  XuSetEntryLimit(dlg, DID_FILE_SOURCE, kFieldLimit);
  XuSetEntryLimit(dlg, DID_FILE_TARGET, kFieldLimit);
  pm::setDlgItemText(dlg, DID_FILE_SOURCE, task.source.c_str());
  if (task.mode == FILE_RENAME) {
    pm::setDlgItemText(dlg, DID_FILE_TARGET, XuPathFileName(task.source.c_str()));
    pm::enableWindow(pm::windowFromId(dlg, DID_FILE_BROWSE), false);
  }
  XuCenterWindow(dlg);
  pm::setFocus(pm::windowFromId(dlg, DID_FILE_TARGET));
  XuSelectEntryText(dlg, DID_FILE_TARGET);
  return 1;
}

void fileBrowse(pm::HWND dlg) {
  if (task.mode == FILE_RENAME) return;
  XuEnsureTrailingChar(browserState.saveDirectory, '/', sizeof browserState.saveDirectory);
  pm::FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = pm::FDS_SAVEAS_DIALOG | pm::FDS_CENTER;
  fd.pszTitle = kModes[task.mode].browseTitle;
  CopyToField(fd.szFullFile, (std::string(browserState.saveDirectory) + "*." + "htm" + "*").c_str());
  if (pm::fileDlg(pm::HWND_DESKTOP, dlg, &fd) && fd.lReturn == int32_t(pm::DID_OK))
    pm::setDlgItemText(dlg, DID_FILE_TARGET, fd.szFullFile);
}

// False when the user would not have the target replaced: the dialog then stays.
bool fileOk(pm::HWND dlg) {
  const std::string typed = pm::queryDlgItemText(dlg, DID_FILE_TARGET);
  const ModeTexts& texts = kModes[task.mode];
  if (task.mode == FILE_RENAME) {
    if (leavesFolder(typed)) {
      inform(dlg, "A new name cannot lead out of the file's folder !");
      return true;
    }
    const std::string renamed = folderWithSlash(task.source) + typed;
    if (!renameFile(task.source, renamed)) inform(dlg, texts.failure);
    else showMoved(dlg, renamed);
    return true;
  }
  const std::string target = copyTarget(typed);
  if (!isSource(target) && !MayReplaceFile(dlg, texts.title, target)) return false;
  if (!copyFile(task.source, target)) {
    inform(dlg, texts.failure);
  } else if (task.mode == FILE_MOVE) {
    // The copy stays even when the file shown cannot be removed: nothing is lost.
    if (unlink(task.source.c_str()) != 0) inform(dlg, texts.failure);
    else showMoved(dlg, target);
  }
  return true;
}

pm::MRESULT fileCommand(pm::HWND dlg, uint16_t id) {
  switch (id) {
    case pm::DID_OK:
      if (fileOk(dlg)) pm::dismissDlg(dlg, 1);
      return 0;
    case DID_FILE_BROWSE: fileBrowse(dlg); return 0;
    case pm::DID_CANCEL: pm::dismissDlg(dlg, 0); return 0;
    default: return 0;
  }
}

pm::MRESULT fileProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG: return fileInit(dlg);
    case pm::WM_COMMAND: return fileCommand(dlg, pm::short1FromMp(mp1));
    case pm::WM_HELP: XuHelpShowPanel(&browserState.help, HELP_FILEMANAGE); return 0;
    default: return pm::defDlgProc(dlg, msg, mp1, mp2);
  }
}

}  // namespace

bool ShownFileIsLocal(pm::HWND owner) {
  if (IsFileUrl(browserState.currentUrl)) return true;
  inform(owner, "The file must be local !");
  return false;
}

int32_t FileManageDialog(pm::HWND owner, int32_t mode) {
  if (mode < FILE_COPY || mode > FILE_RENAME) return 0;
  task = FileTask{mode, PathFromFileUrl(browserState.currentUrl)};
  const uint32_t result = pm::dlgBox(pm::HWND_DESKTOP, owner, fileProc, 0, DLG_FILEMANAGE, nullptr);
  return result == 1 ? 1 : 0;
}

void DeleteShownFile(pm::HWND owner) {
  const std::string path = PathFromFileUrl(browserState.currentUrl);
  const std::string question = "Delete\n<" + path + ">\nAre you sure?";
  if (XuMessageBox(owner, 2, "Korvid - Delete file", question.c_str()) != 1) return;
  if (unlink(path.c_str()) != 0) {
    inform(owner, "Could not remove file !");
    return;
  }
  browserState.requestSize = 0;
  FollowAddress(settings.HomePage);
}

bool MayReplaceFile(pm::HWND owner, const char* title, const std::string& path) {
  // Only a file is replaced; anything else makes the writing fail with its own message.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const std::string question = "The file exists already:\n<" + path + ">\nDo you wish to replace it ?";
  return XuMessageBox(owner, 2, title, question.c_str()) == 1;
}
