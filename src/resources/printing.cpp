// The templates of the print dialog 300 and of the job properties 310, in dialog units.
#include "dialogs/printdialog.h"
#include "platform/ctl_button.h"
#include "platform/ctl_combo.h"
#include "platform/ctl_spin.h"
#include "platform/ctl_static.h"
#include "platform/dialog.h"

namespace {

using namespace pm;

// DT_MNEMONIC turns a ~ in a label into an underlined letter.
constexpr uint32_t kText = SS_TEXT | DT_LEFT | DT_VCENTER | DT_MNEMONIC | WS_VISIBLE;
constexpr uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// A drop-down list accepts only a choice from its entries, no typed text.
constexpr uint32_t kList = CBS_DROPDOWNLIST | WS_TABSTOP | WS_VISIBLE;

// The copies row lines up by its middle, at 42: label 38 + 4, spin button 36 + 6, job button 35 +
// 7.
const DlgTemplate kPrint{
    DLG_PRINT, "Korvid - Print document", 0, 0, 220, 84, 0,
    {
        {WC_STATIC, "Select ~printer:", DID_PRINT_QUEUELABEL, kText, 6, 70, 120, 8},
        {WC_COMBOBOX, "", DID_PRINT_QUEUES, kList, 6, 56, 208, 12},
        {WC_STATIC, "Co~pies:", DID_PRINT_COPIESLABEL, kText, 6, 38, 40, 8},
        {WC_SPINBUTTON, "", DID_PRINT_COPIES, SPBS_MASTER | SPBS_NUMERICONLY | WS_TABSTOP | WS_VISIBLE, 50, 36, 56, 12},
        {WC_BUTTON, "~Job Properties...", DID_PRINT_JOBPROPS, kButton, 124, 35, 90, 14},
        {WC_BUTTON, "~Print", DID_OK, kButton | BS_DEFAULT, 6, 6, 60, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 80, 6, 60, 14},
        {WC_BUTTON, "~Help", 3, kButton | BS_HELP, 154, 6, 60, 14},
    }};

// Choice and label with the same offset form a row, so both id ranges must stay consecutive. Row i
// has its list at y 64 - 18i and its label 2 higher: for row 2 that's 28 and 30. The labels are
// empty until filled at run time.
const DlgTemplate kJobProperties{
    DLG_JOBPROPS, "Korvid - Job properties", 0, 0, 220, 84, 0,
    {
        {WC_COMBOBOX, "", DID_JOB_CHOICES + 0, kList, 60, 64, 154, 12},
        {WC_COMBOBOX, "", DID_JOB_CHOICES + 1, kList, 60, 46, 154, 12},
        {WC_COMBOBOX, "", DID_JOB_CHOICES + 2, kList, 60, 28, 154, 12},
        {WC_STATIC, "", DID_JOB_LABEL + 0, kText, 6, 66, 46, 8},
        {WC_STATIC, "", DID_JOB_LABEL + 1, kText, 6, 48, 46, 8},
        {WC_STATIC, "", DID_JOB_LABEL + 2, kText, 6, 30, 46, 8},
        {WC_BUTTON, "~OK", DID_OK, kButton | BS_DEFAULT, 6, 6, 60, 14},
        {WC_BUTTON, "~Cancel", DID_CANCEL, kButton, 80, 6, 60, 14},
        {WC_BUTTON, "~Help", 3, kButton | BS_HELP, 154, 6, 60, 14},
    }};

// Tries both templates even if the first fails.
bool registerTemplates() {
  bool ok = registerDialog(0, DLG_PRINT, &kPrint);
  // The call comes before ok, since && would otherwise skip it.
  return registerDialog(0, DLG_JOBPROPS, &kJobProperties) && ok;
}

// Registration happens through this initialiser.
const bool registered = registerTemplates();

}  // namespace
