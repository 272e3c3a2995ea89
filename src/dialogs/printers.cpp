// The print queues read from CUPS (libcups): destinations, their make and model, their
// members, their job options and whether they accept jobs.
#include "dialogs/printers.h"

#include <cups/cups.h>

#include <cctype>
#include <cstring>
#include <map>

#include "platform/system.h"

namespace {

// libcups is loaded when the queues are first asked for: linked to the program, it and the
// libraries it needs would be loaded before every start's first window.
#define CUPS_ENTRIES(X)                                                                          \
  X(cupsGetDests2) X(cupsFreeDests) X(cupsGetNamedDest) X(cupsGetOption) X(cupsCopyDestInfo)     \
  X(cupsFreeDestInfo) X(cupsFindDestSupported) X(cupsFindDestDefault) X(cupsGetDestMediaByName) \
  X(cupsLocalizeDestMedia) X(cupsLocalizeDestValue) X(ippGetCount) X(ippGetValueTag)            \
  X(ippGetInteger) X(ippGetString)

// Reads print queues through libcups, bound at run time, and keeps the chosen job options as small
// text blocks inside PrinterEntry. Each query goes through cups(), the table of library entries;
// without the library the queries act as if no queue existed. PrintQueueCount gives the size of
// the table that ReadPrinterList then fills, so a change in the number of queues between the two
// calls makes the second fail. QueueJobOptions lists choices as blank-free words, the form in
// which SetDriverDataOption stores them and DriverDataOption finds them again.
struct Cups {
#define CUPS_FIELD(name) decltype(&::name) name = nullptr;
  CUPS_ENTRIES(CUPS_FIELD)
#undef CUPS_FIELD
};

// The library's entries; nullptr when it or one of them is missing, as if no queue were set up.
const Cups* cups() {
  // The first call does the loading and its result stays for the whole run, nullptr included: a
  // libcups installed later is not picked up until the program starts again.
  static const Cups* const library = [] () -> const Cups* {
    static Cups entries;
    pm::HMODULE module = pm::loadModule("libcups.so.2", nullptr);
    if (!module) return nullptr;
    bool complete = true;
#define CUPS_BIND(name)                                                                 \
  entries.name = reinterpret_cast<decltype(&::name)>(pm::queryProcAddr(module, #name)); \
  complete = complete && entries.name;
    CUPS_ENTRIES(CUPS_BIND)
#undef CUPS_BIND
    return complete ? &entries : nullptr;
  }();
  return library;
}

void copyCut(char* field, const char* text) {
  memset(field, 0, PRINTER_TEXT);
  if (text) strncpy(field, text, PRINTER_TEXT - 1);
}

// The result points into the destination's own options, nullptr for one it lacks, so it must be
// used or copied before cupsFreeDests. cups() is not tested here: the library must be loaded.
const char* optionOf(const cups_dest_t& d, const char* name) {
  return cups()->cupsGetOption(name, d.num_options, d.options);
}

// "Generic PDF Printer" as "Generic.PDF Printer": the maker before the first blank.
std::string driverOf(const char* makeAndModel) {
  std::string mm = makeAndModel ? makeAndModel : "";
  size_t blank = mm.find(' ');
  return blank == std::string::npos ? mm : mm.substr(0, blank) + "." + mm.substr(blank + 1);
}

// This is also the order of the words in a starting block and of the options returned. A name
// added here needs a case in labelOf, which answers "Quality" for the rest.
const char* const kJobOptions[] = {"media", "sides", "print-quality"};

// The text after the length word.
std::string optionText(const uint8_t* data, int32_t length) {
  // The caller's length decides, not the length word in the block. Lengths up to 4 or above 1024
  // read as no options, and strnlen stays inside the block without a terminator.
  if (length <= int32_t(sizeof(uint32_t)) || length > PRINTER_DRIVER_DATA) return "";
  const char* text = reinterpret_cast<const char*>(data) + sizeof(uint32_t);
  return std::string(text, strnlen(text, length - sizeof(uint32_t)));
}

// The size counts the length word and the terminator: "sides=one-sided" makes 4 + 15 + 1 = 20, an
// empty text 5. A text over 1019 bytes returns false before data or length is touched.
bool writeBlock(uint8_t* data, int32_t* length, const std::string& text) {
  uint32_t size = uint32_t(sizeof(uint32_t) + text.size() + 1);
  if (size > uint32_t(PRINTER_DRIVER_DATA)) return false;
  memcpy(data, &size, sizeof size);
  memcpy(data + sizeof size, text.c_str(), text.size() + 1);
  *length = int32_t(size);
  return true;
}

// The options the user keeps for the queue (lpoptions) among the job options, as the
// queue's starting block.
void startBlock(PrinterEntry* e, const cups_dest_t& d) {
  std::string text;
  for (const char* name : kJobOptions)
    if (const char* value = optionOf(d, name); value && *value && !strchr(value, ' '))
      text += (text.empty() ? "" : " ") + std::string(name) + "=" + value;
  // If the text is too long, the entry keeps the zeros set by ReadPrinterList, and a length of 0
  // reads as no options.
  writeBlock(e->driverData, &e->driverDataLength, text);
}

// A media name as "class_name_size" ("iso_a4_210x297mm") read as "A4 (210x297mm)".
std::string mediaLabel(const std::string& media) {
  size_t first = media.find('_'), last = media.rfind('_');
  if (first == std::string::npos || last == first) return media;
  std::string name = media.substr(first + 1, last - first - 1);
  if (!name.empty()) name[0] = char(toupper(static_cast<unsigned char>(name[0])));
  return name + " (" + media.substr(last + 1) + ")";
}

// What a user calls the choices that CUPS has no words of its own for here.
std::string choiceLabel(const char* option, const std::string& value) {
  static const std::map<std::string, std::string> kLabels = {
      {"one-sided", "One-sided"}, {"two-sided-long-edge", "Two-sided (long edge)"},
      {"two-sided-short-edge", "Two-sided (short edge)"}, {"3", "Draft"}, {"4", "Normal"}, {"5", "High"}};
  if (!strcmp(option, "media")) return mediaLabel(value);
  auto found = kLabels.find(value);
  return found != kLabels.end() ? found->second : value;
}

std::string labelOf(const char* name) {
  if (!strcmp(name, "media")) return "Paper";
  if (!strcmp(name, "sides")) return "Sides";
  return "Quality";
}

}  // namespace

int32_t PrintQueueCount() {
  const Cups* c = cups();
  if (!c) return 0;
  cups_dest_t* dests = nullptr;
  int n = c->cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  c->cupsFreeDests(n, dests);
  return n;
}

int32_t ReadPrinterList(PrinterEntry* table, int32_t expected) {
  const Cups* c = cups();
  if (!c) return expected == 0 ? 1 : 0;
  cups_dest_t* dests = nullptr;
  int n = c->cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // Checked before the first write, so a queue added since the count cannot run past the end of
  // the table.
  if (n != expected) {
    c->cupsFreeDests(n, dests);
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    const cups_dest_t& d = dests[i];
    PrinterEntry* e = &table[i];
    memset(e, 0, sizeof *e);
    // An instance (queue/instance) is printed on its queue with its own options.
    copyCut(e->queueName, d.name);
    copyCut(e->description, optionOf(d, "printer-info"));
    copyCut(e->driverName, driverOf(optionOf(d, "printer-make-and-model")).c_str());
    const char* members = optionOf(d, "member-names");
    copyCut(e->printers, members && *members ? members : d.name);
    startBlock(e, d);
    e->isDefault = d.is_default ? 1 : 0;
  }
  c->cupsFreeDests(n, dests);
  return 1;
}

std::vector<JobOption> QueueJobOptions(const char* queue) {
  std::vector<JobOption> options;
  const Cups* c = cups();
  if (!c) return options;
  cups_dest_t* dest = c->cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue, nullptr);
  if (!dest) return options;
  cups_dinfo_t* info = c->cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
  if (info) {
    for (const char* name : kJobOptions) {
      JobOption option{name, labelOf(name), {}, ""};
      ipp_attribute_t* supported = c->cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, name);
      for (int i = 0; supported && i < c->ippGetCount(supported); ++i) {
        std::string value;
        if (c->ippGetValueTag(supported) == IPP_TAG_ENUM) value = std::to_string(c->ippGetInteger(supported, i));
        else if (const char* s = c->ippGetString(supported, i, nullptr)) value = s;
        // A choice can become a word of the option block, where a blank would split it.
        if (value.empty() || value.find(' ') != std::string::npos) continue;
        std::string label;
        // Media are labelled by their size record, so the name is looked up as a size first; if
        // either step fails, the label stays empty for the fallback below.
        if (!strcmp(name, "media")) {
          cups_size_t size{};
          if (c->cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest, info, value.c_str(), 0, &size))
            if (const char* l = c->cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, info, 0, &size)) label = l;
        } else if (const char* l = c->cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, name, value.c_str())) {
          label = l;
        }
        // A label equal to the raw value counts as no translation: "two-sided-long-edge" then
        // becomes "Two-sided (long edge)".
        if (label.empty() || label == value) label = choiceLabel(name, value);
        option.choices.push_back({value, label});
      }
      if (ipp_attribute_t* def = c->cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, name)) {
        if (c->ippGetValueTag(def) == IPP_TAG_ENUM) option.defaultValue = std::to_string(c->ippGetInteger(def, 0));
        else if (const char* s = c->ippGetString(def, 0, nullptr)) option.defaultValue = s;
      }
      if (option.choices.size() >= 2) options.push_back(option);
    }
    c->cupsFreeDestInfo(info);
  }
  c->cupsFreeDests(1, dest);
  return options;
}

int32_t QueueTakesJobs(const char* queue, std::string* reason) {
  const Cups* c = cups();
  cups_dest_t* dest = c ? c->cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue, nullptr) : nullptr;
  if (!dest) {
    if (reason) *reason = "The printer is no longer there.";
    return 0;
  }
  const char* accepting = c->cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  bool takes = !accepting || strcmp(accepting, "false") != 0;
  // takes is worked out before this because accepting points into dest.
  c->cupsFreeDests(1, dest);
  if (!takes && reason) *reason = "The printer does not accept jobs now.";
  return takes ? 1 : 0;
}

std::string DriverDataOption(const uint8_t* data, int32_t length, const std::string& name) {
  std::string text = optionText(data, length), key = name + "=";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    // The "=" in the key keeps a longer name from matching. In "media=iso_a4_210x297mm
    // sides=one-sided" the first word ends at 22, the search goes on at 23, and "sides" yields
    // "one-sided".
    if (text.compare(at, key.size(), key) == 0) return text.substr(at + key.size(), end - at - key.size());
    at = end + 1;
  }
  return "";
}

bool SetDriverDataOption(uint8_t* data, int32_t* length, const std::string& name,
                         const std::string& value) {
  // A blank or "=" would break the block's name=value words. The unsigned cast lets bytes from
  // 0x80 up pass, which a signed char would compare as below a blank.
  for (char c : name + value)
    if (c == ' ' || c == '=' || c == '"' || c == '\'' || c == '\\' || (unsigned char)c < ' ') return false;
  if (name.empty()) return false;
  std::string text = optionText(data, *length), out, key = name + "=";
  // The words of other options are copied over and the new setting goes last: changing sides in
  // "sides=one-sided media=iso_a4_210x297mm" moves it behind the media word.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    if (!word.empty() && word.compare(0, key.size(), key) != 0) out += (out.empty() ? "" : " ") + word;
    at = end + 1;
  }
  if (!value.empty()) out += (out.empty() ? "" : " ") + key + value;
  // The block is written only here, from a finished copy, so a text that does not fit leaves the
  // old options in place.
  return writeBlock(data, length, out);
}
