// The QuickList's dialogs: the item dialog (1000) and the imports from WebExplorer's
// EXPLORE.INI (1100, 1800) and from the QUIKLIST.TXT of release 1.1x (2500).
#include "dialogs/dialog.h"
#include "platform/ctl_button.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_static.h"
#include "platform/dialog.h"

namespace {

using namespace pm;

constexpr uint32_t kText = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE;
// For fields the user fills in: they can be reached with Tab and scroll when the text is wider
// than the field.
constexpr uint32_t kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
// The same as kEntry but without WS_TABSTOP, so Tab skips the visit fields and goes from the link
// to the buttons.
constexpr uint32_t kShown = ES_MARGIN | ES_AUTOSCROLL | WS_VISIBLE;
constexpr uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// BS_NOPOINTERFOCUS leaves the focus where it was when the button is clicked, so the help request
// can still be related to the field in use.
constexpr uint32_t kHelpButton = BS_PUSHBUTTON | BS_HELP | BS_NOPOINTERFOCUS | WS_TABSTOP | WS_VISIBLE;
constexpr uint32_t kGroup = SS_GROUPBOX | WS_VISIBLE;

// Title and link are stacked above the three visit fields, which use kShown. The entries are
// listed from top to bottom because their order is also the order of Tab.
const DlgTemplate kItemDialog{
    DLG_QUICKLIST_ITEM, "Korvid - Enter QuickList item", 0, 0, 262, 112, 0,
    {
        {WC_STATIC, "Title:", QLI_TITLE_LABEL, kText, 6, 94, 62, 8},
        {WC_ENTRYFIELD, "", QLI_TITLE, kEntry, 72, 94, 182, 8},
        {WC_STATIC, "Link:", QLI_LINK_LABEL, kText, 6, 80, 62, 8},
        {WC_ENTRYFIELD, "", QLI_LINK, kEntry, 72, 80, 182, 8},
        {WC_STATIC, "First visit:", QLI_FIRST_LABEL, kText, 6, 62, 62, 8},
        {WC_ENTRYFIELD, "", QLI_FIRST, kShown, 72, 62, 60, 8},
        {WC_STATIC, "Latest visit:", QLI_LATEST_LABEL, kText, 6, 50, 62, 8},
        {WC_ENTRYFIELD, "", QLI_LATEST, kShown, 72, 50, 60, 8},
        {WC_STATIC, "Number of visits:", QLI_VISITS_LABEL, kText, 6, 38, 66, 8},
        {WC_ENTRYFIELD, "", QLI_VISITS, kShown, 72, 38, 60, 8},
        {WC_BUTTON, "~Ok", DID_OK, kButton | BS_DEFAULT, 6, 6, 50, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 60, 6, 50, 14},
        {WC_BUTTON, "~Help", DID_HELP, kHelpButton, 114, 6, 50, 14},
    }};

// WS_GROUP on "Add to existing" and again on Start encloses the two radio buttons. Only the first
// has WS_TABSTOP, so Tab stops at the pair once and the arrow keys move within it. Neither is
// checked by the template; the starting choice has to be set at run time.
const DlgTemplate kImportExploreDialog{
    DLG_IMPORT_EXPLORE, "Korvid - Import QuickList from WebExplorer", 0, 0, 250, 100, 0,
    {
        {WC_STATIC, "~Path to EXPLORE.INI:", DID_PATH_LABEL, kText, 6, 84, 150, 8},
        {WC_ENTRYFIELD, "", IEX_PATH, kEntry, 8, 72, 180, 8},
        {WC_BUTTON, "~Browse...", IEX_BROWSE, kButton, 194, 69, 50, 14},
        {WC_STATIC, "Old QuickList", IEX_GROUP, kGroup, 6, 26, 238, 36},
        {WC_BUTTON, "Add to existing", IEX_ADD,
         BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 14, 36, 100, 10},
        {WC_BUTTON, "Replace QuickList", IEX_REPLACE, BS_AUTORADIOBUTTON | WS_VISIBLE, 124, 36,
         110, 10},
        {WC_BUTTON, "~Start", DID_OK, kButton | BS_DEFAULT | WS_GROUP, 6, 6, 50, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 60, 6, 50, 14},
        {WC_BUTTON, "~Help", DID_HELP, kHelpButton, 114, 6, 50, 14},
    }};

// Each line of the notice is a static text of its own, one 8-unit line high, so longer wording has
// to be divided between them by hand.
const DlgTemplate kImportOldDialog{
    DLG_IMPORT_OLD, "Korvid - Import old QuickList", 0, 0, 250, 100, 0,
    {
        {WC_STATIC, "~Path to QUIKLIST.TXT:", DID_PATH_LABEL, kText, 6, 84, 150, 8},
        {WC_ENTRYFIELD, "", IOL_PATH, kEntry, 8, 72, 180, 8},
        {WC_BUTTON, "~Browse...", IOL_BROWSE, kButton, 194, 69, 50, 14},
        {WC_STATIC, "Information:", IOL_GROUP, kGroup, 6, 26, 238, 36},
        {WC_STATIC, "This dialog imports your old QuickList from a", IOL_LINE1, kText, 14, 42,
         222, 8},
        {WC_STATIC, "previous version of Korvid (1.1x).", IOL_LINE2, kText, 14, 32, 222, 8},
        {WC_BUTTON, "~Start", DID_OK, kButton | BS_DEFAULT, 6, 6, 50, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 60, 6, 50, 14},
        {WC_BUTTON, "~Help", DID_HELP, kHelpButton, 114, 6, 50, 14},
    }};

// The path row is that of the other imports moved down by 38, as there is no frame beneath it: 84
// becomes 46, 72 becomes 34, 69 becomes 31, and the height 100 becomes 62.
const DlgTemplate kImportNewsDialog{
    DLG_IMPORT_NEWS, "Korvid - Import News settings from WebExplorer", 0, 0, 250, 62, 0,
    {
        {WC_STATIC, "~Path to EXPLORE.INI:", DID_PATH_LABEL, kText, 6, 46, 150, 8},
        {WC_ENTRYFIELD, "", INW_PATH, kEntry, 8, 34, 180, 8},
        {WC_BUTTON, "~Browse...", INW_BROWSE, kButton, 194, 31, 50, 14},
        {WC_BUTTON, "~Start", DID_OK, kButton | BS_DEFAULT, 6, 6, 50, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 60, 6, 50, 14},
        {WC_BUTTON, "~Help", DID_HELP, kHelpButton, 114, 6, 50, 14},
    }};

// Registers the four dialogs one after another; a failure is remembered in ok but doesn't stop the
// rest.
bool registerDialogs() {
  bool ok = registerDialog(0, DLG_QUICKLIST_ITEM, &kItemDialog);
  // With ok on the left of && an earlier failure would skip this call, so it stands on the right.
  ok = registerDialog(0, DLG_IMPORT_EXPLORE, &kImportExploreDialog) && ok;
  ok = registerDialog(0, DLG_IMPORT_OLD, &kImportOldDialog) && ok;
  return registerDialog(0, DLG_IMPORT_NEWS, &kImportNewsDialog) && ok;
}

// The dialogs are registered as this constant is initialised, which is why it comes last, after
// the templates.
const bool registered = registerDialogs();

}  // namespace
