// The About box: the banner that moves the product name to and fro, and the engine lines.
#include "dialogs/about.h"

#include <cstdio>
#include <string>

#include "controls/xuhelp.h"
#include "controls/xuwindow.h"
#include "engine/wxview.h"
#include "platform/dialog.h"
#include "platform/gpi.h"
#include "platform/window.h"
#include "settings/settings.h"
#include "state/browserstate.h"

XuControlWindow AboutBanner;

namespace {

// Must equal the number of offsets below, as it is also the entry count given to the control.
constexpr int32_t kBannerEntries = 8;
constexpr uint32_t kBannerTimer = 125, kBannerPeriod = 200;
constexpr int32_t kBannerId = 1108;
// Where each entry places the name within its 26 characters.
constexpr int kBannerOffsets[kBannerEntries] = {0, 4, 8, 12, 16, 12, 8, 4};

// Builds the banner inside the name field and lets it cover that field's rectangle. One entry is
// filled per offset, and stepping through them in order makes the name slide right and back.
void startBanner(pm::HWND dlg) {
  pm::HWND name = pm::windowFromId(dlg, DID_ABOUT_NAME);
  pm::RECTL rect{};
  pm::queryWindowRect(name, &rect);
  XuControlWindowCreate(name, &AboutBanner, XU_CONTROL_CYCLER, 1, kBannerId, 0, 1, kBannerEntries);
  const std::string product = "Korvid 2.1";
  for (int32_t i = 0; i < kBannerEntries; ++i) {
    std::string text = std::string(size_t(kBannerOffsets[i]), ' ') + product;
    // Pads each entry to 26 characters. The name has 10, so the largest offset, 16, leaves exactly
    // none to add; a longer name or offset would make the unsigned subtraction wrap round.
    text += std::string(26 - text.size(), ' ');
    XuControlWindowSetEntry(&AboutBanner, i, 0, XU_ENTRY_TEXT, 0, 0, text.c_str(), pm::CLR_RED,
                            pm::CLR_PALEGRAY, "");
  }
  XuControlWindowSetFont(&AboutBanner, "16.Helv");
  XuControlWindowSetPeriod(&AboutBanner, kBannerPeriod);
  XuControlWindowSetTimerId(&AboutBanner, kBannerTimer);
  XuControlWindowStart(&AboutBanner);
  XuControlWindowPosition(&AboutBanner, rect.yBottom, rect.xLeft, rect.yTop - rect.yBottom,
                          rect.xRight - rect.xLeft);
}

pm::MRESULT aboutInit(pm::HWND dlg) {
  startBanner(dlg);
  uint16_t version = wxQueryVersion();
  // The high byte is the major and the low byte the minor number: 0x0229 gives 2 and 41.
  int major = version >> 8, minor = version & 0xFF;
  pm::setDlgItemText(dlg, DID_ABOUT_NAME, (std::string("Korvid ") + KORVID_RELEASE).c_str());
  pm::setDlgItemText(dlg, DID_ABOUT_BUILD, KORVID_BUILD);
  char line[400];
  // The path comes first, so one too long for the buffer pushes the release and version off the
  // end; snprintf still terminates the line.
  snprintf(line, sizeof line, "%s v%s (%d.%d)", browserState.engineLibraryPath,
           EngineReleaseName(browserState.engineLibrarySize), major, minor);
  pm::setDlgItemText(dlg, DID_ABOUT_ENGINE, line);
  snprintf(line, sizeof line, "%s %d", "INI file is version", int(settings.INIVersion));
  pm::setDlgItemText(dlg, DID_ABOUT_PROFILE, line);
  snprintf(line, sizeof line, "Pages are drawn by WebKitGTK %d.%d", major, minor);
  pm::setDlgItemText(dlg, DID_ABOUT_WEBKIT, line);
  XuCenterWindow(dlg);
  return 0;
}

// Stops and destroys the banner while the dialog still exists, because its window lives inside the
// name field, and only then ends the modal loop. AboutBanner itself is static and can be created
// again at the next showing.
void aboutEnd(pm::HWND dlg) {
  XuControlWindowStop(&AboutBanner);
  XuControlWindowDestroy(&AboutBanner);
  pm::dismissDlg(dlg, 1);
}

}  // namespace

const char* EngineReleaseName(int32_t librarySize) {
  // Only an exact byte count identifies a release; the sizes have no order that could be used for
  // ranges.
  switch (librarySize) {
    case 492095: return "1.2";
    case 749945: return "1.1g";
    case 749785: return "1.1h";
    default: return "?.??";
  }
}

pm::MRESULT AboutDialogProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      return aboutInit(dlg);
    case pm::WM_COMMAND:
      // Esc and the window's close box come as Cancel; the box has only one way out.
      if (pm::short1FromMp(mp1) == pm::DID_OK || pm::short1FromMp(mp1) == pm::DID_CANCEL) aboutEnd(dlg);
      // Other commands end here as well and do not reach the default procedure.
      return 0;
    case pm::WM_HELP:
      XuHelpShowPanel(&browserState.help, HELP_ABOUT);
      return 0;
  }
  return pm::defDlgProc(dlg, msg, mp1, mp2);
}

int32_t AboutDialog(pm::HWND owner) {
  // Returns only after aboutEnd has dismissed the box; the dialog's result is ignored.
  pm::dlgBox(pm::HWND_DESKTOP, owner, AboutDialogProc, 0, DLG_ABOUT, nullptr);
  return 1;
}
