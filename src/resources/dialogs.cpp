// The browser's dialog templates, in dialog units.
#include "dialogs/dialog.h"
#include "platform/ctl_button.h"
#include "platform/ctl_mle.h"
#include "platform/dialog.h"

namespace {

using namespace pm;

constexpr uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

// The question with three buttons: its title, text and button texts come from the caller.
const DlgTemplate kAskThreeWay{
    DLG_ASKTHREEWAY, "", 0, 0, 250, 112, 0,
    {
        {WC_MLE, "", DID_ASK_TEXT,
         MLS_READONLY | MLS_WORDWRAP | MLS_VSCROLL | MLS_BORDER | WS_TABSTOP | WS_VISIBLE, 6, 26,
         238, 80},
        {WC_BUTTON, "", DID_ASK_BUTTON1, kButton, 6, 6, 70, 14},
        {WC_BUTTON, "", DID_ASK_BUTTON2, kButton, 90, 6, 70, 14},
        {WC_BUTTON, "", DID_ASK_BUTTON3, kButton, 174, 6, 70, 14},
    }};

const bool registered = registerDialog(0, DLG_ASKTHREEWAY, &kAskThreeWay);

}  // namespace
