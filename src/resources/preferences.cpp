// The templates of the preferences notebook 400 and its pages 500 to 900, in dialog units.
#include "platform/ctl_button.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_listbox.h"
#include "platform/ctl_notebook.h"
#include "platform/ctl_spin.h"
#include "platform/ctl_static.h"
#include "platform/ctl_valueset.h"
#include "platform/dialog.h"
#include "settings/preferences.h"

namespace {

using namespace pm;

// Labels have no WS_TABSTOP, so Tab passes them by. DT_MNEMONIC is left out too; a label with a ~
// in its text has to add it, as those on the viewers page do, or the ~ would be drawn as an
// ordinary character.
constexpr uint32_t kText = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE;
// A frame with a title, drawn around controls that remain its siblings: moving the box doesn't
// move them.
constexpr uint32_t kGroup = SS_GROUPBOX | WS_VISIBLE;
// ES_AUTOSCROLL lets the text run on beyond the visible width, which paths and URLs need.
// ES_MARGIN draws a border around the text.
constexpr uint32_t kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
// The AUTO form flips its own check mark when clicked, so the dialog's code needs only to set and
// read it.
constexpr uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
// Clicking one of these clears the others in its group. Groups are bounded by WS_GROUP, which the
// first button of a set has to add.
constexpr uint32_t kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
// SPBS_NUMERICONLY keeps out anything but digits. The template holds no range, so limits have to
// be set at run time.
constexpr uint32_t kSpin = SPBS_MASTER | SPBS_NUMERICONLY | WS_TABSTOP | WS_VISIBLE;
// BS_DEFAULT or BS_HELP is added to this where a button needs it.
constexpr uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

// Every page is this size; the notebook of dialog 400 holds it with its tabs and status line.
constexpr int16_t kPageCx = 330, kPageCy = 182;

// Positions count from the lower left, so the buttons at y 4 lie below the notebook at y 22. The
// notebook is 338 by 236 and a page 330 by 182, which leaves 8 units across and 54 up for borders,
// tabs and status line; a larger page needs a larger notebook and dialog. BS_HELP makes its button
// send a help request instead of a command.
const DlgTemplate kPreferences{
    DLG_PREFERENCES, "Korvid - Preferences", 0, 0, 346, 262, 0,
    {
        {WC_NOTEBOOK, "", DID_PREF_NOTEBOOK, BKS_MAJORTABTOP | WS_TABSTOP | WS_VISIBLE, 4, 22, 338, 236},
        {WC_BUTTON, "Save", DID_OK, kButton | BS_DEFAULT, 4, 4, 50, 14},
        {WC_BUTTON, "Cancel", DID_CANCEL, kButton, 60, 4, 50, 14},
        {WC_BUTTON, "~Help", 3, kButton | BS_HELP, 116, 4, 50, 14},
    }};

// Three frames are stacked from the bottom: Threads from 4 to 36, Cache from 40 to 96 and File
// from 100 to 180, with gaps of 4. Labels are 8 high and spin buttons 12, so a spin button sits 2
// lower than its label to share its middle: 72 + 4 and 70 + 6 both give 76. The title is empty
// because the page is shown inside the notebook.
const DlgTemplate kGeneral{
    DLG_PREF_GENERAL, "", 0, 0, kPageCx, kPageCy, 0,
    {
        {WC_STATIC, "File", 519, kGroup, 4, 100, 322, 80},
        {WC_BUTTON, "Remember last visited directory", DID_PREF_USEWORKINGDIR, kCheck, 10, 156, 200, 10},
        {WC_STATIC, "Load from:", 715, kText, 10, 142, 56, 8},
        {WC_ENTRYFIELD, "", DID_PREF_LOADFROM, kEntry, 70, 142, 248, 8},
        {WC_STATIC, "Save to:", 713, kText, 10, 128, 56, 8},
        {WC_ENTRYFIELD, "", DID_PREF_SAVETO, kEntry, 70, 128, 248, 8},
        {WC_STATIC, "Load wildcard:", 520, kText, 10, 110, 58, 8},
        {WC_ENTRYFIELD, "", DID_PREF_LOADWILD, kEntry, 70, 110, 80, 8},
        {WC_STATIC, "Save wildcard:", 521, kText, 164, 110, 58, 8},
        {WC_ENTRYFIELD, "", DID_PREF_SAVEWILD, kEntry, 226, 110, 92, 8},
        {WC_STATIC, "Cache", 705, kGroup, 4, 40, 322, 56},
        {WC_BUTTON, "Enable caching", DID_PREF_CACHING, kCheck, 10, 72, 120, 10},
        {WC_BUTTON, "Keep images in memory", DID_PREF_KEEPIMAGES, kCheck, 10, 56, 120, 10},
        {WC_STATIC, "Pages to cache:", 706, kText, 160, 72, 70, 8},
        {WC_SPINBUTTON, "", DID_PREF_CACHEPAGES, kSpin, 236, 70, 64, 12},
        {WC_STATIC, "Images to cache:", 708, kText, 160, 54, 70, 8},
        {WC_SPINBUTTON, "", DID_PREF_CACHEIMAGES, kSpin, 236, 52, 64, 12},
        {WC_STATIC, "Threads", 702, kGroup, 4, 4, 322, 32},
        {WC_STATIC, "Number of threads for loading web resources:", 709, kText, 10, 14, 220, 8},
        {WC_SPINBUTTON, "", DID_PREF_THREADS, kSpin, 236, 12, 64, 12},
    }};

// Entry fields begin at 76 and normally end at 318. The proxy and socks fields are 182 wide
// instead of 242, ending at 258, to make room for their check boxes at 264. Those are 10 high and
// start 1 lower than the fields, which puts the middles level: 130 + 4 = 129 + 5.
const DlgTemplate kAddresses{
    DLG_PREF_ADDRESSES, "", 0, 0, kPageCx, kPageCy, 0,
    {
        {WC_STATIC, "Addresses:", 601, kGroup, 4, 62, 322, 118},
        {WC_STATIC, "Home page:", 602, kText, 10, 158, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_HOMEPAGE, kEntry, 76, 158, 242, 8},
        {WC_BUTTON, "~Load homepage at startup", DID_PREF_RELOADHOME, kCheck, 76, 144, 140, 10},
        {WC_STATIC, "Proxy Gateway:", 607, kText, 10, 130, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_GATEWAY, kEntry, 76, 130, 182, 8},
        {WC_BUTTON, "Use ~proxy", DID_PREF_USEPROXY, kCheck, 264, 129, 58, 10},
        {WC_STATIC, "Socks server:", 614, kText, 10, 116, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_SOCKS, kEntry, 76, 116, 182, 8},
        {WC_BUTTON, "Use ~socks", DID_PREF_USESOCKS, kCheck, 264, 115, 58, 10},
        {WC_STATIC, "email address:", 611, kText, 10, 100, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_EMAIL, kEntry, 76, 100, 242, 8},
        {WC_STATIC, "Mail server:", 612, kText, 10, 86, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_MAILSERVER, kEntry, 76, 86, 242, 8},
        {WC_STATIC, "News server:", 613, kText, 10, 72, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_NEWSSERVER, kEntry, 76, 72, 242, 8},
        {WC_STATIC, "News settings", 1416, kGroup, 4, 4, 322, 54},
        {WC_STATIC, "Group file:", 1413, kText, 10, 38, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_NEWSGRP, kEntry, 76, 38, 242, 8},
        {WC_STATIC, "Sign file:", 1414, kText, 10, 24, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_NEWSSIG, kEntry, 76, 24, 242, 8},
        {WC_STATIC, "Config file:", 1415, kText, 10, 10, 62, 8},
        {WC_ENTRYFIELD, "", DID_PREF_NEWSCFG, kEntry, 76, 10, 242, 8},
    }};

// Control data for the value set: the structure's own size, then 4 rows and 4 columns, giving 16
// colour cells. It's a static object because the template keeps only its address.
const VSCDATA kColorCells{sizeof(VSCDATA), 4, 4};

// The order of the entries matters, because WS_GROUP starts a group that lasts until the next
// control carrying it. That yields three separate radio sets: four colour targets, two GIF modes
// and four focus choices. Without WS_GROUP on "Precise", its set would run into the controls
// before it. The four DID_PREF_COLORNUMBER texts lack WS_VISIBLE and so start hidden; their ids
// must stay consecutive. The const_cast is there for a pointer field that isn't const, and
// kColorCells must not be written through it.
const DlgTemplate kDisplay{
    DLG_PREF_DISPLAY, "", 0, 0, kPageCx, kPageCy, 0,
    {
        {WC_STATIC, "Colors", 501, kGroup, 4, 92, 164, 88},
        {WC_BUTTON, "Text", DID_PREF_COLORTEXT, kRadio | WS_GROUP, 10, 160, 60, 10},
        {WC_BUTTON, "Links", DID_PREF_COLORLINKS, kRadio, 10, 146, 60, 10},
        {WC_BUTTON, "Visited links", DID_PREF_COLORVISITED, kRadio, 10, 132, 70, 10},
        {WC_BUTTON, "Background", DID_PREF_COLORBACK, kRadio, 10, 118, 70, 10},
        {WC_VALUESET, "", DID_PREF_COLORS, VS_COLORINDEX | VS_BORDER | VS_ITEMBORDER | WS_TABSTOP | WS_VISIBLE | WS_GROUP,
         84, 98, 80, 72, const_cast<VSCDATA*>(&kColorCells)},
        {WC_STATIC, "", uint16_t(DID_PREF_COLORNUMBER + 0), SS_TEXT, 10, 100, 10, 8},
        {WC_STATIC, "", uint16_t(DID_PREF_COLORNUMBER + 1), SS_TEXT, 22, 100, 10, 8},
        {WC_STATIC, "", uint16_t(DID_PREF_COLORNUMBER + 2), SS_TEXT, 34, 100, 10, 8},
        {WC_STATIC, "", uint16_t(DID_PREF_COLORNUMBER + 3), SS_TEXT, 46, 100, 10, 8},
        {WC_BUTTON, "Use palette management (*)", DID_PREF_PALETTE, kCheck | WS_GROUP, 172, 166, 150, 10},
        {WC_BUTTON, "Prefer internal viewer", DID_PREF_INTERNAL, kCheck, 172, 152, 150, 10},
        {WC_BUTTON, "Underline links", DID_PREF_UNDERLINE, kCheck, 172, 138, 150, 10},
        {WC_BUTTON, "Preview document before images", DID_PREF_PREVIEW, kCheck, 172, 124, 150, 10},
        {WC_BUTTON, "Ignore image errors", DID_PREF_IGNOREERRORS, kCheck, 172, 110, 150, 10},
        {WC_STATIC, "Display interlaced GIF", 512, kGroup, 4, 50, 160, 38},
        {WC_BUTTON, "Precise (look better, takes time)", DID_PREF_GIFPRECISE, kRadio | WS_GROUP, 10, 68, 150, 10},
        {WC_BUTTON, "Smeared (better overview)", DID_PREF_GIFSMEARED, kRadio, 10, 55, 150, 10},
        {WC_STATIC, "Misc", 1426, kGroup, 4, 4, 160, 42},
        {WC_BUTTON, "~Show QuickList at startup", DID_PREF_SHOWQUICKLIST, kCheck | WS_GROUP, 10, 24, 150, 10},
        {WC_BUTTON, "Start in presentation mode (*)", DID_PREF_PRESMODE, kCheck, 10, 10, 150, 10},
        {WC_STATIC, "Keyboard focus on", 1425, kGroup, 168, 4, 158, 70},
        {WC_BUTTON, "Web window", DID_PREF_FOCUSWEB, kRadio | WS_GROUP, 174, 52, 140, 10},
        {WC_BUTTON, "URL bar (combo)", DID_PREF_FOCUSURL, kRadio, 174, 38, 140, 10},
        {WC_BUTTON, "URL bar first", DID_PREF_FOCUSURLFIRST, kRadio, 174, 24, 140, 10},
        {WC_BUTTON, "None (dont set)", DID_PREF_FOCUSNONE, kRadio, 174, 10, 140, 10},
    }};

// The mnemonics V, T, P, E, F, A, R and B differ from one another, and a new label or button
// should keep it so. Each label comes directly before its control, the order that lets a label's
// mnemonic lead to the right field. The format spin button is SPBS_READONLY, so its value is
// chosen with the arrows and can't be typed.
const DlgTemplate kViewers{
    DLG_PREF_VIEWERS, "", 0, 0, kPageCx, kPageCy, 0,
    {
        {WC_STATIC, "Setting for viewers", 911, kGroup, 4, 4, 322, 176},
        {WC_STATIC, "~Viewer:", 900, kText | DT_MNEMONIC, 10, 162, 100, 8},
        {WC_LISTBOX, "", DID_PREF_VIEWERLIST, WS_TABSTOP | WS_VISIBLE, 10, 30, 120, 130},
        {WC_STATIC, "~Type:", 904, kText | DT_MNEMONIC, 140, 150, 50, 8},
        {WC_ENTRYFIELD, "", DID_PREF_VIEWERTYPE, kEntry, 194, 150, 124, 8},
        {WC_STATIC, "~Program:", 905, kText | DT_MNEMONIC, 140, 134, 50, 8},
        {WC_ENTRYFIELD, "", DID_PREF_VIEWERPROGRAM, kEntry, 194, 134, 124, 8},
        {WC_STATIC, "~Extention:", 907, kText | DT_MNEMONIC, 140, 118, 50, 8},
        {WC_ENTRYFIELD, "", DID_PREF_VIEWEREXT, kEntry, 194, 118, 60, 8},
        {WC_STATIC, "~Format:", 909, kText | DT_MNEMONIC, 140, 100, 50, 8},
        {WC_SPINBUTTON, "", DID_PREF_VIEWERFORMAT, SPBS_MASTER | SPBS_READONLY | WS_TABSTOP | WS_VISIBLE, 194, 98, 80, 12},
        {WC_BUTTON, "~Add", DID_PREF_VIEWERADD, kButton, 10, 10, 56, 14},
        {WC_BUTTON, "~Remove", DID_PREF_VIEWERREMOVE, kButton, 72, 10, 56, 14},
        {WC_BUTTON, "~Browse...", DID_PREF_VIEWERBROWSE, kButton, 194, 76, 60, 14},
    }};

// DID_PREF_TOOLALWAYS has no text here, so a caption has to be set at run time. The hint about %u,
// %p and %f is plain text and must be kept in step with the code that replaces them. Browse is 14
// high beside a field of 8 and so starts 3 lower: 71 + 7 = 74 + 4.
const DlgTemplate kExternal{
    DLG_PREF_EXTERNAL, "", 0, 0, kPageCx, kPageCy, 0,
    {
        {WC_STATIC, "External support", 1901, kGroup, 4, 4, 322, 176},
        {WC_STATIC, "Function:", 1903, kText, 10, 162, 100, 8},
        {WC_LISTBOX, "", DID_PREF_FUNCTIONS, WS_TABSTOP | WS_VISIBLE, 10, 104, 310, 56},
        {WC_STATIC, "Title:", 1904, kText, 10, 88, 56, 8},
        {WC_ENTRYFIELD, "", DID_PREF_TOOLTITLE, kEntry, 70, 88, 248, 8},
        {WC_STATIC, "Program:", 1905, kText, 10, 74, 56, 8},
        {WC_ENTRYFIELD, "", DID_PREF_TOOLPROGRAM, kEntry, 70, 74, 184, 8},
        {WC_BUTTON, "~Browse...", DID_PREF_TOOLBROWSE, kButton, 260, 71, 58, 14},
        {WC_STATIC, "Parameters:", 1907, kText, 10, 58, 56, 8},
        {WC_ENTRYFIELD, "", DID_PREF_TOOLPARAMS, kEntry, 70, 58, 160, 8},
        {WC_STATIC, "(%u = url, %p = path, %f = file)", DID_PREF_TOOLHINT, kText, 236, 58, 86, 8},
        {WC_BUTTON, "", DID_PREF_TOOLALWAYS, kCheck, 70, 40, 250, 10},
        {WC_BUTTON, "~Update settings for this function", DID_PREF_TOOLUPDATE, kButton, 70, 12, 160, 14},
    }};

// Registers the notebook's dialog and its five pages as separate templates, and goes on after a
// failure so that one bad page doesn't keep back the others.
bool registerTemplates() {
  bool ok = registerDialog(0, DLG_PREFERENCES, &kPreferences);
  // The id is read from the template itself, so it can't disagree with the one registered. A new
  // page has to be added to this list. The call stands to the left of &&; with ok first, a single
  // failure would skip the remaining pages.
  for (const DlgTemplate* t : {&kGeneral, &kAddresses, &kDisplay, &kViewers, &kExternal})
    ok = registerDialog(0, t->id, t) && ok;
  // True only if all six registrations succeeded.
  return ok;
}

// Its initialiser does the registering during program start-up, after the templates above it have
// been initialised.
const bool registered = registerTemplates();

}  // namespace
