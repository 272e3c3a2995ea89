// The templates of the About box 1200 and of the technical support dialog 2600, in dialog
// units.
#include "dialogs/about.h"
#include "dialogs/support.h"
#include "platform/ctl_button.h"
#include "platform/ctl_entry.h"
#include "platform/ctl_mle.h"
#include "platform/ctl_static.h"
#include "platform/dialog.h"

namespace {

using namespace pm;

constexpr uint32_t kText = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE;
constexpr uint32_t kCentred = SS_TEXT | DT_CENTER | DT_VCENTER | WS_VISIBLE;
constexpr uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

// Static items with empty text get their words at run time, except the one with SS_FGNDFRAME,
// which at a height of 1 is a ruled line. "#256" is the number of the icon resource and not text
// to show. The centred items are symmetrical in the width of 300: the name leaves 40 on either
// side, which also clears the icon ending at 28.
const DlgTemplate kAbout{
    DLG_ABOUT, "About Korvid", 0, 0, 300, 124, 0,
    {
        {WC_STATIC, "#256", DID_ABOUT_ICON, SS_ICON | WS_VISIBLE, 8, 96, 20, 20},
        {WC_STATIC, "", DID_ABOUT_NAME, kCentred, 40, 98, 220, 18},
        {WC_STATIC, "", DID_ABOUT_BUILD, kCentred, 40, 86, 220, 8},
        {WC_STATIC, "A web browser for the desktop", DID_ABOUT_NOTICE1, kCentred, 8, 74, 284, 8},
        {WC_STATIC, "Korvid hosts its rendering engine and builds the browser around it.",
         DID_ABOUT_NOTICE2, kCentred, 8, 64, 284, 8},
        {WC_STATIC, "", DID_ABOUT_LINE, SS_FGNDFRAME | WS_VISIBLE, 8, 58, 284, 1},
        {WC_STATIC, "", DID_ABOUT_ENGINE, kText, 8, 46, 284, 8},
        {WC_STATIC, "", DID_ABOUT_WEBKIT, kText, 8, 36, 284, 8},
        {WC_STATIC, "", DID_ABOUT_PROFILE, kText, 8, 26, 284, 8},
        {WC_BUTTON, "~OK", DID_OK, kButton | BS_DEFAULT, 125, 6, 50, 14},
    }};

// The introduction is one paragraph split by hand over four labels, each 8 high and 9 apart,
// because a label without DT_WORDBREAK does not wrap; after rewording, divide the lines again. The
// description wraps its words, while the read-only report has a horizontal scroll bar instead, so
// its long lines stay whole. Enter goes to the send button, which has BS_DEFAULT here though its
// id is not DID_OK.
const DlgTemplate kSupport{
    DLG_SUPPORT, "Korvid - Technical support", 0, 0, 410, 270, 0,
    {
        {WC_STATIC, "Enter your email and describe the problem/bug report.", 2607, kText, 6, 256, 398, 8},
        {WC_STATIC, "If you are online click on the send via email button to send the report. If you are offline",
         2608, kText, 6, 247, 398, 8},
        {WC_STATIC, "or wants to use another email program you can copy the text to the clipboard using the",
         2609, kText, 6, 238, 398, 8},
        {WC_STATIC, "send to clipboard button.", 2610, kText, 6, 229, 398, 8},
        {WC_STATIC, "Your email address:", 2611, kText, 6, 212, 80, 8},
        {WC_ENTRYFIELD, "", DID_SUPPORT_FROM, ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE, 90, 212, 312, 8},
        {WC_STATIC, "Send email to:", 2612, kText, 6, 198, 80, 8},
        {WC_ENTRYFIELD, "", DID_SUPPORT_TO, ES_MARGIN | ES_READONLY | ES_AUTOSCROLL | WS_VISIBLE, 90, 198, 312, 8},
        {WC_STATIC, "Describe the problem/bug:", 2613, kText, 6, 184, 120, 8},
        {WC_MLE, "", DID_SUPPORT_DESCRIPTION, MLS_BORDER | MLS_WORDWRAP | MLS_VSCROLL | WS_TABSTOP | WS_VISIBLE,
         6, 124, 398, 58},
        {WC_MLE, "", DID_SUPPORT_REPORT, MLS_BORDER | MLS_READONLY | MLS_VSCROLL | MLS_HSCROLL | WS_TABSTOP | WS_VISIBLE,
         6, 26, 398, 94},
        {WC_BUTTON, "~Send via email", DID_SUPPORT_SEND, kButton | BS_DEFAULT, 6, 6, 80, 14},
        {WC_BUTTON, "Send to clipboard", DID_SUPPORT_CLIPBOARD, kButton, 92, 6, 80, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 282, 6, 56, 14},
        {WC_BUTTON, "~Help", 3, kButton | BS_HELP, 348, 6, 56, 14},
    }};

// Both templates are tried whatever the first result: the second call stands before && ok, so a
// failed About box does not keep the support dialog from being registered, yet the result is still
// false.
bool registerTemplates() {
  bool ok = registerDialog(0, DLG_ABOUT, &kAbout);
  return registerDialog(0, DLG_SUPPORT, &kSupport) && ok;
}

// Keep this below the templates: initialised in the order of definition, they are complete when
// their addresses are handed over.
const bool registered = registerTemplates();

}  // namespace
