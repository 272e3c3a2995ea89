// Printing the page: the print job made from the chosen printer.
#include "webview/print.h"

#include <cstring>
#include <string>

#include "controls/xumsgbox.h"
#include "controls/xuwindow.h"
#include "dialogs/printdialog.h"
#include "dialogs/printers.h"
#include "engine/wxview.h"
#include "mainwindow/pagestatus.h"
#include "platform/memory.h"
#include "state/browserstate.h"

namespace {

template <size_t N, size_t M>
void copyText(char (&field)[N], const char (&text)[M]) {
  memset(field, 0, N);
  memcpy(field, text, strnlen(text, M < N ? M : N - 1));
}

// The engine finds the job options of chosenPrinter by this handle; the record stays put.
uint32_t driverDataHandle() {
  static const uint32_t handle = pm::giveMemoryHandle(chosenPrinter.driverData);
  return chosenPrinter.driverDataLength > 0 ? handle : 0;
}

}  // namespace

int32_t PrintPage(int32_t copies) {
  std::string reason;
  // CUPS would take a job for a queue that refuses it and drop it later without a word.
  if (!QueueTakesJobs(chosenPrinter.queueName, &reason)) {
    std::string text = reason + "\n<" + chosenPrinter.queueName + ">";
    XuMessageBox(browserState.clientWindow, 0, "Korvid - Print", text.c_str());
    return -1;
  }
  WXPrintJob job{};
  job.driverData = driverDataHandle();
  copyText(job.driver, chosenPrinter.driverName);
  copyText(job.queue, chosenPrinter.queueName);
  copyText(job.description, chosenPrinter.description);
  job.copies = copies;
  if (wxViewPrint(browserState.viewWindow, &job, sizeof job) != 0) return -1;
  XuSetBusy(browserState.viewWindow, 0);
  ShowStatusText("Printing document...");
  return 0;
}
