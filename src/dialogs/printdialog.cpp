// The print dialog and the job-properties dialog: the queues in CUPS's order with the
// default one selected, the copies, and the queue's own options edited into its entry.
#include "dialogs/printdialog.h"

#include <cstring>
#include <string>
#include <vector>

#include "controls/xuhelp.h"
#include "controls/xumsgbox.h"
#include "controls/xuwindow.h"
#include "platform/ctl_combo.h"
#include "platform/ctl_spin.h"
#include "platform/dialog.h"
#include "platform/system.h"
#include "platform/window.h"
#include "state/browserstate.h"

// PrintDialog returns only the number of copies; the queue and its job data go out through this
// variable. printChosen fills it on OK, so after a Cancel it still holds the choice of an earlier
// showing.
ChosenPrinter chosenPrinter;

namespace {

constexpr int32_t kMaxCopies = 99;

// The table of one showing of the print dialog.
struct PrintTable {
  // Sized once in printInit and not resized afterwards, so the entry pointer handed to
  // EditJobProperties stays valid while that dialog runs.
  std::vector<PrinterEntry> entries;
};

// Null until printInit has stored the table, and again after WM_DESTROY, so users of the result
// test it first.
PrintTable* tableOf(pm::HWND dlg) {
  return reinterpret_cast<PrintTable*>(pm::queryWindowPtr(dlg, pm::QWL_USER));
}

// Ends the dialog with 0, the same result as Cancel, so the caller of PrintDialog needs no
// separate case for it.
void cannotPrint(pm::HWND dlg, const char* why) {
  pm::alarm(pm::WA_ERROR);
  std::string text = std::string(why) + "\n" + "Cannot print.";
  XuMessageBox(dlg, 0, "Korvid - Print", text.c_str());
  pm::dismissDlg(dlg, 0);
}

// The low 16 bits are read as signed, so an answer of 0xFFFF becomes -1 and fails the line < 0
// tests.
int32_t selectedLine(pm::HWND dlg) {
  return int32_t(int16_t(pm::sendDlgItemMsg(dlg, DID_PRINT_QUEUES, pm::LM_QUERYSELECTION, pm::LIT_FIRST)));
}

pm::MRESULT printInit(pm::HWND dlg) {
  int32_t n = PrintQueueCount();
  if (n < 1) {
    cannotPrint(dlg, "No printers found !");
    return 0;
  }
  auto* table = new PrintTable{std::vector<PrinterEntry>(size_t(n))};
  // From here the window owns the table. Storing it before the list is read lets WM_DESTROY free
  // it on the failure path below too.
  pm::setWindowPtr(dlg, pm::QWL_USER, reinterpret_cast<pm::MPARAM>(table));
  if (!ReadPrinterList(table->entries.data(), n)) {
    cannotPrint(dlg, "Error getting printers info !");
    return 0;
  }
  int32_t chosen = -1;
  for (int32_t i = 0; i < n; ++i) {
    const PrinterEntry& e = table->entries[size_t(i)];
    // Each line is appended in table order, so list line i stands for entries[i]; selectedLine's
    // result is used directly as that index. A queue without a description shows its name.
    pm::sendDlgItemMsg(dlg, DID_PRINT_QUEUES, pm::LM_INSERTITEM, pm::LIT_END,
                       reinterpret_cast<pm::MPARAM>(e.description[0] ? e.description : e.queueName));
    if (e.isDefault) chosen = i;
  }
  // Without a default queue the first one is chosen, so that Print prints at once.
  pm::sendDlgItemMsg(dlg, DID_PRINT_QUEUES, pm::LM_SELECTITEM, chosen < 0 ? 0 : chosen, 1);
  pm::sendDlgItemMsg(dlg, DID_PRINT_COPIES, pm::SPBM_SETLIMITS, kMaxCopies, 1);
  pm::sendDlgItemMsg(dlg, DID_PRINT_COPIES, pm::SPBM_SETCURRENTVALUE, 1);
  XuCenterWindow(dlg);
  return 0;
}

// Copies the entry out before the dialog ends, because the table goes with the window. Job
// properties edited earlier in this showing are already in the entry and so come along.
void printChosen(pm::HWND dlg, PrintTable* table) {
  int32_t line = selectedLine(dlg);
  if (!table || line < 0 || line >= int32_t(table->entries.size())) return;
  const PrinterEntry& e = table->entries[size_t(line)];
  // The sizes are those of the entry's fields, so the fields of chosenPrinter must be at least as
  // large.
  memcpy(chosenPrinter.queueName, e.queueName, sizeof e.queueName);
  memcpy(chosenPrinter.description, e.description, sizeof e.description);
  memcpy(chosenPrinter.driverName, e.driverName, sizeof e.driverName);
  memcpy(chosenPrinter.printers, e.printers, sizeof e.printers);
  memcpy(chosenPrinter.driverData, e.driverData, sizeof e.driverData);
  chosenPrinter.driverDataLength = e.driverDataLength;
  int32_t copies = 1;
  pm::sendDlgItemMsg(dlg, DID_PRINT_COPIES, pm::SPBM_QUERYVALUE, reinterpret_cast<pm::MPARAM>(&copies),
                     pm::mpFrom2Short(0, pm::SPBQ_ALWAYSUPDATE));
  // The count doubles as the dialog's result, where 0 means cancelled, so it must be at least 1. A
  // value of 250 becomes 99.
  if (copies < 1) copies = 1;
  if (copies > kMaxCopies) copies = kMaxCopies;
  pm::dismissDlg(dlg, uint32_t(copies));
}

pm::MRESULT printCommand(pm::HWND dlg, uint16_t command) {
  PrintTable* table = tableOf(dlg);
  switch (command) {
    case DID_PRINT_JOBPROPS: {
      int32_t line = selectedLine(dlg);
      // The edit changes the table's own entry, so a later Print uses it; cancelling the print
      // dialog discards it with the table.
      if (table && line >= 0 && line < int32_t(table->entries.size()))
        EditJobProperties(dlg, &table->entries[size_t(line)]);
      return 0;
    }
    case pm::DID_OK:
      printChosen(dlg, table);
      return 0;
    case pm::DID_CANCEL:
      pm::dismissDlg(dlg, 0);
      return 0;
    default:
      return 0;
  }
}

pm::MRESULT printDialogProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      return printInit(dlg);
    case pm::WM_COMMAND:
      return printCommand(dlg, pm::short1FromMp(mp1));
    case pm::WM_HELP:
      XuHelpShowPanel(&browserState.help, HELP_PRINT);
      return 0;
    case pm::WM_DESTROY:
      delete tableOf(dlg);
      // Cleared so that a later message finds null and not the freed table.
      pm::setWindowPtr(dlg, pm::QWL_USER, 0);
      break;
  }
  return pm::defDlgProc(dlg, msg, mp1, mp2);
}

// --- Job properties -------------------------------------------------------------------

struct JobEdit {
  // Borrowed from the caller of EditJobProperties; jobAccept writes to it only when every choice
  // fits.
  PrinterEntry* entry;
  std::vector<JobOption> options;   // one per row shown
};

JobEdit* editOf(pm::HWND dlg) { return reinterpret_cast<JobEdit*>(pm::queryWindowPtr(dlg, pm::QWL_USER)); }

pm::MRESULT jobInit(pm::HWND dlg, JobEdit* edit) {
  pm::setWindowPtr(dlg, pm::QWL_USER, reinterpret_cast<pm::MPARAM>(edit));
  std::string title = std::string("Korvid - Job properties: ") +
                      (edit->entry->description[0] ? edit->entry->description : edit->entry->queueName);
  pm::setWindowText(dlg, title.c_str());
  for (int32_t row = 0; row < JOB_ROWS; ++row) {
    // The template has a fixed JOB_ROWS rows; those beyond the queue's options are hidden.
    bool used = row < int32_t(edit->options.size());
    pm::showWindow(pm::windowFromId(dlg, uint16_t(DID_JOB_LABEL + row)), used);
    pm::showWindow(pm::windowFromId(dlg, uint16_t(DID_JOB_CHOICES + row)), used);
    if (!used) continue;
    const JobOption& option = edit->options[size_t(row)];
    pm::setDlgItemText(dlg, uint16_t(DID_JOB_LABEL + row), (option.label + ":").c_str());
    // A setting already in the job data wins over the queue's default. If neither matches a
    // choice, the first line is selected, and OK then stores that one.
    std::string current = DriverDataOption(edit->entry->driverData, edit->entry->driverDataLength, option.name);
    if (current.empty()) current = option.defaultValue;
    int32_t selected = 0;
    for (size_t i = 0; i < option.choices.size(); ++i) {
      pm::sendDlgItemMsg(dlg, uint16_t(DID_JOB_CHOICES + row), pm::LM_INSERTITEM, pm::LIT_END,
                         reinterpret_cast<pm::MPARAM>(option.choices[i].label.c_str()));
      if (option.choices[i].value == current) selected = int32_t(i);
    }
    pm::sendDlgItemMsg(dlg, uint16_t(DID_JOB_CHOICES + row), pm::LM_SELECTITEM, selected, 1);
  }
  XuCenterWindow(dlg);
  return 0;
}

// The choices into a copy of the block, so that a block too small for them changes nothing.
void jobAccept(pm::HWND dlg, JobEdit* edit) {
  PrinterEntry copy = *edit->entry;
  for (size_t row = 0; row < edit->options.size(); ++row) {
    const JobOption& option = edit->options[row];
    int32_t line = int32_t(int16_t(pm::sendDlgItemMsg(dlg, uint16_t(DID_JOB_CHOICES + row),
                                                      pm::LM_QUERYSELECTION, pm::LIT_FIRST)));
    // A row without a selection keeps whatever the job data held for that option.
    if (line < 0 || line >= int32_t(option.choices.size())) continue;
    if (!SetDriverDataOption(copy.driverData, &copy.driverDataLength, option.name, option.choices[size_t(line)].value)) {
      XuMessageBox(dlg, 0, "Korvid - Print", "These job properties do not fit in the printer's job data.");
      // The dialog stays open for other choices; rows already stored went only into the copy.
      return;
    }
  }
  *edit->entry = copy;
  pm::dismissDlg(dlg, 1);
}

pm::MRESULT jobDialogProc(pm::HWND dlg, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      // The pointer is the last argument of dlgBox in EditJobProperties. It names a local there
      // that outlives the modal dialog, so nothing is freed here.
      return jobInit(dlg, static_cast<JobEdit*>(reinterpret_cast<void*>(mp2)));
    case pm::WM_COMMAND:
      if (pm::short1FromMp(mp1) == pm::DID_OK) jobAccept(dlg, editOf(dlg));
      else if (pm::short1FromMp(mp1) == pm::DID_CANCEL) pm::dismissDlg(dlg, 0);
      return 0;
    case pm::WM_HELP:
      XuHelpShowPanel(&browserState.help, HELP_PRINT);
      return 0;
  }
  return pm::defDlgProc(dlg, msg, mp1, mp2);
}

}  // namespace

int32_t PrintDialog(pm::HWND owner) {
  uint32_t result = pm::dlgBox(pm::HWND_DESKTOP, owner, printDialogProc, 0, DLG_PRINT, nullptr);
  // A dialog that could not be shown counts as cancelled; otherwise the result is 0 or 1 to 99
  // copies.
  return result == pm::DID_ERROR ? 0 : int32_t(result);
}

// Refuses a queue that takes no jobs, or one without options, with a message and 0 before any
// dialog opens. Returns 1 only when jobAccept has changed the entry.
int32_t EditJobProperties(pm::HWND owner, PrinterEntry* entry) {
  std::string reason;
  if (!QueueTakesJobs(entry->queueName, &reason)) {
    XuMessageBox(owner, 0, "Korvid - Print", (reason + "\n<" + entry->queueName + ">").c_str());
    return 0;
  }
  JobEdit edit{entry, QueueJobOptions(entry->queueName)};
  // Options past the last row are not offered, and jobAccept leaves their settings in the job data
  // alone.
  if (edit.options.size() > size_t(JOB_ROWS)) edit.options.resize(size_t(JOB_ROWS));
  if (edit.options.empty()) {
    XuMessageBox(owner, 0, "Korvid - Print",
                 (std::string("This printer has no job properties to choose.\n<") + entry->queueName + ">").c_str());
    return 0;
  }
  return pm::dlgBox(pm::HWND_DESKTOP, owner, jobDialogProc, 0, DLG_JOBPROPS, &edit) == 1 ? 1 : 0;
}
