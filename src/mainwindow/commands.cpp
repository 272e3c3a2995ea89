// The main window's commands: a table from each command to its handler, most of which hand
// the work to navigation, the layout, the launcher or the settings.
#include "mainwindow/commands.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "controls/xubuttonbar.h"
#include "controls/xucontrolwindow.h"
#include "controls/xuhelp.h"
#include "controls/xumenu.h"
#include "controls/xumsgbox.h"
#include "controls/xusystem.h"
#include "dialogs/about.h"
#include "dialogs/printdialog.h"
#include "dialogs/support.h"
#include "dialogs/find.h"
#include "dialogs/openurl.h"
#include "engine/wxview.h"
#include "followed/followed.h"
#include "launcher/launcher.h"
#include "mainwindow/filecommands.h"
#include "mainwindow/focus.h"
#include "mainwindow/layout.h"
#include "mainwindow/pagestatus.h"
#include "platform/queue.h"
#include "platform/system.h"
#include "platform/window.h"
#include "quicklist/quicklistcommands.h"
#include "settings/preferences.h"
#include "settings/settings.h"
#include "state/browserstate.h"
#include "webview/download.h"
#include "webview/navigation.h"
#include "webview/pagefonts.h"
#include "webview/print.h"
#include "webview/tagcheck.h"
#include "webview/textfield.h"

namespace {

// Each command number is looked up in one table of number ranges, and the handler found there does
// the work, mostly by a single call into another module. RunMainCommand offers the command to the
// quick list first, and only then searches the table. The handlers share no data of their own:
// they read and change the global browser state and the settings, so a handler that flips an
// option also has to move its check mark in the frame's menu. EnterSaveDirectory stands apart from
// the table and changes the current directory of the whole process.
BrowserState& state = browserState;

constexpr const char* kInformation = "Korvid - Information";
constexpr uint32_t kSourceViewStack = 8192;
// The two bases count differently. 4130 is itself a command, so font sizes run from 0; 3080 lies
// one below the first browser command, so browsers run from 1.
constexpr uint16_t CMD_FONTSIZE_FIRST = 4130, CMD_BROWSER_FIRST = 3080;
// These repeat numbers of the command table, because the menu item to check carries the number of
// the command that toggles it. A number changed here must be changed in the table too.
constexpr uint16_t CMD_BEEP = 4220, CMD_MARKTEXT = 4225, CMD_HOVER = 4230, CMD_USEANIMATION = 4280,
                   CMD_WXANIMATION = 4290;
constexpr int32_t BUTTON_HOVER = 123;

// Gives 0 while there is no client window, which checkItem takes as nothing to mark.
pm::HWND frameMenu() { return state.clientWindow ? XuFrameMenu(state.clientWindow) : 0; }

void checkItem(uint16_t id, bool on) {
  if (pm::HWND menu = frameMenu()) XuCheckMenuItem(menu, id, on);
}

void inform(pm::HWND owner, const char* text) { XuMessageBox(owner, 0, kInformation, text); }

// A message that names a program or file on its second line, in angle brackets.
void informNaming(pm::HWND owner, const char* text, const char* name) {
  std::string message = std::string(text) + "\n<" + name + ">";
  inform(owner, message.c_str());
}

// A toggle's working copy flips; its check mark follows.
void toggle(int32_t BrowserState::*copy, uint16_t command) {
  state.*copy = state.*copy == 1 ? 0 : 1;
  checkItem(command, state.*copy == 1);
}

// --- File -------------------------------------------------------------------------------

void newWindow(pm::HWND client, uint16_t, bool) {
  // StartBrowser leaves the telling to its caller, so the failure is announced here with the
  // program's own path.
  if (!StartBrowser(0, state.currentUrl)) informNaming(client, "Could not start a Korvid window", state.programPath);
}

void openDocument(pm::HWND client, uint16_t, bool) { OpenUrlDialog(client); }
void openFile(pm::HWND client, uint16_t, bool) { OpenFileCommand(client); }
void saveAs(pm::HWND client, uint16_t, bool) { SaveAsCommand(client); }
void saveToDisk(pm::HWND client, uint16_t, bool) { SaveToDiskCommand(client); }
void saveAsText(pm::HWND client, uint16_t, bool) { SaveAsTextCommand(client); }
void manageFile(pm::HWND client, uint16_t command, bool) { ManageFileCommand(client, command); }
void recentFile(pm::HWND client, uint16_t command, bool) { RecentFileCommand(client, command); }

void reload(pm::HWND, uint16_t, bool) { LoadAddress(state.currentUrl, 1, 0); }

void printDocument(pm::HWND client, uint16_t, bool) {
  // A count of 0 or less from the dialog prints nothing.
  int32_t copies = PrintDialog(client);
  if (copies > 0) PrintPage(copies);
}

void mirror(pm::HWND client, uint16_t, bool) {
  if (!settings.ExtMirrorTool.exe[0]) return inform(client, "No external mirrorer defined !");
  // Comes before the start because a mirror tool given as a bare program name runs in the current
  // directory, which is then the save directory. A tool with a path runs in its own folder
  // instead.
  EnterSaveDirectory();
  StartExternalTool(client, state.currentUrl, TOOL_MIRROR);
}

void halt(pm::HWND client, uint16_t, bool) {
  // The question is asked only during a download, and an answer other than 1 leaves everything
  // running. Without a download the view is stopped at once.
  if (state.downloadUnderway == 1 &&
      XuMessageBox(client, 2, "Korvid - Download", "A download is underway\nDo you wish to cancel it ?") != 1)
    return;
  wxViewStop(state.viewWindow);
}

// The close is posted, not carried out here, so this handler has returned before the window deals
// with it.
void exitProgram(pm::HWND client, uint16_t, bool) { pm::postMsg(client, pm::WM_CLOSE, 0, 0); }

// --- Navigate ---------------------------------------------------------------------------

void backward(pm::HWND, uint16_t, bool) { GoBackward(); }
void forward(pm::HWND, uint16_t, bool) { GoForward(); }

void homePage(pm::HWND, uint16_t, bool) {
  state.requestSize = 0;
  FollowAddress(settings.HomePage);
}

// Mail and news go to their outside program when the user always wants it, else to the engine.
void mailOrNews(pm::HWND client, int32_t always, int32_t kind, const char* address) {
  // The outside program is started with an empty text, which means without parameters; the address
  // is used only on the way through the engine.
  if (always == 1) {
    StartExternalTool(client, "", kind);
    return;
  }
  state.requestSize = 0;
  FollowAddress(address);
}

void sendMail(pm::HWND client, uint16_t, bool) { mailOrNews(client, settings.ExtEmail, TOOL_EMAIL, "mailto:"); }
void newsgroups(pm::HWND client, uint16_t, bool) { mailOrNews(client, settings.ExtNews, TOOL_NEWS, "newsrc:/"); }
void keyboardFocus(pm::HWND, uint16_t, bool) { SetKeyboardFocus(); }
void findInDocument(pm::HWND client, uint16_t, bool) { OpenFindDialog(client); }

// --- View -------------------------------------------------------------------------------

void quickListToTop(pm::HWND, uint16_t, bool) { QuickListToTop(); }

void loadGraphics(pm::HWND, uint16_t, bool) {
  // Does nothing when graphics are loaded automatically. The call differs from that of reload only
  // in its last argument.
  if (state.autoloadGraphics == 0) LoadAddress(state.currentUrl, 1, 1);
}

void restoreAnimation(pm::HWND client, uint16_t, bool) {
  if (XuMessageBox(client, 1, "Korvid - Default animation", "Restore default animation ?") != 1) return;
  LoadDefaultAnimation();
  if (state.animationWindow) pm::invalidateRect(state.animationWindow, nullptr, false);
}

void presentation(pm::HWND, uint16_t, bool pointer) { PresentationMode(pointer); }

// The source view's thread waits for the engine's save of the page and owns the file.
void viewSource(pm::HWND, uint16_t, bool) {
  // Must come before the save is requested: a signal left from an earlier save would end the
  // thread's wait at once, before this page is in the file.
  state.documentEvent.reset();
  // Allocated on the heap because the thread goes on using it after this handler has returned.
  auto* file = new TempFile{};
  if (!TempFileName(file)) {
    // A failed TempFileName leaves an empty name, so there is no file to discard, only the
    // structure to free.
    delete file;
    return;
  }
  // The thread is started only when the save was accepted. Once it runs, the file and the
  // structure belong to it, so the return has to skip the clean-up below; if either step fails,
  // both are still owned here.
  if (SaveUrlToFile(state.currentUrl, file->name) == 1 &&
      pm::beginThread(SourceViewThread, file, kSourceViewStack) > 0)
    return;
  TempFileDiscard(file);
  delete file;
}

void otherBrowser(pm::HWND client, uint16_t command, bool) {
  // The table lets only 3081 to 3084 through, so n is 1 to 4 and n - 1 stays within 0 to 3.
  // Command 3082 gives n = 2, whose program is settings.Browser[1].
  const int32_t n = command - CMD_BROWSER_FIRST;
  if (!StartBrowser(n, state.currentUrl))
    informNaming(client, "Could not start another browser window", settings.Browser[n - 1].exe);
}

// --- Options ----------------------------------------------------------------------------

void reportUnsavedSettings(pm::HWND client) {
  informNaming(client, "The settings could not be saved.", state.profileFile);
}

void setHomePage(pm::HWND client, uint16_t, bool) {
  constexpr const char* title = "Korvid - Set Homepage";
  if (!state.currentUrl[0]) {
    XuMessageBox(client, 0, title, "No page loaded");
    return;
  }
  if (XuMessageBox(client, 1, title, "Set current page as new homepage ?") != 1) return;
  CopyToField(settings.HomePage, state.currentUrl);
  if (!ApplySettings()) reportUnsavedSettings(client);
}

void editSignature(pm::HWND client, uint16_t, bool) {
  if (XuStartProgram(0, "Korvid - Edit signature file", "E.EXE", settings.NewsSig, nullptr)) return;
  std::string message = std::string("Could not open signature file") + "\nE.EXE " + settings.NewsSig;
  inform(client, message.c_str());
}

void expireFollowedLinks(pm::HWND client, uint16_t, bool) { FollowedLinksExpire(client); }
void placeQuickList(pm::HWND, uint16_t command, bool pointer) { PlaceQuickList(command, pointer); }

void fontSize(pm::HWND, uint16_t command, bool pointer) {
  // The old item is cleared before the new one is set. In the other order, choosing the size
  // already in use would leave it without a check mark.
  checkItem(uint16_t(state.fontSizeItem), false);
  checkItem(command, true);
  state.fontSizeItem = command;
  // Without the pointer flag only the menu and the remembered item change, and the page keeps its
  // size. Command 4132 chosen with the mouse passes 4132 - 4130 = 2.
  if (pointer) SetPageFontSize(command - CMD_FONTSIZE_FIRST);
}

// Works as fontSize does, with the same order of the check marks, but hands over the command
// number itself, not an offset.
void font(pm::HWND, uint16_t command, bool pointer) {
  checkItem(uint16_t(state.fontItem), false);
  checkItem(command, true);
  state.fontItem = command;
  if (pointer) SetPageFont(command);
}

// Unlike the toggles around it, this changes neither the state nor a check mark here; it passes
// the flipped value to SetAutoloadGraphics.
void autoloadGraphics(pm::HWND, uint16_t, bool) { SetAutoloadGraphics(state.autoloadGraphics == 1 ? 0 : 1); }
void beepAtLoad(pm::HWND, uint16_t, bool) { toggle(&BrowserState::beepAtLoad, CMD_BEEP); }
void markUrlText(pm::HWND, uint16_t, bool) { toggle(&BrowserState::markUrlText, CMD_MARKTEXT); }

void showHover(pm::HWND, uint16_t, bool) {
  toggle(&BrowserState::showHover, CMD_HOVER);
  // Runs after the toggle, so the button is latched by the new value. The bar may not exist, and
  // then only the menu shows the state.
  if (state.buttonBar.bar) XuButtonBarSetLatched(&state.buttonBar, BUTTON_HOVER, state.showHover);
}

void bar(pm::HWND, uint16_t command, bool pointer) { ToggleBar(command, pointer); }
void useAnimation(pm::HWND, uint16_t, bool) { toggle(&BrowserState::useAnimation, CMD_USEANIMATION); }
void useWXAnimation(pm::HWND, uint16_t, bool) { toggle(&BrowserState::useWXAnimation, CMD_WXANIMATION); }

void preferences(pm::HWND client, uint16_t, bool) {
  // The settings are applied only when the dialog returns 1; with another result the second half
  // is not evaluated and nothing is reported.
  if (PreferencesDialog(client) == 1 && !ApplySettings()) reportUnsavedSettings(client);
}

void saveSettings(pm::HWND client, uint16_t, bool) {
  // The positions are fetched before saving so that the file gets the present ones. A window that
  // does not exist leaves its stored position as it was.
  if (state.frameWindow) pm::queryWindowPos(state.frameWindow, &settings.WindowPosition);
  if (state.quickListFrame) pm::queryWindowPos(state.quickListFrame, &settings.FreeFloatPosition);
  if (!SaveSettings()) reportUnsavedSettings(client);
}

// --- QuickList and Help -----------------------------------------------------------------

void showQuickList(pm::HWND, uint16_t, bool pointer) { ShowQuickList(pointer); }

void helpIndex(pm::HWND, uint16_t, bool) { XuHelpShowIndex(&state.help); }

void helpPanel(pm::HWND, uint16_t command, bool) {
  // The table sends three commands here: 65010 opens panel 1010, 65020 panel 1000, and the
  // remaining 65030 panel 9100. A further command added to the table would also get 9100 unless it
  // is named here.
  const int32_t panel = command == 65010 ? 1010 : command == 65020 ? 1000 : 9100;
  XuHelpShowPanel(&state.help, panel);
}

void technicalSupport(pm::HWND client, uint16_t, bool) { SupportDialog(client); }
void productInformation(pm::HWND client, uint16_t, bool) { AboutDialog(client); }

// --- The page popup's link of the last click -----------------------------------------------

void openLink(pm::HWND, uint16_t, bool) { OpenLinkCommand(); }
void openLinkInNewWindow(pm::HWND client, uint16_t, bool) { OpenLinkInNewWindowCommand(client); }
void saveLinkAs(pm::HWND client, uint16_t, bool) { SaveLinkAsCommand(client); }
void copyLinkUrl(pm::HWND client, uint16_t, bool) { CopyLinkUrlCommand(client); }

void makersHomePage(pm::HWND, uint16_t, bool) {
  state.requestSize = 0;
  FollowAddress(MakersHomePage().c_str());
}

// A range of command numbers, both ends included, with one handler. All handlers have the same
// parameters so that one pointer type fits them, even where they ignore some.
struct Command {
  uint16_t first, last;
  void (*run)(pm::HWND client, uint16_t command, bool pointer);
};

// The ranges do not overlap, so their order has no effect on which handler runs. Handlers that
// compute an index from the command rely on the bounds given here.
const Command kCommands[] = {
    {1001, 1001, newWindow},       {1010, 1010, openDocument},
    {1012, 1012, openFile},        {1014, 1014, saveAs},
    {1015, 1015, saveToDisk},      {1016, 1016, saveAsText},
    {1031, 1034, manageFile},      {1071, 1075, recentFile},
    {1013, 1013, reload},          {1040, 1040, printDocument},
    {1017, 1017, mirror},          {1050, 1050, halt},
    {1060, 1060, exitProgram},     {2010, 2010, backward},
    {2011, 2011, forward},         {2013, 2013, homePage},
    {2025, 2025, sendMail},        {2030, 2030, newsgroups},
    {2015, 2015, findInDocument},  {2035, 2035, keyboardFocus},
    {3010, 3010, quickListToTop},
    {3040, 3040, loadGraphics},    {3050, 3050, restoreAnimation},
    {3060, 3060, presentation},    {3070, 3070, viewSource},
    {3081, 3084, otherBrowser},    {4040, 4040, setHomePage},
    {4060, 4060, editSignature},   {4065, 4065, expireFollowedLinks},
    {4090, 4092, placeQuickList},  {4130, 4133, fontSize},
    {4180, 4182, font},            {4210, 4210, autoloadGraphics},
    {4220, 4220, beepAtLoad},      {4225, 4225, markUrlText},
    {4230, 4230, showHover},       {4240, 4240, bar},
    {4250, 4250, bar},             {4260, 4260, bar},
    {4270, 4270, bar},
    {4280, 4280, useAnimation},    {4290, 4290, useWXAnimation},
    {4300, 4300, preferences},     {4310, 4310, saveSettings},
    {5020, 5020, showQuickList},
    {65000, 65000, helpIndex},     {65010, 65010, helpPanel},
    {65020, 65020, helpPanel},     {65030, 65030, helpPanel},
    {65031, 65031, technicalSupport}, {65040, 65040, productInformation},
    {65050, 65050, makersHomePage},
    {9010, 9010, openLink},        {9011, 9011, openLinkInNewWindow},
    {9031, 9031, saveLinkAs},      {9040, 9040, copyLinkUrl},
};

}  // namespace

bool RunMainCommand(pm::HWND client, uint16_t command, pm::MPARAM mp2) {
  // The quick list comes first: a command it takes never reaches the table.
  if (QuickListCommand(client, command)) return true;
  for (const Command& c : kCommands) {
    if (command < c.first || command > c.last) continue;
    // The result is true once a handler was found, even if that handler chose to do nothing, such
    // as when a question was declined.
    c.run(client, command, CommandByPointer(mp2));
    return true;
  }
  return false;
}

void EnterSaveDirectory() {
  // With an empty save directory the current one is kept. A failed change also keeps it and is
  // only written to the error output, so callers carry on without knowing.
  if (state.saveDirectory[0] && chdir(state.saveDirectory) != 0)
    std::fprintf(stderr, "korvid: cannot enter the save directory %s\n", state.saveDirectory);
}
