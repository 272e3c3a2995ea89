// The technical support report: the facts of the machine and of the browser's files, and
// the dialog that sends them with the user's description.
#include "dialogs/support.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "controls/xuclipboard.h"
#include "controls/xuhelp.h"
#include "controls/xumle.h"
#include "controls/xuwindow.h"
#include "dialogs/about.h"
#include "engine/wxview.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_mle.h"
#include "platform/dialog.h"
#include "platform/system.h"
#include "platform/window.h"
#include "settings/datahome.h"
#include "settings/settings.h"
#include "state/browserstate.h"

#ifndef KORVID_SUPPORT_ADDRESS
#define KORVID_SUPPORT_ADDRESS "support@korvid.example"
#endif
// The extern declaration in support.h gives this constant external linkage; without it a const
// pointer would be local to its source.
const char* const SupportAddress = KORVID_SUPPORT_ADDRESS;

namespace {

const std::string kRule(36, '-');

// An empty path or a failed stat gives 0, so in the report 0 can mean a missing file as well as an
// empty one.
int64_t fileSize(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// Nothing is put between the two parts, so the directory has to come with its trailing slash.
// Without a directory the bare name remains, which stat looks up in the current directory.
std::string dataFile(const char* name) {
  const char* home = DataHomeDirectory();
  return std::string(home ? home : "") + name;
}

// The device the root file system is mounted from, with its type.
std::string rootDevice() {
  std::ifstream in("/proc/self/mountinfo");
  std::string line, found;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, root, mountPoint;
    fields >> id >> parent >> numbers >> root >> mountPoint;
    size_t dash = line.find(" - ");
    // The number of optional fields before " - " varies, so type and source are read from behind
    // it: "25 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" gives "/dev/sda2 (ext4)".
    if (mountPoint != "/" || dash == std::string::npos) continue;
    std::istringstream rest(line.substr(dash + 3));
    std::string type, source;
    rest >> type >> source;
    found = source + " (" + type + ")";   // the last one mounted over "/" is the one seen
  }
  return found.empty() ? "unknown" : found;
}

// PRETTY_NAME of os-release, else NAME and VERSION.
std::string distribution() {
  std::map<std::string, std::string> values;
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      size_t eq = line.find('=');
      if (eq == std::string::npos || line[0] == '#') continue;
      std::string value = line.substr(eq + 1);
      if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
      std::string plain;
      // A backslash is dropped and the character after it taken as it is, so \" becomes a plain
      // quote; a backslash at the very end stays.
      for (size_t i = 0; i < value.size(); ++i) plain += value[i] == '\\' && i + 1 < value.size() ? value[++i] : value[i];
      // emplace keeps the first value when a key is repeated.
      values.emplace(line.substr(0, eq), plain);
    }
    // The second file is read only when the first is absent or holds no assignments; the two are
    // not merged.
    if (!values.empty()) break;
  }
  if (values.count("PRETTY_NAME")) return values["PRETTY_NAME"];
  std::string name = values.count("NAME") ? values["NAME"] : "Linux";
  return values.count("VERSION") ? name + " " + values["VERSION"] : name;
}

std::string kernelRelease() {
  struct utsname names;
  return uname(&names) == 0 ? names.release : "unknown";
}

void add(std::string* report, const char* format, ...) __attribute__((format(printf, 2, 3)));
void add(std::string* report, const char* format, ...) {
  // A formatted line is cut at 599 bytes, which long paths can reach; the line feed is added
  // afterwards and is not lost.
  char line[600];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  *report += line;
  *report += '\n';
}

// --- The dialog -----------------------------------------------------------------------

std::string fieldText(pm::HWND dlg, uint16_t id) {
  // A length of zero or less gives an empty text and skips the export.
  pm::HWND field = pm::windowFromId(dlg, id);
  int32_t length = XuMleQueryLength(field);
  std::string text(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) XuMleExport(field, text.data(), length);
  return text;
}

// The address typed, at most one character short of the field's limit.
std::string fromAddress(pm::HWND dlg) {
  std::string from = pm::queryDlgItemText(dlg, DID_SUPPORT_FROM);
  return from.substr(0, SUPPORT_ADDRESS_LIMIT - 1);
}

pm::MRESULT supportInit(pm::HWND dlg) {
  pm::setDlgItemText(dlg, DID_SUPPORT_TO, SupportAddress);
  XuSetEntryLimit(dlg, DID_SUPPORT_FROM, SUPPORT_ADDRESS_LIMIT);
  const char* email = settings.WXNetworkOpts.email;
  std::string own(email, strnlen(email, SUPPORT_ADDRESS_LIMIT));
  pm::setDlgItemText(dlg, DID_SUPPORT_FROM, own.c_str());
  // Line feeds in and out, as the mail and the clipboard carry them.
  for (uint16_t id : {DID_SUPPORT_DESCRIPTION, DID_SUPPORT_REPORT})
    pm::sendDlgItemMsg(dlg, id, pm::MLM_FORMAT, pm::MLFIE_NOTRANS);
  pm::setDlgItemText(dlg, DID_SUPPORT_DESCRIPTION, "");
  // The report is built once, when the dialog opens. Sending and copying read it back from the
  // field instead of building it again.
  pm::setDlgItemText(dlg, DID_SUPPORT_REPORT, SupportReport().c_str());
  XuCenterWindow(dlg);
  return 0;
}

// The mail's parts go %-escaped to the engine, which reads "%0A" as a line feed: a "%" the
// user wrote stays a "%".
std::string percentKept(const std::string& text) {
  // A typed "100%0A" leaves as "100%250A", which the engine reads back as "100%0A" and not as a
  // line break.
  std::string out;
  for (char c : text) out += c == '%' ? std::string("%25") : std::string(1, c);
  return out;
}

void sendByMail(pm::HWND dlg) {
  std::string text = std::string("mailaddr=") + SupportAddress + "&mailsubj=Korvid Support&mailbody=";
  // The "%0A%0D" is added outside percentKept, because here the engine is meant to decode it.
  text += "Replyto=" + percentKept(fromAddress(dlg)) + "%0A%0D";
  text += percentKept(fieldText(dlg, DID_SUPPORT_DESCRIPTION)) + "\n\n\n" + percentKept(fieldText(dlg, DID_SUPPORT_REPORT));
  WXLoadRequest request{};
  // The request carries the address of text's buffer as a number, so text must not be changed or
  // destroyed before wxViewLoadURL has returned.
  request.text = reinterpret_cast<uintptr_t>(text.c_str());
  request.hasText = 1;
  std::string url = std::string("mailto:") + SupportAddress;
  wxViewLoadURL(browserState.viewWindow, url.c_str(), 1, &request);
  pm::dismissDlg(dlg, 1);
}

void sendToClipboard(pm::HWND dlg) {
  // Two line breaks as this desktop's clipboard carries them.
  const char* breaks = "\n\n";
  std::string text = std::string("Send this to Korvid Support (") + SupportAddress + ")" + breaks;
  text += fieldText(dlg, DID_SUPPORT_DESCRIPTION) + breaks + fieldText(dlg, DID_SUPPORT_REPORT);
  XuClipboardPutText(dlg, text.c_str());
  pm::dismissDlg(dlg, 1);
}

pm::MRESULT supportDialogProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      return supportInit(dlg);
    case pm::WM_COMMAND:
      switch (pm::short1FromMp(mp1)) {
        case DID_SUPPORT_SEND: sendByMail(dlg); break;
        case DID_SUPPORT_CLIPBOARD: sendToClipboard(dlg); break;
        case pm::DID_CANCEL: pm::dismissDlg(dlg, 0); break;
      }
      // Commands with other ids end here with 0 and do not reach defDlgProc.
      return 0;
    case pm::WM_HELP:
      XuHelpShowPanel(&browserState.help, HELP_SUPPORT);
      return 0;
  }
  return pm::defDlgProc(dlg, msg, mp1, mp2);
}

}  // namespace

std::string SupportReport() {
  std::string r;
  add(&r, "SYSTEM/KORVID INFO");
  add(&r, "%s", kRule.c_str());
  pm::SystemInfo info{};
  pm::querySystemInfo(&info);
  add(&r, "RAM = %d MB", int(info.totalMemory / 1024 / 1000));
  add(&r, "Root file system = %s", rootDevice().c_str());
  add(&r, "Linux kernel release = %s", kernelRelease().c_str());
  add(&r, "Distribution = %s", distribution().c_str());
  add(&r, "%s", kRule.c_str());
  // Yes-or-no facts get a line only when they hold, so the number of lines differs between
  // machines.
  if (pm::querySysValue(pm::SV_MOUSEPRESENT)) add(&r, "Pointing device is present");
  if (pm::querySysValue(pm::SV_SWAPBUTTON)) add(&r, "Pointing device buttons are swapped");
  add(&r, "Pointing device buttons = %d", int(pm::querySysValue(pm::SV_CMOUSEBUTTONS)));
  add(&r, "Double-click time = %d", int(pm::querySysValue(pm::SV_DBLCLKTIME)));
  add(&r, "Icon size = %dx%d", int(pm::querySysValue(pm::SV_CXICON)), int(pm::querySysValue(pm::SV_CYICON)));
  add(&r, "Pointer size = %dx%d", int(pm::querySysValue(pm::SV_CXPOINTER)), int(pm::querySysValue(pm::SV_CYPOINTER)));
  add(&r, "Screen size = %dx%d", int(pm::querySysValue(pm::SV_CXSCREEN)), int(pm::querySysValue(pm::SV_CYSCREEN)));
  if (pm::querySysValue(pm::SV_ALARM)) add(&r, "WinAlarm is enabled");
  add(&r, "Available timers = %d", int(pm::querySysValue(pm::SV_CTIMERS)));
  if (pm::querySysValue(pm::SV_MONOICONS) == 1) add(&r, "System prefer mono icons");
  if (pm::querySysValue(pm::SV_DEBUG)) add(&r, "OS/2 is running a debug system");
  add(&r, "%s", kRule.c_str());
  add(&r, "Korvid %s (%s)", KORVID_RELEASE, KORVID_BUILD);
  add(&r, "Korvid INI version = %d", int(settings.INIVersion));
  add(&r, "%s", "");
  add(&r, "KORVID.EXE = %s (%lld)", browserState.programPath, (long long)fileSize(browserState.programPath));
  std::string quickList = dataFile("QUIKLIST.DAT"), visited = dataFile("VISITLST.DAT");
  add(&r, "QUIKLIST.DAT = %s (%lld)", quickList.c_str(), (long long)fileSize(quickList));
  add(&r, "VISITLST.DAT = %s (%lld)", visited.c_str(), (long long)fileSize(visited));
  add(&r, "%s", "");
  add(&r, "WEBEXWIN.DLL = %s (%lld)", browserState.engineLibraryPath,
      (long long)fileSize(browserState.engineLibraryPath));
  uint16_t version = wxQueryVersion();
  // The high byte is the major number and the low byte the minor one: 0x010A prints as "1.10".
  add(&r, "WebExWin version = %d.%d", version >> 8, version & 0xFF);
  // The name comes from the library size kept in browserState, while the size printed above is
  // read from the file now; the two can differ if the file was replaced.
  add(&r, "WebExplorer version = %s", EngineReleaseName(browserState.engineLibrarySize));
  add(&r, "%s", kRule.c_str());
  return r;
}

int32_t SupportDialog(pm::HWND owner) {
  // Both send handlers dismiss with 1 and Cancel with 0; a result other than 1 counts as not sent.
  uint32_t result = pm::dlgBox(pm::HWND_DESKTOP, owner, supportDialogProc, 0, DLG_SUPPORT, nullptr);
  return result == 1 ? 1 : 0;
}
