// The print dialog 300: the system's print queues, the job properties of the chosen one
// and the number of copies; the process-wide record of the printer chosen for printing.
#pragma once
#include <cstdint>

#include "dialogs/printers.h"
#include "platform/pmtypes.h"

constexpr uint16_t DLG_PRINT = 300, DID_PRINT_COPIES = 301, DID_PRINT_QUEUELABEL = 302,
                   DID_PRINT_COPIESLABEL = 304, DID_PRINT_QUEUES = 305, DID_PRINT_JOBPROPS = 307;
// The job properties: a label and a drop-down list for each option the queue offers.
constexpr uint16_t DLG_JOBPROPS = 310, DID_JOB_LABEL = 311, DID_JOB_CHOICES = 315;   // + row 0 to 2
constexpr int32_t JOB_ROWS = 3;
constexpr int32_t HELP_PRINT = 5110;

// The printer chosen with Print: the entry without its default flag. Read by the page
// printing; overwritten by each print.
struct ChosenPrinter {
  char queueName[PRINTER_TEXT];
  char description[PRINTER_TEXT];
  char driverName[PRINTER_TEXT];
  char printers[PRINTER_TEXT];
  uint8_t driverData[PRINTER_DRIVER_DATA];
  int32_t driverDataLength;
};
extern ChosenPrinter chosenPrinter;

// Runs dialog 300 over owner: the number of copies (1 to 99) with chosenPrinter filled,
// or 0 for no printing (cancelled, or no queue to print on, which the dialog has said).
int32_t PrintDialog(pm::HWND owner);

// The job properties of entry's queue in a dialog over owner; 1 when the user accepted
// them into the entry's driver data, which stays as it was otherwise.
int32_t EditJobProperties(pm::HWND owner, PrinterEntry* entry);
