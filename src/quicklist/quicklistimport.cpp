// The imports: EXPLORE.INI's [quicklist] pairs and news keys, QUIKLIST.TXT's title and URL
// pairs, and the three dialogs that ask for their files.
#include "quicklist/quicklistimport.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/xuhelp.h"
#include "controls/xumsgbox.h"
#include "controls/xustring.h"
#include "controls/xuwindow.h"
#include "dialogs/dialog.h"
#include "engine/wxview.h"
#include "platform/ctl_button.h"
#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/files.h"
#include "platform/window.h"
#include "quicklist/quicklist.h"
#include "quicklist/textlines.h"
#include "settings/datahome.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/textfield.h"

namespace {

// Each import has two layers: a dialog that only asks for a path, and a function that reads the
// file and can be called without the dialog. One dialog procedure serves all three, steered by an
// ImportDialog record that travels as the creation parameter and then stays in the window's user
// pointer. The two list imports append a new folder to the first top-level item and fill it pair
// by pair until the file ends or the tree is full. The news import leaves the tree alone; it
// copies files into the data home and points the settings at them.
constexpr size_t kTitleLine = 127;   // a quicklist= line of EXPLORE.INI, a line of QUIKLIST.TXT
constexpr size_t kUrlLine = 255;     // a URL line of EXPLORE.INI
constexpr size_t kKeyLength = 12;    // "NewsGRPFile=" and its two companions
// 271 bytes in all: a key of kKeyLength characters and up to 259 characters of value.
constexpr size_t kLongLine = 12 + 259;
constexpr int32_t kPathField = 128;
constexpr size_t kPathRead = 255;

// A section header as a line that holds only it, without regard to letter case.
bool findSection(FILE* file, const char* header) {
  std::string line;
  // On success the file stands just behind the header, and the callers go on reading from there.
  // On failure it has been read to its end.
  while (ReadTextLine(file, &line, kLongLine) != TEXT_LINE_NONE) {
    char text[kLongLine + 1];
    CopyToField(text, line.c_str());
    XuTrim(text);
    if (strcasecmp(text, header) == 0) return true;
  }
  return false;
}

QuickListItem* addFolder(QuickListItem* parent, const char* title, const char* comment) {
  // With parent nullptr, as in a tree without a root, the folder goes to the top level. A nullptr
  // result means that all places are taken.
  QuickListItem* folder = QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, parent);
  if (!folder) return nullptr;
  QuickListFillItem(folder, QUICKLIST_FOLDER, title, comment);
  QuickListShowItem(folder);
  return folder;
}

// False when the tree is full.
bool addLink(QuickListItem* folder, const char* title, const char* url) {
  QuickListItem* link = QuickListInsertLink(QUICKLIST_LAST_IN_FOLDER, folder);
  if (!link) return false;
  QuickListFillItem(link, QUICKLIST_LINK, title, url);
  QuickListShowItem(link);
  return true;
}

std::string homeFile(const char* name) {
  const char* home = DataHomeDirectory();
  // Name and directory are joined without a separator, so the directory must end in a slash.
  // Without a data home the result is empty, and callers test for that.
  return home ? std::string(home) + name : std::string();
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // The slash is kept so that a file name can be appended directly: "/etc/EXPLORE.INI" gives
  // "/etc/", and a bare "EXPLORE.INI" gives "./".
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool isFile(const std::string& path) {
  struct stat st;
  // Symbolic links are followed; a directory of the right name does not count.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A news file named in EXPLORE.INI, which OS/2 wrote with a drive and backslashes: the
// path with slashes and without the drive when that is a file, else the file of that
// name (in any letter case) beside EXPLORE.INI, where a user brings the two over together.
std::string newsSource(const std::string& value, const std::string& iniPath) {
  std::string path = value;
  for (char& c : path)
    if (c == '\\') c = '/';
  // The drive goes only when a letter stands before the colon. "C:\TCPIP\NEWS.GRP" has become
  // "C:/TCPIP/NEWS.GRP" above and is now "/TCPIP/NEWS.GRP". A value of just "C:" ends up empty and
  // is returned as such, meaning no source.
  if (path.size() >= 2 && path[1] == ':' && isalpha(static_cast<unsigned char>(path[0])))
    path.erase(0, 2);
  if (path.empty()) return path;
  if (isFile(path)) return path;
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name. If
  // it ends in a slash the name is empty and matches no directory entry.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string folder = folderOf(iniPath);
  std::string found;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (strcasecmp(e->d_name, name.c_str()) == 0 && isFile(folder + e->d_name)) {
        found = folder + e->d_name;
        break;
      }
    closedir(d);
  }
  return found;
}

// Copies from onto to, replacing it whole; a failure leaves to as it was.
void copyFile(const std::string& from, const std::string& to) {
  FILE* in = fopen(from.c_str(), "rb");
  if (!in) return;
  pm::FileReplacement out(to);
  char buffer[65536];
  size_t n;
  bool ok = out.stream() != nullptr;
  while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0) ok = fwrite(buffer, 1, n, out.stream()) == n;
  // Only a copy read to its end and written in full is committed. A short write has cleared ok,
  // and a read error, which ends the loop just as the end of the file does, is told apart by
  // ferror.
  if (ok && !ferror(in)) out.commit();
  fclose(in);
}

// ---- The dialogs ----

struct ImportDialog {
  uint16_t id, pathId, browseId;
  int32_t helpPanel;
  const char* browseTitle;
  // These are functions, not texts, because the paths depend on ETC and the data home, which are
  // looked up when the dialog needs them.
  std::string (*initialPath)();
  std::string (*browsePattern)();
  void (*start)(pm::HWND dlg, const std::string& path);
};

std::string etc() {
  const char* value = getenv("ETC");
  return value ? value : "";
}

// Without ETC the entry field starts empty, while the file dialog still gets a plain "*.INI"
// pattern.
std::string explorePath() { return etc().empty() ? std::string() : etc() + "/EXPLORE.INI"; }
std::string explorePattern() { return etc().empty() ? std::string("*.INI") : etc() + "/*.INI"; }
std::string oldPath() { return homeFile("QUIKLIST.TXT"); }
std::string oldPattern() { return homeFile("*.TXT"); }

pm::HWND ownerOf(pm::HWND dlg) { return pm::queryWindow(dlg, pm::QW_OWNER); }

void startExplore(pm::HWND dlg, const std::string& path) {
  // A checked box means adding to the present list, hence replace 0; unchecked gives 1 and the
  // tree is emptied.
  int32_t replace = pm::sendDlgItemMsg(dlg, IEX_ADD, pm::BM_QUERYCHECK) ? 0 : 1;
  ImportExploreQuickList(ownerOf(dlg), path.c_str(), replace);
}

void startOld(pm::HWND dlg, const std::string& path) { ImportOldQuickList(ownerOf(dlg), path.c_str()); }

void startNews(pm::HWND dlg, const std::string& path) { ImportExploreNews(ownerOf(dlg), path.c_str()); }

const ImportDialog kExplore{DLG_IMPORT_EXPLORE, IEX_PATH, IEX_BROWSE, 5130,
                            "Korvid - Select EXPLORE.INI file", explorePath, explorePattern,
                            startExplore};
const ImportDialog kOld{DLG_IMPORT_OLD, IOL_PATH, IOL_BROWSE, 5210,
                        "Korvid - Select QUIKLIST.TXT file", oldPath, oldPattern, startOld};
const ImportDialog kNews{DLG_IMPORT_NEWS, INW_PATH, INW_BROWSE, 5190,
                         "Korvid - Select EXPLORE.INI file", explorePath, explorePattern, startNews};

const ImportDialog* dialogOf(pm::HWND dlg) {
  return reinterpret_cast<const ImportDialog*>(pm::queryWindowPtr(dlg, pm::QWL_USER));
}

pm::MRESULT importInit(pm::HWND dlg, const ImportDialog* d) {
  pm::setWindowPtr(dlg, pm::QWL_USER, reinterpret_cast<pm::MPARAM>(d));
  XuSetEntryLimit(dlg, d->pathId, kPathField);
  pm::setDlgItemText(dlg, d->pathId, d->initialPath().c_str());
  // Only this dialog has the box. It starts checked, so that replacing the list takes a deliberate
  // click.
  if (d->id == DLG_IMPORT_EXPLORE) pm::sendDlgItemMsg(dlg, IEX_ADD, pm::BM_SETCHECK, 1);
  XuCenterWindow(dlg);
  return 0;
}

void importBrowse(pm::HWND dlg, const ImportDialog* d) {
  pm::FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = pm::FDS_OPEN_DIALOG | pm::FDS_CENTER;
  fd.pszTitle = d->browseTitle;
  // The field works both ways: it goes in as the pattern to list and comes back as the chosen
  // path. The entry field is changed only when the dialog ran and was left with OK, so cancelling
  // keeps the typed path.
  CopyToField(fd.szFullFile, d->browsePattern().c_str());
  if (pm::fileDlg(pm::HWND_DESKTOP, dlg, &fd) && fd.lReturn == static_cast<int32_t>(pm::DID_OK))
    pm::setDlgItemText(dlg, d->pathId, fd.szFullFile);
}

pm::MRESULT importCommand(pm::HWND dlg, const ImportDialog* d, uint16_t id) {
  if (id == d->browseId) {
    importBrowse(dlg, d);
  } else if (id == pm::DID_OK) {
    char path[kPathRead + 1];
    CopyToField(path, pm::queryDlgItemText(dlg, d->pathId).c_str());
    // The import runs while the dialog still exists, because start asks it for its owner and, for
    // EXPLORE.INI, for the state of the box. Its result is not looked at: the dialog closes even
    // when the file could not be opened.
    d->start(dlg, path);
    pm::dismissDlg(dlg, pm::DID_OK);
  } else if (id == pm::DID_CANCEL) {
    pm::dismissDlg(dlg, pm::DID_CANCEL);
  }
  return 0;
}

pm::MRESULT ImportDlgProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == pm::WM_INITDLG) return importInit(dlg, reinterpret_cast<const ImportDialog*>(mp2));
  const ImportDialog* d = dialogOf(dlg);
  // Until WM_INITDLG has stored the record there is nothing to steer by, and messages take the
  // default handling.
  if (!d) return pm::defDlgProc(dlg, msg, mp1, mp2);
  switch (msg) {
    case pm::WM_COMMAND: return importCommand(dlg, d, pm::short1FromMp(mp1));
    case pm::WM_HELP: XuHelpShowPanel(&browserState.help, d->helpPanel); return 0;
    default: return pm::defDlgProc(dlg, msg, mp1, mp2);
  }
}

void runImportDialog(pm::HWND owner, const ImportDialog& d) {
  // The cast only satisfies the parameter's type; the dialog procedure turns the pointer back into
  // a const one and never writes through it.
  pm::dlgBox(pm::HWND_DESKTOP, owner, ImportDlgProc, 0, d.id, const_cast<ImportDialog*>(&d));
}

}  // namespace

int32_t ImportExploreQuickList(pm::HWND, const char* path, int32_t replace) {
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) return 0;
  if (!findSection(file, "[quicklist]")) {
    fclose(file);
    return 0;
  }
  // The tree is emptied only after the section has been found, so a wrong path or file leaves it
  // as it was. Removing everything also makes all places free, which gives the import the most
  // room.
  if (replace == 1) {
    QuickListRemoveAll();
    QuickListInsertDefaultRoot();
  }
  QuickListItem* folder = addFolder(QuickListFirstTopLevel(), "From WebExplorer", "Imported from WebExplorer");
  std::string title, url;
  while (folder && ReadTextLine(file, &title, kTitleLine) != TEXT_LINE_NONE) {
    // The first line that is not a pair, such as a blank one or the next header, ends the list. In
    // "quicklist= Home" the key takes ten characters and a blank follows, so the title is taken
    // from index 11, "Home".
    if (!StartsWithNoCase(title.c_str(), "quicklist=")) break;
    // A pair cut off by the end of the file is dropped.
    if (ReadTextLine(file, &url, kUrlLine) == TEXT_LINE_NONE) break;
    // The title begins with the line's twelfth character.
    if (!addLink(folder, title.size() > 11 ? title.c_str() + 11 : "", url.c_str())) break;
  }
  fclose(file);
  return 1;
}

int32_t ImportOldQuickList(pm::HWND owner, const char* path) {
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) return 0;
  std::string title, url;
  // The first line is read and dropped, as titles begin with the second. A file of one line
  // therefore counts as empty, just like one with none, and is reported before the tree is
  // touched.
  ReadTextLine(file, &title, kTitleLine);
  if (ReadTextLine(file, &title, kTitleLine) == TEXT_LINE_NONE) {
    fclose(file);
    XuMessageBox(owner, 0, "Korvid - Information", "Old QuickList is empty !");
    return 1;
  }
  if (!QuickListFirstTopLevel()) {
    // A tree without items may still have used-up places, since removal does not return them.
    // Emptying it first makes room for the root and the import.
    QuickListRemoveAll();
    QuickListInsertDefaultRoot();
  }
  QuickListItem* folder = addFolder(QuickListFirstTopLevel(), "Korvid 1.1x QuickList", "-----------");
  do {
    if (ReadTextLine(file, &url, kTitleLine) == TEXT_LINE_NONE) break;
    if (!folder || !addLink(folder, title.c_str(), url.c_str())) break;
  } while (ReadTextLine(file, &title, kTitleLine) != TEXT_LINE_NONE);
  fclose(file);
  return 1;
}

int32_t ImportExploreNews(pm::HWND owner, const char* path) {
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) return 0;
  if (!findSection(file, "[options]")) {
    fclose(file);
    return 0;
  }
  static const char* const kKeys[3] = {"NewsGRPFile=", "NewsSIGFile=", "NewsCFGFile="};
  std::string found[3], line;
  // A key found more than once keeps its last value. The prefix test guarantees at least twelve
  // characters, so substr cannot start beyond the end; a key with nothing after it leaves an empty
  // value.
  while (ReadTextLine(file, &line, kLongLine) != TEXT_LINE_NONE)
    for (int k = 0; k < 3; ++k)
      if (StartsWithNoCase(line.c_str(), kKeys[k])) found[k] = line.substr(kKeyLength);
  fclose(file);
  // Nothing has been changed up to this question. Declining still returns 1, since 0 stands for a
  // file that could not be opened or has no [options] section.
  if (XuMessageBox(owner, 2, "Korvid - News",
                   "This will overwrite all current preferences for news.\nAre you sure?") != 1)
    return 1;
  char* const targets[3] = {settings.NewsGrp, settings.NewsSig, settings.NewsCfg};
  static const char* const kNames[3] = {"NEWS.GRP", "NEWS.SIG", "NEWS.CFG"};
  for (int k = 0; k < 3; ++k) {
    const std::string target = homeFile(kNames[k]);
    // The setting moves to the data home even when no source turns up, and whatever file is there
    // already then stays. Without a data home the setting becomes empty and nothing is copied. The
    // size of NewsGrp is used for all three fields.
    CopyToField(targets[k], sizeof settings.NewsGrp, target.c_str());
    const std::string source = found[k].empty() ? std::string() : newsSource(found[k], path);
    if (!source.empty() && !target.empty()) copyFile(source, target);
  }
  // Comes after the loop, so that the new paths are passed on once the files have been copied.
  wxSetNewsFiles(settings.NewsGrp, settings.NewsSig, settings.NewsCfg);
  return 1;
}

void ImportExploreQuickListDialog(pm::HWND owner) { runImportDialog(owner, kExplore); }
void ImportOldQuickListDialog(pm::HWND owner) { runImportDialog(owner, kOld); }
void ImportExploreNewsDialog(pm::HWND owner) { runImportDialog(owner, kNews); }
