// The installer's own resources: its icon (256), the setup dialog (1300) and the progress
// dialog (300). They belong to the installer alone; the browser has dialogs of these ids.
#include "install/installer.h"
#include "platform/ctl_button.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_mle.h"
#include "platform/ctl_static.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

using namespace pm;

// These shared style words keep rows of one kind alike. A row that needs more adds it with "|", as
// the buttons do with BS_DEFAULT, so a change here reaches both dialogs.
constexpr uint32_t kText = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE;
constexpr uint32_t kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
// Read-only fields without WS_TABSTOP: the Tab key passes them by, and the program alone fills
// them.
constexpr uint32_t kShown = ES_READONLY | ES_CENTER | ES_AUTOSCROLL | WS_VISIBLE;
constexpr uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

// Each row gives class, text, id, style, then x, y, width and height. The ids are the contract
// with setup.cpp, which fills 1305, 1306 and 1309 and queries the check box 1308; renumbering one
// here means changing it there too. The row of 1305 must stay the first with a tab stop, as the
// dialog relies on that for its starting focus. The group box spans y 58 to 146 of the height 150,
// and the text box inside it spans 61 to 138.
const DlgTemplate kSetupDialog{
    INSTALL_DLG_SETUP, "Install", 0, 0, 349, 150, 0,
    {
        {WC_STATIC, "Install from:", 7001, kText, 3, 45, 57, 8},
        {WC_ENTRYFIELD, "", 1305, kEntry, 59, 45, 282, 8},
        {WC_STATIC, "Install to:", 1304, kText, 3, 32, 48, 8},
        {WC_ENTRYFIELD, "", 1306, kEntry, 59, 32, 281, 8},
        {WC_STATIC, "Product information", 1307, SS_GROUPBOX | WS_VISIBLE, 3, 58, 341, 88},
        {WC_MLE, "", 1309, MLS_READONLY | MLS_WORDWRAP | MLS_VSCROLL | MLS_BORDER | WS_VISIBLE,
         8, 61, 330, 77},
        {WC_BUTTON, "Create WPS objects", 1308, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 59,
         16, 106, 10},
        {WC_BUTTON, "~Start", DID_OK, kButton | BS_DEFAULT, 229, 5, 54, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 290, 5, 40, 14},
    }};

// The button's id 1 is also the command that the main window posts here when it is closed during a
// run, so both ways arrive as the same message. The frame 301 begins one unit before the field 302
// on both axes and ends with it, at x 330 and y 56. The button is the sole tab stop.
const DlgTemplate kProgressDialog{
    INSTALL_DLG_PROGRESS, "Installing", 0, 0, 341, 98, 0,
    {
        {WC_ENTRYFIELD, "", 101, kShown, 6, 83, 324, 8},
        {WC_ENTRYFIELD, "", 122, kShown, 6, 69, 324, 8},
        {WC_STATIC, "0%", 104, kText, 8, 37, 20, 8},
        {WC_STATIC, "100%", 105, kText, 301, 37, 26, 8},
        {WC_STATIC, "0%", 106, kText, 156, 33, 25, 8},
        {WC_STATIC, "", 301, SS_FGNDFRAME | WS_VISIBLE, 5, 47, 325, 9},
        {WC_ENTRYFIELD, "", 302, ES_READONLY | WS_VISIBLE, 6, 48, 324, 8},
        {WC_BUTTON, "~Cancel", 1, kButton | BS_DEFAULT, 133, 9, 69, 14},
    }};

// The installer's icon: a carton with an arrow going into it.
const char* const kInstallerIcon[] = {
    "32 32 7 1",
    "# c #000000",
    "y c #FFFF00",
    "o c #808000",
    "b c #0000FF",
    "B c #000080",
    "w c #FFFFFF",
    "  c None",
    "                                ",
    "             ######             ",
    "             #bbbb#             ",
    "             #bbbB#             ",
    "             #bbbB#             ",
    "             #bbbB#             ",
    "             #bbbB#             ",
    "             #bbbB#             ",
    "          ####bbbB####          ",
    "           #bbbbbbbB#           ",
    "            #bbbbbB#            ",
    "             #bbbB#             ",
    "   ######     #bB#     ######   ",
    "   #yyyyy#     ##     #yyyyy#   ",
    "    #yyyyy#          #yyyyy#    ",
    "     #yyyyy##########yyyyy#     ",
    "      ####################      ",
    "      #yyyyyyyyyyyyyyyyyyo#     ",
    "      #yyyyyyyyyyyyyyyyyyo#     ",
    "      #yyyyyyyyyyyyyyyyyyo#     ",
    "      #yyyyyywwwwwwyyyyyyo#     ",
    "      #yyyyyyw####wyyyyyyo#     ",
    "      #yyyyyywwwwwwyyyyyyo#     ",
    "      #yyyyyyyyyyyyyyyyyyo#     ",
    "      #yyyyyyyyyyyyyyyyyyo#     ",
    "      #yyyyyyyyyyyyyyyyyyo#     ",
    "      #yyyyyyyyyyyyyyyyyyo#     ",
    "      #yyyyyyyyyyyyyyyyyyo#     ",
    "      #oooooooooooooooooooo#    ",
    "      ######################    ",
    "                                ",
    "                                ",
};

// The call stands left of "&& ok" in the later steps, so a failure does not keep the rest from
// being registered. If the icon fails, both dialogs are still tried and the result is false.
bool registerResources() {
  bool ok = registerBitmap(0, INSTALL_RES_ICON, kInstallerIcon);
  ok = registerDialog(0, INSTALL_DLG_SETUP, &kSetupDialog) && ok;
  return registerDialog(0, INSTALL_DLG_PROGRESS, &kProgressDialog) && ok;
}

// Initialising this constant is what runs the registration, with no call from elsewhere. Objects
// of one source file are initialised in the order they are written, so the dialog tables must stay
// above this line.
const bool registered = registerResources();

}  // namespace
