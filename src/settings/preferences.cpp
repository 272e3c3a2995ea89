// The preferences notebook: the five pages set up from the options, the read-back of
// General, Addresses and Display on Save, and the Viewers and External pages, whose own
// buttons change the options at once.
#include "settings/preferences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "controls/xuhelp.h"
#include "controls/xumsgbox.h"
#include "controls/xuwindow.h"
#include "platform/ctl_button.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_listbox.h"
#include "platform/ctl_notebook.h"
#include "platform/ctl_spin.h"
#include "platform/ctl_valueset.h"
#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/queue.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"

namespace {

using pm::HWND;
using pm::MPARAM;
using pm::MRESULT;

// Text limits: what each option's field holds.
constexpr int32_t kPathLimit = 259, kAddressLimit = 1023, kWildLimit = 64, kTitleLimit = 31,
                  kViewerTextLimit = 63;

// --- Items -----------------------------------------------------------------------------

template <size_t N>
void setEntry(HWND page, uint16_t id, const char (&text)[N], int32_t limit) {
  XuSetEntryLimit(page, id, limit);
  // strnlen stops at N, so a field filled to its last byte without a zero is still read inside its
  // own bounds; the temporary string supplies the terminator.
  pm::setDlgItemText(page, id, std::string(text, strnlen(text, N)).c_str());
}

// The entry's text into the field, never more than the field holds.
template <size_t N>
void readEntry(HWND page, uint16_t id, char (&field)[N]) {
  std::string text = pm::queryDlgItemText(page, id);
  // Clearing the whole field first removes the tail of a longer former text and puts the
  // terminator in place, since the copy below stops at N - 1: a 32-byte title takes at most 31
  // bytes.
  memset(field, 0, N);
  memcpy(field, text.data(), std::min(text.size(), N - 1));
}

void setCheck(HWND page, uint16_t id, int32_t on) {
  pm::sendDlgItemMsg(page, id, pm::BM_SETCHECK, on ? 1 : 0);
}
int32_t checked(HWND page, uint16_t id) {
  // Any nonzero reply counts as 1, so an option read from a check box becomes exactly 0 or 1.
  return pm::sendDlgItemMsg(page, id, pm::BM_QUERYCHECK) ? 1 : 0;
}

// A value outside the range is shown as the nearest limit, so Save stores it inside.
void setSpin(HWND page, uint16_t id, int32_t low, int32_t high, int32_t value) {
  // The message takes the upper limit first. The limits go in before the value, which is clamped
  // to the same range: 300 with the limits 2 and 256 is shown as 256.
  pm::sendDlgItemMsg(page, id, pm::SPBM_SETLIMITS, high, low);
  pm::sendDlgItemMsg(page, id, pm::SPBM_SETCURRENTVALUE, std::clamp(value, low, high));
}
int32_t readSpin(HWND page, uint16_t id, int32_t low, int32_t high) {
  // Starting at low gives a defined result when the query writes nothing; the clamp at the end
  // bounds whatever it did write.
  int32_t value = low;
  pm::sendDlgItemMsg(page, id, pm::SPBM_QUERYVALUE, reinterpret_cast<MPARAM>(&value),
                     pm::mpFrom2Short(0, pm::SPBQ_ALWAYSUPDATE));
  return std::clamp(value, low, high);
}

int32_t selectedLine(HWND page, uint16_t id) {
  // The cast makes a low word of 0xFFFF into -1, which viewerShow, viewerRemove and functionShow
  // take as "no line selected" and ignore.
  return int16_t(pm::sendDlgItemMsg(page, id, pm::LM_QUERYSELECTION, pm::LIT_FIRST));
}

void showPanel(int32_t panel) { XuHelpShowPanel(&browserState.help, panel); }

// An open-file dialog for a program; the chosen path into the entry.
void browseProgram(HWND page, const char* title, uint16_t entry) {
  pm::FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = pm::FDS_OPEN_DIALOG | pm::FDS_CENTER;
  fd.pszTitle = title;
  // Programs here have no extension of their own to look for.
  strcpy(fd.szFullFile, "/usr/bin/*");
  // The entry changes only when the dialog ran and was left with OK. The path reaches the options
  // later, through the Add or Update button of the page.
  if (pm::fileDlg(pm::HWND_DESKTOP, page, &fd) && fd.lReturn == pm::DID_OK)
    pm::setDlgItemText(page, entry, fd.szFullFile);
}

// --- General ---------------------------------------------------------------------------

void enableDirectories(HWND page) {
  // The state comes from the control and not from the option, so a click takes effect here before
  // anything is saved. generalRead still reads both directory entries when they are disabled.
  bool remembered = checked(page, DID_PREF_USEWORKINGDIR);
  pm::enableWindow(pm::windowFromId(page, DID_PREF_LOADFROM), !remembered);
  pm::enableWindow(pm::windowFromId(page, DID_PREF_SAVETO), !remembered);
}

void generalInit(HWND page) {
  setCheck(page, DID_PREF_USEWORKINGDIR, settings.UseWorkingDir);
  setEntry(page, DID_PREF_LOADFROM, settings.LoadFrom, kPathLimit);
  setEntry(page, DID_PREF_SAVETO, settings.SaveTo, kPathLimit);
  setEntry(page, DID_PREF_LOADWILD, settings.LoadWild, kWildLimit);
  setEntry(page, DID_PREF_SAVEWILD, settings.SaveWild, kWildLimit);
  setCheck(page, DID_PREF_CACHING, settings.WXCacheOpts.enabled);
  setCheck(page, DID_PREF_KEEPIMAGES, settings.WXCacheOpts.keepImages);
  // The same limits stand again in generalRead. Change both places together, or a value shown here
  // would be stored as another one.
  setSpin(page, DID_PREF_CACHEPAGES, 2, 256, settings.WXCacheOpts.pages);
  setSpin(page, DID_PREF_CACHEIMAGES, 2, 256, settings.WXCacheOpts.images);
  setSpin(page, DID_PREF_THREADS, 1, 8, settings.WXInitData.threads);
  // Has to follow the setCheck for the box above, because it asks the control for its state.
  enableDirectories(page);
}

void generalRead(HWND page) {
  // readSpin has already brought the number into 1 to 8, so narrowing it to 16 bits loses nothing.
  settings.WXInitData.threads = uint16_t(readSpin(page, DID_PREF_THREADS, 1, 8));
  settings.UseWorkingDir = checked(page, DID_PREF_USEWORKINGDIR);
  readEntry(page, DID_PREF_LOADFROM, settings.LoadFrom);
  readEntry(page, DID_PREF_SAVETO, settings.SaveTo);
  readEntry(page, DID_PREF_LOADWILD, settings.LoadWild);
  readEntry(page, DID_PREF_SAVEWILD, settings.SaveWild);
  settings.WXCacheOpts.enabled = checked(page, DID_PREF_CACHING);
  settings.WXCacheOpts.keepImages = checked(page, DID_PREF_KEEPIMAGES);
  settings.WXCacheOpts.pages = readSpin(page, DID_PREF_CACHEPAGES, 2, 256);
  settings.WXCacheOpts.images = readSpin(page, DID_PREF_CACHEIMAGES, 2, 256);
}

MRESULT generalProc(HWND page, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      generalInit(page);
      return 0;
    case pm::WM_CONTROL:
      if (pm::short1FromMp(mp1) == DID_PREF_USEWORKINGDIR && pm::short2FromMp(mp1) == pm::BN_CLICKED)
        enableDirectories(page);
      return 0;
    // Swallowed on purpose in each page: the default dialog procedure of Presentation Manager
    // answers WM_COMMAND by dismissing the dialog, which would take the page out of the notebook.
    case pm::WM_COMMAND:
      return 0;
    case pm::WM_HELP:
      // Has to agree with prefsHelp, which works out the panel as 10 * (page index + 1): General
      // has index 0 and so panel 5010.
      showPanel(HELP_PREFERENCES + 10);
      return 0;
  }
  return pm::defDlgProc(page, msg, mp1, mp2);
}

// --- Addresses -------------------------------------------------------------------------

void addressesInit(HWND page) {
  const WXNetworkOpts& net = settings.WXNetworkOpts;
  setEntry(page, DID_PREF_HOMEPAGE, settings.HomePage, kPathLimit);
  setCheck(page, DID_PREF_RELOADHOME, settings.ReloadHome);
  setEntry(page, DID_PREF_GATEWAY, net.gateway, kAddressLimit);
  // proxyFlags packs two independent choices into one number. The masked bit can have any value,
  // as setCheck turns it into 1.
  setCheck(page, DID_PREF_USEPROXY, net.proxyFlags & WXPROXY_GATEWAY);
  setEntry(page, DID_PREF_SOCKS, net.socks, kAddressLimit);
  setCheck(page, DID_PREF_USESOCKS, net.proxyFlags & WXPROXY_SOCKS);
  setEntry(page, DID_PREF_EMAIL, net.email, kAddressLimit);
  setEntry(page, DID_PREF_MAILSERVER, settings.MailServer, kPathLimit);
  setEntry(page, DID_PREF_NEWSSERVER, net.newsServer, kAddressLimit);
  setEntry(page, DID_PREF_NEWSGRP, settings.NewsGrp, kPathLimit);
  setEntry(page, DID_PREF_NEWSSIG, settings.NewsSig, kPathLimit);
  setEntry(page, DID_PREF_NEWSCFG, settings.NewsCfg, kPathLimit);
}

void addressesRead(HWND page) {
  WXNetworkOpts& net = settings.WXNetworkOpts;
  readEntry(page, DID_PREF_HOMEPAGE, settings.HomePage);
  settings.ReloadHome = checked(page, DID_PREF_RELOADHOME);
  readEntry(page, DID_PREF_GATEWAY, net.gateway);
  // Rebuilt from zero, so each flag is added at most once and the sum equals an OR; a choice no
  // longer checked drops out.
  net.proxyFlags = 0;
  if (checked(page, DID_PREF_USEPROXY)) net.proxyFlags += WXPROXY_GATEWAY;
  if (checked(page, DID_PREF_USESOCKS)) net.proxyFlags += WXPROXY_SOCKS;
  readEntry(page, DID_PREF_SOCKS, net.socks);
  readEntry(page, DID_PREF_EMAIL, net.email);
  readEntry(page, DID_PREF_MAILSERVER, settings.MailServer);
  readEntry(page, DID_PREF_NEWSSERVER, net.newsServer);
  readEntry(page, DID_PREF_NEWSGRP, settings.NewsGrp);
  readEntry(page, DID_PREF_NEWSSIG, settings.NewsSig);
  readEntry(page, DID_PREF_NEWSCFG, settings.NewsCfg);
}

MRESULT addressesProc(HWND page, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      addressesInit(page);
      return 0;
    case pm::WM_COMMAND:
      return 0;
    case pm::WM_HELP:
      showPanel(HELP_PREFERENCES + 20);
      return 0;
  }
  return pm::defDlgProc(page, msg, mp1, mp2);
}

// --- Display ---------------------------------------------------------------------------

constexpr uint16_t kColorRadios[4] = {DID_PREF_COLORTEXT, DID_PREF_COLORLINKS, DID_PREF_COLORVISITED,
                                      DID_PREF_COLORBACK};
// Runs parallel to kColorRadios: index i means the same colour in both tables and in the number
// field DID_PREF_COLORNUMBER + i. Index 2 is the visited colour, with radio button 504 and number
// field 252.
constexpr int32_t WXDisplayOpts::*kColorFields[4] = {&WXDisplayOpts::textColor, &WXDisplayOpts::linkColor,
                                                     &WXDisplayOpts::visitedColor, &WXDisplayOpts::backColor};
// FocusWindow 0 to 3 and the radio button of each.
constexpr uint16_t kFocusRadios[4] = {DID_PREF_FOCUSWEB, DID_PREF_FOCUSURL, DID_PREF_FOCUSNONE,
                                      DID_PREF_FOCUSURLFIRST};

// Gives -1 when the field cannot be read as a number. A number outside 0 to 15 is returned as
// typed, so both callers test the range themselves.
int32_t colorNumberShown(HWND page, int32_t which) {
  int32_t number = -1;
  if (!pm::queryDlgItemShort(page, uint16_t(DID_PREF_COLORNUMBER + which), &number, true)) return -1;
  return number;
}

// Moves the selection in the value set to the colour whose number is shown, and leaves it alone
// when that number has no cell. With 6 shown, CellOfColorNumber gives row 2, column 3.
void selectColorCell(HWND page, int32_t which) {
  int32_t number = colorNumberShown(page, which), row = 0, column = 0;
  if (number < 0 || number > 15) return;
  CellOfColorNumber(number, &row, &column);
  pm::sendDlgItemMsg(page, DID_PREF_COLORS, pm::VM_SELECTITEM, pm::mpFrom2Short(row, column));
}

// The index found is the one shared by the colour tables; -1 means no button is checked, and
// displayControl then writes nothing.
int32_t checkedColorRadio(HWND page) {
  for (int32_t i = 0; i < 4; ++i)
    if (checked(page, kColorRadios[i])) return i;
  return -1;
}

void displayInit(HWND page) {
  const WXDisplayOpts& d = settings.WXDisplayOpts;
  // Each cell takes its colour from WX_COLOR_INDEX at the number ColorNumberOfCell gives it, the
  // mapping that a later pick uses too. Cell (2, 3) shows entry 4 * 2 + 3 - 5 = 6.
  for (int32_t row = 1; row <= 4; ++row)
    for (int32_t column = 1; column <= 4; ++column)
      pm::sendDlgItemMsg(page, DID_PREF_COLORS, pm::VM_SETITEM, pm::mpFrom2Short(row, column),
                         WX_COLOR_INDEX[ColorNumberOfCell(row, column)]);
  // No range test is made here. A stored -1 is shown as it is, and since displayRead takes only 0
  // to 15, it survives a Save unless the user enters a valid number.
  for (int32_t i = 0; i < 4; ++i) pm::setDlgItemShort(page, uint16_t(DID_PREF_COLORNUMBER + i), d.*kColorFields[i], true);
  setCheck(page, DID_PREF_COLORTEXT, 1);
  // Index 0 belongs to the text colour, whose radio button was checked just above; the two must
  // name the same colour, or the first pick would change another field than the one on show.
  selectColorCell(page, 0);
  setCheck(page, DID_PREF_PALETTE, settings.WXInitData.palette);
  setCheck(page, DID_PREF_INTERNAL, d.preferInternal);
  setCheck(page, DID_PREF_UNDERLINE, d.underline);
  setCheck(page, DID_PREF_PREVIEW, d.preview);
  setCheck(page, DID_PREF_IGNOREERRORS, d.ignoreImageErrors);
  if (d.gifPrecise) setCheck(page, DID_PREF_GIFPRECISE, 1);
  if (d.gifSmeared) setCheck(page, DID_PREF_GIFSMEARED, 1);
  setCheck(page, DID_PREF_SHOWQUICKLIST, settings.ShowQuickList);
  setCheck(page, DID_PREF_PRESMODE, settings.StartPresMode);
  // The value becomes an index into kFocusRadios, so one outside 0 to 3 checks no button instead
  // of reading past the table.
  if (settings.FocusWindow >= 0 && settings.FocusWindow <= 3) setCheck(page, kFocusRadios[settings.FocusWindow], 1);
}

void displayRead(HWND page) {
  WXDisplayOpts& d = settings.WXDisplayOpts;
  for (int32_t i = 0; i < 4; ++i) {
    int32_t number = colorNumberShown(page, i);
    // An empty or out-of-range field leaves the stored colour as it was, so no number without a
    // cell gets into the options from here.
    if (number >= 0 && number <= 15) d.*kColorFields[i] = number;
  }
  settings.WXInitData.palette = uint32_t(checked(page, DID_PREF_PALETTE));
  d.preferInternal = checked(page, DID_PREF_INTERNAL);
  d.underline = checked(page, DID_PREF_UNDERLINE);
  d.preview = checked(page, DID_PREF_PREVIEW);
  d.ignoreImageErrors = checked(page, DID_PREF_IGNOREERRORS);
  d.gifPrecise = checked(page, DID_PREF_GIFPRECISE);
  d.gifSmeared = checked(page, DID_PREF_GIFSMEARED);
  settings.ShowQuickList = checked(page, DID_PREF_SHOWQUICKLIST);
  settings.StartPresMode = checked(page, DID_PREF_PRESMODE);
  // With no button checked FocusWindow keeps its value; were several checked, the last one in
  // table order would count.
  for (int32_t focus = 0; focus < 4; ++focus)
    if (checked(page, kFocusRadios[focus])) settings.FocusWindow = focus;
}

// Keeps the value set and the number fields in step both ways: a pick writes its number into the
// field of the checked colour, and a click on a colour button selects that colour's cell. The
// options do not change before displayRead.
void displayControl(HWND page, uint16_t id, uint16_t code, MPARAM mp2) {
  if (id == DID_PREF_COLORS && code == pm::VN_SELECT) {
    int32_t which = checkedColorRadio(page);
    // For a pick mp2 carries the row and then the column, so the last cell, row 4 and column 4,
    // gives 15. A cell outside the grid gives -1 and is dropped below.
    int32_t number = ColorNumberOfCell(pm::short1FromMp(mp2), pm::short2FromMp(mp2));
    if (which >= 0 && number >= 0) pm::setDlgItemShort(page, uint16_t(DID_PREF_COLORNUMBER + which), number, true);
    return;
  }
  for (int32_t i = 0; i < 4; ++i)
    if (id == kColorRadios[i] && code == pm::BN_CLICKED) selectColorCell(page, i);
}

MRESULT displayProc(HWND page, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      displayInit(page);
      return 0;
    case pm::WM_CONTROL:
      displayControl(page, pm::short1FromMp(mp1), pm::short2FromMp(mp1), mp2);
      return 0;
    case pm::WM_COMMAND:
      return 0;
    case pm::WM_HELP:
      showPanel(HELP_PREFERENCES + 30);
      return 0;
  }
  return pm::defDlgProc(page, msg, mp1, mp2);
}

// --- Viewers ---------------------------------------------------------------------------

const char* const kFormats[] = {"Binary", "7 Bits", "8 Bits"};

// Copies one row of the table into the entries and stores nothing. A row of -1, which selectedLine
// gives without a selection, leaves the entries as they are.
void viewerShow(HWND page, int32_t row) {
  if (row < 0 || row >= settings.MaxViewers) return;
  const ViewerEntry& v = settings.Viewer[row];
  setEntry(page, DID_PREF_VIEWERTYPE, v.mimeType, kViewerTextLimit);
  setEntry(page, DID_PREF_VIEWERPROGRAM, v.program, kPathLimit);
  setEntry(page, DID_PREF_VIEWEREXT, v.extension, kViewerTextLimit);
  // The format is an index into kFormats, so a stored 7 is shown as entry 2, "8 Bits".
  pm::sendDlgItemMsg(page, DID_PREF_VIEWERFORMAT, pm::SPBM_SETCURRENTVALUE, std::clamp(v.format, 0, 2));
}

void viewersInit(HWND page) {
  XuSetEntryLimit(page, DID_PREF_VIEWERTYPE, kViewerTextLimit);
  XuSetEntryLimit(page, DID_PREF_VIEWERPROGRAM, kPathLimit);
  XuSetEntryLimit(page, DID_PREF_VIEWEREXT, kViewerTextLimit);
  // The count 3 belongs to kFormats; the limits 0 to 2 in viewerShow and viewerAdd have to follow
  // when a format is added.
  pm::sendDlgItemMsg(page, DID_PREF_VIEWERFORMAT, pm::SPBM_SETARRAY, reinterpret_cast<MPARAM>(kFormats), 3);
  // Rows go in by table order, so a list line number is also the row number in settings.Viewer.
  // viewerShow and viewerRemove depend on this, and viewerAdd keeps it by appending at the end of
  // both.
  for (int32_t row = 0; row < settings.MaxViewers; ++row)
    pm::sendDlgItemMsg(page, DID_PREF_VIEWERLIST, pm::LM_INSERTITEM, pm::LIT_END,
                       reinterpret_cast<MPARAM>(settings.Viewer[row].mimeType));
  // The entries are not filled here but by viewerShow, when the list reports LN_SELECT.
  pm::sendDlgItemMsg(page, DID_PREF_VIEWERLIST, pm::LM_SELECTITEM, 0, 1);
}

// Changes the table only. The engine is not told, as RegisterViewer is not called here;
// LoadSettings registers the rows of the stored table at a start.
void viewerAdd(HWND page) {
  std::string type = pm::queryDlgItemText(page, DID_PREF_VIEWERTYPE);
  std::string program = pm::queryDlgItemText(page, DID_PREF_VIEWERPROGRAM);
  std::string extension = pm::queryDlgItemText(page, DID_PREF_VIEWEREXT);
  int32_t format = readSpin(page, DID_PREF_VIEWERFORMAT, 0, 2);
  if (!AddViewer(type.c_str(), program.c_str(), extension.c_str(), format)) {
    XuMessageBox(page, 0, "Korvid - Viewers", "No more viewers can be added: the table holds 50.");
    return;
  }
  // AddViewer has raised MaxViewers, so the new row is at MaxViewers - 1. The list gets the type
  // as stored, cut to its field, and not as typed.
  pm::sendDlgItemMsg(page, DID_PREF_VIEWERLIST, pm::LM_INSERTITEM, pm::LIT_END,
                     reinterpret_cast<MPARAM>(settings.Viewer[settings.MaxViewers - 1].mimeType));
}

void viewerRemove(HWND page) {
  int32_t line = selectedLine(page, DID_PREF_VIEWERLIST);
  if (line < 0) return;
  if (!XuMessageBox(page, 2, "Korvid - Viewers", "\nDo you wish to remove this viewer ?")) return;
  // The table goes first, because RemoveViewer refuses to take the last remaining row; the list
  // must then keep its line too, or lines and rows would no longer match.
  if (!RemoveViewer(line)) return;
  int32_t left = int32_t(pm::sendDlgItemMsg(page, DID_PREF_VIEWERLIST, pm::LM_DELETEITEM, line));
  pm::sendDlgItemMsg(page, DID_PREF_VIEWERLIST, pm::LM_SELECTITEM, std::min(line, left - 1), 1);
}

MRESULT viewersProc(HWND page, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      viewersInit(page);
      return 0;
    case pm::WM_CONTROL:
      if (pm::short1FromMp(mp1) == DID_PREF_VIEWERLIST && pm::short2FromMp(mp1) == pm::LN_SELECT)
        viewerShow(page, selectedLine(page, DID_PREF_VIEWERLIST));
      return 0;
    case pm::WM_COMMAND:
      switch (pm::short1FromMp(mp1)) {
        case DID_PREF_VIEWERADD: viewerAdd(page); break;
        case DID_PREF_VIEWERREMOVE: viewerRemove(page); break;
        case DID_PREF_VIEWERBROWSE:
          browseProgram(page, "Korvid - Select Viewer application", DID_PREF_VIEWERPROGRAM);
          break;
      }
      return 0;
    case pm::WM_HELP:
      showPanel(HELP_PREFERENCES + 40);
      return 0;
  }
  return pm::defDlgProc(page, msg, mp1, mp2);
}

// --- External --------------------------------------------------------------------------

struct Function {
  // The line in the list; for the five functions before the browsers it is also the text of the
  // title field.
  const char* listText;
  const char* checkWord;   // nullptr: the browsers' check box
  const char* hint;        // the placeholder and its word
};
// The list is filled in this order, so a line number picks the same function here, in toolOf and
// in flagOf: five tools, then four browsers. Another tool before the browsers also needs
// kFirstBrowser, both five-entry arrays and the bound 8 in functionShow changed.
const Function kFunctions[9] = {
    {"HTML2TEXT - HTML to text convert", "Html2Text", "%u = URL"},
    {"Download (FTP)", "download (FTP)", "%u = URL"},
    {"Mirror - Mirror page or site", "mirror", "%u = URL"},
    {"email - Send email", "email", "%m = email address"},
    {"News - Read newsgroups", "news", "%n = newsgroup"},
    {"View with 1", nullptr, "%u = URL"},
    {"View with 2", nullptr, "%u = URL"},
    {"View with 3", nullptr, "%u = URL"},
    {"View with 4", nullptr, "%u = URL"},
};
constexpr int32_t kMirror = 2, kFirstBrowser = 5;

// The pointer leads into settings, so writing through it changes the option itself. There is no
// range check: function must be 0 to 8, which functionShow makes sure of before it stores the
// number. Function 6 gives Browser[1].
ExternalTool* toolOf(int32_t function) {
  ExternalTool* tools[5] = {&settings.ExtH2TTool, &settings.ExtDLTool, &settings.ExtMirrorTool,
                            &settings.ExtEmailTool, &settings.ExtNewsTool};
  return function < kFirstBrowser ? tools[function] : &settings.Browser[function - kFirstBrowser];
}
// The always-use flag of the function; nullptr for the mirror, which has none.
int32_t* flagOf(int32_t function) {
  int32_t* flags[5] = {&settings.ExtH2T, &settings.ExtDL, nullptr, &settings.ExtEmail, &settings.ExtNews};
  // The four browsers share one flag, so an Update for one of them changes the box for the others
  // as well.
  return function < kFirstBrowser ? flags[function] : &settings.LookNonConfirm;
}

// The current function of the page, kept in its window word.
int32_t currentFunction(HWND page) { return int32_t(pm::queryWindowPtr(page, pm::QWL_USER)); }

void functionShow(HWND page, int32_t function) {
  if (function < 0 || function > 8) return;
  // functionUpdate takes its target from this word and not from the list selection, so Update
  // stores into the function whose values are on show.
  pm::setWindowPtr(page, pm::QWL_USER, function);
  const Function& f = kFunctions[function];
  bool browser = function >= kFirstBrowser;
  if (browser) setEntry(page, DID_PREF_TOOLTITLE, settings.BrowserTitle[function - kFirstBrowser], kTitleLimit);
  else pm::setDlgItemText(page, DID_PREF_TOOLTITLE, f.listText);
  // Only a browser has a title of its own to store. For the others the field shows the fixed list
  // text, is locked, and is not read by functionUpdate.
  pm::enableWindow(pm::windowFromId(page, DID_PREF_TOOLTITLE), browser);
  ExternalTool* tool = toolOf(function);
  setEntry(page, DID_PREF_TOOLPROGRAM, tool->exe, kPathLimit);
  setEntry(page, DID_PREF_TOOLPARAMS, tool->cmd, kPathLimit);
  pm::setDlgItemText(page, DID_PREF_TOOLHINT, f.hint);
  // Large enough for the longest label, "Always use external program for download (FTP)" with 46
  // characters; snprintf would cut a longer one.
  char text[100];
  if (f.checkWord) snprintf(text, sizeof text, "%s %s", "Always use external program for", f.checkWord);
  else snprintf(text, sizeof text, "%s", "Always check for nonconfirming tags");
  pm::setDlgItemText(page, DID_PREF_TOOLALWAYS, text);
  int32_t* flag = flagOf(function);
  setCheck(page, DID_PREF_TOOLALWAYS, flag ? *flag : 0);
  // The mirror has no such setting: its box stays clear and cannot be changed.
  pm::enableWindow(pm::windowFromId(page, DID_PREF_TOOLALWAYS), flag != nullptr);
}

// Writes the page into the options at once. Choosing another function first makes functionShow
// refill the entries, and text typed without Update is lost.
void functionUpdate(HWND page) {
  int32_t function = currentFunction(page);
  if (function >= kFirstBrowser) readEntry(page, DID_PREF_TOOLTITLE, settings.BrowserTitle[function - kFirstBrowser]);
  ExternalTool* tool = toolOf(function);
  readEntry(page, DID_PREF_TOOLPROGRAM, tool->exe);
  readEntry(page, DID_PREF_TOOLPARAMS, tool->cmd);
  if (int32_t* flag = flagOf(function)) *flag = checked(page, DID_PREF_TOOLALWAYS);
}

void externalInit(HWND page) {
  for (const Function& f : kFunctions)
    pm::sendDlgItemMsg(page, DID_PREF_FUNCTIONS, pm::LM_INSERTITEM, pm::LIT_END, reinterpret_cast<MPARAM>(f.listText));
  functionShow(page, 0);
  pm::sendDlgItemMsg(page, DID_PREF_FUNCTIONS, pm::LM_SELECTITEM, 0, 1);
}

MRESULT externalProc(HWND page, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      externalInit(page);
      return 0;
    case pm::WM_CONTROL:
      if (pm::short1FromMp(mp1) == DID_PREF_FUNCTIONS && pm::short2FromMp(mp1) == pm::LN_SELECT)
        functionShow(page, selectedLine(page, DID_PREF_FUNCTIONS));
      return 0;
    case pm::WM_COMMAND:
      switch (pm::short1FromMp(mp1)) {
        case DID_PREF_TOOLUPDATE: functionUpdate(page); break;
        case DID_PREF_TOOLBROWSE:
          browseProgram(page, "Korvid - Select external application", DID_PREF_TOOLPROGRAM);
          break;
      }
      return 0;
    case pm::WM_HELP:
      showPanel(HELP_PREFERENCES + 50);
      return 0;
  }
  return pm::defDlgProc(page, msg, mp1, mp2);
}

// --- The notebook ----------------------------------------------------------------------

enum { PAGE_GENERAL, PAGE_ADDRESSES, PAGE_DISPLAY, PAGE_VIEWERS, PAGE_EXTERNAL, PAGE_COUNT };

struct Page {
  uint16_t dialog;
  const char* tab;
  pm::WndProc proc;
};
// Indexed by the PAGE_ values, so the rows must stay in the order of that enum: prefsInit loads by
// this index, and prefsSave and prefsHelp find their pages by it.
const Page kPages[PAGE_COUNT] = {
    {DLG_PREF_GENERAL, "General", generalProc},
    {DLG_PREF_ADDRESSES, "Addresses", addressesProc},
    {DLG_PREF_DISPLAY, "Display", displayProc},
    {DLG_PREF_VIEWERS, "Viewers(*)", viewersProc},
    {DLG_PREF_EXTERNAL, "External", externalProc},
};
const char* const kStatusLine = " Items with (*) requires you to restart program.";

// Lives on the heap behind the dialog's window word from prefsInit until WM_DESTROY. Save needs
// the window handles to read the controls; turning to a page and finding its help panel need the
// ids that the notebook gave out.
struct Notebook {
  HWND pages[PAGE_COUNT] = {};
  uint32_t pageIds[PAGE_COUNT] = {};
};

Notebook* notebookOf(HWND dlg) { return reinterpret_cast<Notebook*>(pm::queryWindowPtr(dlg, pm::QWL_USER)); }

MRESULT prefsInit(HWND dlg) {
  auto* book = new Notebook;
  pm::setWindowPtr(dlg, pm::QWL_USER, reinterpret_cast<MPARAM>(book));
  HWND notebook = pm::windowFromId(dlg, DID_PREF_NOTEBOOK);
  // Each page goes in as the new first one, External first, so they read General first.
  size_t longest = 0;
  for (int32_t i = PAGE_COUNT - 1; i >= 0; --i) {
    const Page& p = kPages[i];
    uint32_t id = uint32_t(pm::sendMsg(notebook, pm::BKM_INSERTPAGE, 0,
                                       pm::mpFrom2Short(pm::BKA_MAJOR | pm::BKA_STATUSTEXTON | pm::BKA_AUTOPAGESIZE,
                                                        pm::BKA_FIRST)));
    book->pageIds[i] = id;
    // Loading a dialog sends it WM_INITDLG, so all five pages are filled from the options now.
    // That is why prefsSave can read General, Addresses and Display even when the user never
    // turned to them.
    book->pages[i] = pm::loadDlg(notebook, dlg, p.proc, 0, p.dialog, nullptr);
    pm::sendMsg(notebook, pm::BKM_SETPAGEWINDOWHWND, id, book->pages[i]);
    pm::sendMsg(notebook, pm::BKM_SETTABTEXT, id, reinterpret_cast<MPARAM>(p.tab));
    pm::sendMsg(notebook, pm::BKM_SETSTATUSLINETEXT, id, reinterpret_cast<MPARAM>(kStatusLine));
    longest = std::max(longest, strlen(p.tab));
  }
  int32_t charWidth = 0, lineHeight = 0;
  XuQueryFontMetrics(notebook, &charWidth, &lineHeight);
  // The tabs are as wide as the longest label plus 10: "Viewers(*)" has 10 characters, so a
  // character width of 8 gives 90.
  pm::sendMsg(notebook, pm::BKM_SETDIMENSIONS,
              pm::mpFrom2Short(int(longest) * charWidth + 10, lineHeight + 8), 0);
  pm::sendMsg(notebook, pm::BKM_TURNTOPAGE, book->pageIds[PAGE_GENERAL]);
  XuCenterWindow(dlg);
  pm::showWindow(book->pages[PAGE_GENERAL], true);
  return 0;
}

void prefsSave(HWND dlg) {
  Notebook* book = notebookOf(dlg);
  generalRead(book->pages[PAGE_GENERAL]);
  addressesRead(book->pages[PAGE_ADDRESSES]);
  displayRead(book->pages[PAGE_DISPLAY]);
  // Comes last, since the three reads above need the controls of the open pages. The result 1 is
  // what PreferencesDialog reports as saved.
  pm::dismissDlg(dlg, 1);
}

// The Help button names the page on top; F1 elsewhere than in a page, the notebook.
void prefsHelp(HWND dlg, uint16_t from) {
  Notebook* book = notebookOf(dlg);
  uint32_t top = uint32_t(pm::sendDlgItemMsg(dlg, DID_PREF_NOTEBOOK, pm::BKM_QUERYPAGEID, 0,
                                              pm::mpFrom2Short(pm::BKA_TOP, 0)));
  int32_t panel = HELP_PREFERENCES;
  // The test of from is part of the loop condition, so for a value other than 3 the loop does not
  // run and the notebook's own panel stays. With Display on top i is 2 and the panel is 5000 + 30
  // = 5030.
  for (int32_t i = 0; from == 3 && i < PAGE_COUNT; ++i)
    if (book->pageIds[i] == top) panel = HELP_PREFERENCES + 10 * (i + 1);
  showPanel(panel);
}

MRESULT prefsDialogProc(HWND dlg, uint32_t msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      return prefsInit(dlg);
    case pm::WM_COMMAND:
      // Any other command id falls through to the return, so the default procedure never sees it
      // and cannot close the dialog for it.
      if (pm::short1FromMp(mp1) == pm::DID_OK) prefsSave(dlg);
      else if (pm::short1FromMp(mp1) == pm::DID_CANCEL) pm::dismissDlg(dlg, 0);
      return 0;
    case pm::WM_HELP:
      prefsHelp(dlg, pm::short1FromMp(mp1));
      return 0;
    case pm::WM_DESTROY:
      // The word is cleared after the delete, so notebookOf gives nullptr from then on and no
      // dangling pointer. The break lets the default procedure have the message too.
      delete notebookOf(dlg);
      pm::setWindowPtr(dlg, pm::QWL_USER, 0);
      break;
  }
  return pm::defDlgProc(dlg, msg, mp1, mp2);
}

}  // namespace

// Cells count from 1 and colour numbers from 0, row by row: 4 * (row - 1) + (column - 1), written
// here in one piece. Cell (1, 1) gives 0 and cell (3, 2) gives 9; a cell outside the 4 by 4 grid
// gives -1.
int32_t ColorNumberOfCell(int32_t row, int32_t column) {
  if (row < 1 || row > 4 || column < 1 || column > 4) return -1;
  return 4 * row + column - 5;
}

// Undoes ColorNumberOfCell for 0 to 15. The number is not checked, and 16 would already give row
// 5, so selectColorCell tests the range before it calls.
void CellOfColorNumber(int32_t number, int32_t* row, int32_t* column) {
  *row = number / 4 + 1;
  *column = number % 4 + 1;
}

int32_t PreferencesDialog(HWND owner) {
  // Cancel and a failed dlgBox alike come back as 0, so the caller goes on to apply the options
  // only after a real Save.
  return pm::dlgBox(pm::HWND_DESKTOP, owner, prefsDialogProc, 0, DLG_PREFERENCES, nullptr) == 1 ? 1 : 0;
}
