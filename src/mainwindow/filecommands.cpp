// Open file, the saves of the page and of a link, Save as text with its two conversions, the
// management of the local file shown, the latest files and the link commands of the page
// popup. A file that exists is replaced only after a question.
#include "mainwindow/filecommands.h"

#include <cstdio>
#include <string>

#include "controls/xuclipboard.h"
#include "controls/xumsgbox.h"
#include "controls/xupath.h"
#include "controls/xustring.h"
#include "controls/xusystem.h"
#include "dialogs/askthreeway.h"
#include "dialogs/filemanage.h"
#include "dialogs/localfile.h"
#include "dialogs/recentfiles.h"
#include "launcher/launcher.h"
#include "mainwindow/pagestatus.h"
#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/download.h"
#include "webview/mainthread.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

BrowserState& state = browserState;

constexpr const char* kInformation = "Korvid - Information";
constexpr const char* kSaving = "Now saving file to disk...";
constexpr const char* kSaveAsTextTitle = "Korvid - Save document as text";
constexpr uint32_t kConversionStack = 16384;
constexpr int32_t kSaveWaitMs = 5000;
constexpr uint16_t CMD_RECENT_FIRST = 1070;

void informNaming(pm::HWND owner, const char* text, const std::string& name) {
  const std::string message = std::string(text) + "\n<" + name + ">";
  XuMessageBox(owner, 0, kInformation, message.c_str());
}

template <size_t N>
void ensureSlash(char (&directory)[N]) {
  XuEnsureTrailingChar(directory, '/', int32_t(N));
}

// The standard file dialog over client, centred; the chosen file, "" when it was not
// accepted. A save dialog asks before a file that exists is replaced, and "" follows a No.
std::string chooseFile(pm::HWND client, uint32_t kind, const char* title, const std::string& initial) {
  pm::FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = kind | pm::FDS_CENTER;
  fd.pszTitle = title;
  CopyToField(fd.szFullFile, initial.c_str());
  if (!pm::fileDlg(pm::HWND_DESKTOP, client, &fd) || fd.lReturn != int32_t(pm::DID_OK)) return {};
  if (kind == pm::FDS_SAVEAS_DIALOG && !MayReplaceFile(client, title, fd.szFullFile)) return {};
  return fd.szFullFile;
}

// With UseWorkingDir the folder of the chosen file is the dialog's folder from now on, and
// the setting too when one is given.
void followWorkingDirectory(char (&directory)[260], char* setting, const std::string& chosen) {
  if (settings.UseWorkingDir != 1) return;
  CopyToField(directory, XuPathDirectory(chosen.c_str()));
  if (setting) CopyToField(setting, 260, directory);
}

// The name of the page from a text of it: its title for Save to disk, its address for Save
// as text; a page without a title takes its address, as a name of blanks would be hidden.
std::string pageFileName(const char* directory, const char* text) {
  std::string name = FileNameFromText(directory, text);
  if (name.empty()) name = FileNameFromText(directory, state.currentUrl);
  return name;
}

// The built-in conversion waits for the engine's save of the page into the temporary file,
// then writes the text into the chosen file (none when the dialog was not accepted), and
// removes the temporary file in either case, once the engine no longer writes it.
struct TextConversion {
  TempFile temp;
  std::string target;
};

void conversionThread(void* argument) {
  auto* job = static_cast<TextConversion*>(argument);
  state.documentEvent.wait(kSaveWaitMs);
  if (!job->target.empty() && !HtmlFileToText(job->temp.name, job->target.c_str())) {
    const std::string target = job->target;
    OnMainThread([&target] {
      informNaming(state.clientWindow, "Could not write the text file", target);
      return pm::MRESULT(0);
    });
  }
  TempFileDiscard(&job->temp);
  delete job;
}

void convertBuiltIn(pm::HWND client) {
  auto* job = new TextConversion{};
  state.documentEvent.reset();
  if (!TempFileName(&job->temp) || SaveUrlToFile(state.currentUrl, job->temp.name) != 1) {
    TempFileDiscard(&job->temp);
    delete job;
    return;
  }
  ensureSlash(state.saveDirectory);
  const std::string initial = std::string(state.saveDirectory) + pageFileName(settings.SaveTo, state.currentUrl) + ".txt";
  job->target = chooseFile(client, pm::FDS_SAVEAS_DIALOG, kSaveAsTextTitle, initial);
  if (pm::beginThread(conversionThread, job, kConversionStack) > 0) return;
  // Without a thread the save is awaited here.
  conversionThread(job);
}

void convertExternal(pm::HWND client) {
  if (!settings.ExtH2TTool.exe[0]) {
    XuMessageBox(client, 0, kInformation, "No external converter defined !");
    return;
  }
  ensureSlash(state.saveDirectory);
  const std::string name = std::string(state.saveDirectory) + pageFileName(settings.SaveTo, state.currentUrl) + ".htm";
  if (!MayReplaceFile(client, kSaveAsTextTitle, name)) return;
  if (SaveUrlToFile(state.currentUrl, name.c_str()) != 1) return;
  const std::string message = "The file will be saved as:\n" + name;
  XuMessageBox(client, 0, kInformation, message.c_str());
  StartExternalTool(client, name.c_str(), TOOL_HTML_TO_TEXT);
}

}  // namespace

void OpenFileCommand(pm::HWND client) {
  ensureSlash(state.openDirectory);
  const std::string chosen = chooseFile(client, pm::FDS_OPEN_DIALOG, "Korvid - Select file to open",
                                        std::string(state.openDirectory) + settings.LoadWild);
  if (chosen.empty()) return;
  followWorkingDirectory(state.openDirectory, settings.LoadFrom, chosen);
  const std::string url = LoadableFileUrl(client, chosen);
  if (url.empty()) return;
  AddRecentFile(client, chosen.c_str());
  state.requestSize = 0;
  state.historyNavigation = 0;
  FollowAddress(url.c_str());
}

void SaveAsCommand(pm::HWND client) {
  ensureSlash(state.saveDirectory);
  const std::string chosen = chooseFile(client, pm::FDS_SAVEAS_DIALOG, "Korvid - Save file as",
                                        std::string(state.saveDirectory) + settings.SaveWild);
  if (chosen.empty()) return;
  followWorkingDirectory(state.saveDirectory, settings.SaveTo, chosen);
  ShowStatusText(kSaving);
  SaveUrlToFile(state.currentUrl, chosen.c_str());
}

void SaveToDiskCommand(pm::HWND client) {
  char directory[260];
  CopyToField(directory, settings.SaveTo);
  ensureSlash(directory);
  const std::string file = std::string(directory) + pageFileName(directory, state.documentTitle) + ".HTM";
  if (!MayReplaceFile(client, "Korvid - Save to disk", file)) return;
  ShowStatusText(kSaving);
  SaveUrlToFile(state.currentUrl, file.c_str());
}

void SaveAsTextCommand(pm::HWND client) {
  const int32_t choice = settings.ExtH2T == 1
                             ? 2
                             : AskThreeWay(client, 0, kSaveAsTextTitle, "Do you wish to convert and save this page as text ?",
                                           "~OK", "Ext. ~program", "~Cancel");
  if (choice == 1) convertBuiltIn(client);
  if (choice == 2) convertExternal(client);
}

void ManageFileCommand(pm::HWND client, uint16_t command) {
  if (!ShownFileIsLocal(client)) return;
  switch (command) {
    case 1031: FileManageDialog(client, FILE_COPY); break;
    case 1032: FileManageDialog(client, FILE_MOVE); break;
    case 1033: DeleteShownFile(client); break;
    case 1034: FileManageDialog(client, FILE_RENAME); break;
    default: break;
  }
}

void RecentFileCommand(pm::HWND client, uint16_t command) {
  const int n = command - CMD_RECENT_FIRST;
  if (n < 1 || n > 5 || !settings.LatestFile[n - 1][0]) return;
  char path[260];
  CopyToField(path, settings.LatestFile[n - 1]);
  const std::string url = LoadableFileUrl(client, path);
  if (url.empty()) return;
  state.requestSize = 0;
  state.historyNavigation = 0;
  FollowAddress(url.c_str());
}

void OpenLinkCommand() { FollowAddress(state.lastClickUrl); }

// "--" ends the new window's options, as for New browser window: the link is never one.
void OpenLinkInNewWindowCommand(pm::HWND client) {
  if (!XuStartProgram(0, "Korvid", state.programPath, {"--", state.lastClickUrl}, nullptr))
    informNaming(client, "Could not start a Korvid window", state.programPath);
}

void SaveLinkAsCommand(pm::HWND client) {
  const std::string link = state.lastClickUrl;
  const size_t slash = link.rfind('/');
  const std::string name = slash == std::string::npos ? link : link.substr(slash + 1);
  ensureSlash(state.saveDirectory);
  const std::string chosen =
      chooseFile(client, pm::FDS_SAVEAS_DIALOG, "Redired - Save link as", std::string(state.saveDirectory) + name);
  if (chosen.empty()) return;
  followWorkingDirectory(state.saveDirectory, nullptr, chosen);
  SaveUrlToFile(link.c_str(), chosen.c_str());
}

void CopyLinkUrlCommand(pm::HWND client) { XuClipboardPutText(client, state.lastClickUrl); }
