// The system's print queues as CUPS reports them: one entry per destination in CUPS's
// order, the job options a queue offers, and whether a queue takes jobs now.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t PRINTER_TEXT = 128;
constexpr int32_t PRINTER_DRIVER_DATA = 1024;

// One print queue. The driver data is its job-option block: its own length as a uint32,
// then the options chosen for the job as a zero-terminated text of blank-separated
// name=value words (empty: the queue's defaults).
struct PrinterEntry {
  char queueName[PRINTER_TEXT];
  char description[PRINTER_TEXT];   // printer-info
  char driverName[PRINTER_TEXT];    // make and model as DRIVER.MODEL
  char printers[PRINTER_TEXT];      // the queue itself, or the members of a class
  uint8_t driverData[PRINTER_DRIVER_DATA];
  int32_t driverDataLength;
  int32_t isDefault;
};

// The number of queues CUPS reports now.
int32_t PrintQueueCount();
// Fills table with one entry per queue: 1, or 0 when CUPS reports other than expected queues.
int32_t ReadPrinterList(PrinterEntry* table, int32_t expected);

// A job option the queue offers, with its choices as the queue names and labels them.
struct JobChoice {
  std::string value, label;
};
struct JobOption {
  std::string name, label;          // "media", "sides", "print-quality"
  std::vector<JobChoice> choices;
  std::string defaultValue;         // the queue's own
};
// The media, sides and print qualities of the queue; an option the queue offers fewer than
// two choices of is left out. Empty for a queue that is not there.
std::vector<JobOption> QueueJobOptions(const char* queue);

// 1 when the queue is there and accepts jobs; else 0 with the reason for the user.
int32_t QueueTakesJobs(const char* queue, std::string* reason);

// The value of an option in a job-option block; empty when it is not set there.
std::string DriverDataOption(const uint8_t* data, int32_t length, const std::string& name);
// Sets an option in the block (an empty value takes it out). False, block unchanged, when
// the value is not one word or the block would not hold it.
bool SetDriverDataOption(uint8_t* data, int32_t* length, const std::string& name,
                         const std::string& value);
