// The templates of the dialogs about the document shown, in dialog units: Open document
// (URL) (1700), Find in document (1300) and the file management dialog (2400).
#include "dialogs/dialog.h"
#include "platform/ctl_button.h"
#include "platform/ctl_combo.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_static.h"
#include "platform/dialog.h"

namespace {

using namespace pm;

constexpr uint32_t kLabel = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE;
constexpr uint32_t kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// BS_HELP makes the button send WM_HELP instead of WM_COMMAND, and BS_NOPOINTERFOCUS leaves the
// keyboard focus in the field when the button is clicked.
constexpr uint32_t kHelpButton = kButton | BS_HELP | BS_NOPOINTERFOCUS;

// Positions count from the lower left corner, so the buttons at y 6 are the bottom row and the
// label at 64 ends at 72 of 80. The entry with its margin runs from 8 to 252, two units inside the
// column of 6 to 254.
const DlgTemplate kOpenUrlDialog{
    DLG_OPENURL, "Korvid - Open document (URL)", 0, 0, 260, 80, 0,
    {
        {WC_STATIC, "Open document (URL):", DID_OPENURL_LABEL, kLabel, 6, 64, 248, 8},
        {WC_ENTRYFIELD, "", DID_OPENURL_URL, kEntry, 8, 52, 244, 8},
        {WC_COMBOBOX, "", DID_OPENURL_WHERE, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VISIBLE, 6, 30, 248, 12},
        {WC_BUTTON, "~OK", DID_OK, kButton | BS_DEFAULT, 6, 6, 50, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 62, 6, 50, 14},
        {WC_BUTTON, "~Help", DID_HELP_BUTTON, kHelpButton, 118, 6, 50, 14},
    }};

// The order of the items matters: WS_GROUP on Forward opens the radio group, Backward joins it by
// having no WS_GROUP, and WS_GROUP on Find first closes it. Without the last one the push buttons
// would fall into the radio group.
const DlgTemplate kFindDialog{
    DLG_FIND, "Korvid - Find in document", 0, 0, 250, 86, 0,
    {
        {WC_STATIC, "Find:", DID_FIND_LABEL, kLabel, 6, 68, 30, 8},
        {WC_ENTRYFIELD, "", DID_FIND_TEXT, kEntry, 38, 68, 204, 8},
        {WC_STATIC, "Options", DID_FIND_OPTIONS, SS_GROUPBOX | WS_VISIBLE, 6, 26, 238, 36},
        {WC_BUTTON, "Wrap at end", DID_FIND_WRAP, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 14, 36, 80, 10},
        {WC_BUTTON, "~Forward", DID_FIND_FORWARD, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 120,
         42, 80, 10},
        {WC_BUTTON, "~Backward", DID_FIND_BACKWARD, BS_AUTORADIOBUTTON | WS_VISIBLE, 120, 30, 80, 10},
        {WC_BUTTON, "~Find first", DID_OK, kButton | BS_DEFAULT | WS_GROUP, 6, 6, 60, 14},
        {WC_BUTTON, "Find ~next", DID_FIND_NEXT, kButton, 72, 6, 60, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 138, 6, 60, 14},
    }};

// The mode and the source start empty and need their text at run time. The source is read-only and
// no tab stop, so tabbing begins at the target. Browse is centred on the target's line: 37 + 7 =
// 40 + 4 = 44.
const DlgTemplate kFileManageDialog{
    DLG_FILEMANAGE, "Korvid - Copy/Move/Rename file", 0, 0, 300, 76, 0,
    {
        {WC_STATIC, "", DID_FILE_MODE, kLabel, 6, 58, 40, 8},
        {WC_ENTRYFIELD, "", DID_FILE_SOURCE, ES_MARGIN | ES_AUTOSCROLL | ES_READONLY | WS_VISIBLE, 50, 58, 242, 8},
        {WC_STATIC, "To:", DID_FILE_TO, kLabel, 6, 40, 40, 8},
        {WC_ENTRYFIELD, "", DID_FILE_TARGET, kEntry, 50, 40, 194, 8},
        {WC_BUTTON, "~Browse", DID_FILE_BROWSE, kButton, 250, 37, 44, 14},
        {WC_BUTTON, "~OK", DID_OK, kButton | BS_DEFAULT, 6, 6, 50, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 62, 6, 50, 14},
        {WC_BUTTON, "~Help", DID_HELP_BUTTON, kHelpButton, 118, 6, 50, 14},
    }};

// Stands below the templates because the globals of a file are initialised from top to bottom. The
// chain ends at the first failure: if DLG_FIND fails, DLG_FILEMANAGE is not tried.
const bool registered = registerDialog(0, DLG_OPENURL, &kOpenUrlDialog) &&
                        registerDialog(0, DLG_FIND, &kFindDialog) &&
                        registerDialog(0, DLG_FILEMANAGE, &kFileManageDialog);

}  // namespace
