// Bookmark files: read through libxml2's HTML parser as a stream of elements (nested
// <DL> lists, <H3> folders, <A> links, <DD> descriptions), written in the same format.
#include "quicklist/bookmarks.h"

#include <libxml/HTMLparser.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "controls/xudate.h"
#include "controls/xumsgbox.h"
#include "platform/dialog.h"
#include "platform/filedlg.h"
#include "platform/files.h"
#include "quicklist/quicklist.h"
#include "settings/settings.h"
#include "webview/textfield.h"

namespace {

constexpr const char* kImportFolder = "Imported bookmarks";
constexpr const char* kDefaultComment = "-----------";
// More text than any field takes, so that a huge title costs no memory.
constexpr size_t kLongestText = 4096;

// ---- Dates: epoch seconds in the file, YYYYMMDD in the tree ----

// Today for a missing or unusable date. Some browsers write milliseconds or microseconds.
std::string dateFromEpoch(const std::string& value) {
  const char* p = value.c_str();
  while (*p == ' ') ++p;
  if (*p < '0' || *p > '9') return XuDateString(2);
  char* end = nullptr;
  unsigned long long n = strtoull(p, &end, 10);
  if (n > 100000000000000ULL) n /= 1000000;
  else if (n > 100000000000ULL) n /= 1000;
  struct tm local;
  time_t t = static_cast<time_t>(n);
  if (n == 0 || !localtime_r(&t, &local) || local.tm_year + 1900 > 9999) return XuDateString(2);
  char text[40];
  snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

// Noon of the day, which every time zone's day has; empty for a text that is no date.
std::string epochFromDate(const char* date) {
  if (strlen(date) != 8 || strspn(date, "0123456789") != 8) return {};
  struct tm local{};
  local.tm_year = atoi(std::string(date, 4).c_str()) - 1900;
  local.tm_mon = atoi(std::string(date + 4, 2).c_str()) - 1;
  local.tm_mday = atoi(std::string(date + 6, 2).c_str());
  local.tm_hour = 12;
  local.tm_isdst = -1;
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_mday > 31) return {};
  time_t t = mktime(&local);
  if (t == static_cast<time_t>(-1)) return {};
  return std::to_string(static_cast<long long>(t));
}

// ---- Reading ----

enum class Capture { None, Link, Folder, Description };

struct Level {
  QuickListItem* folder;   // nullptr: the folder found no place, nor does what it holds
  bool importRoot;         // the folder "Imported bookmarks", made with its first item
};

struct Importer {
  std::vector<Level> levels;
  QuickListItem* importFolder = nullptr;
  bool importTried = false;
  Capture capture = Capture::None;
  std::string text;
  std::string href, addDate, lastVisit, visitCount;
  bool hasHref = false;
  bool headingPending = false;        // an <H3> whose <DL> may follow
  QuickListItem* heading = nullptr;
  QuickListItem* described = nullptr; // the folder a <DD> describes
  int32_t items = 0, notTaken = 0;
};

bool is(const xmlChar* name, const char* what) {
  return name && strcasecmp(reinterpret_cast<const char*>(name), what) == 0;
}

std::string attribute(const xmlChar** atts, const char* name) {
  for (const xmlChar** a = atts; a && a[0]; a += 2)
    if (is(a[0], name)) return a[1] ? reinterpret_cast<const char*>(a[1]) : "";
  return {};
}

bool hasAttribute(const xmlChar** atts, const char* name) {
  for (const xmlChar** a = atts; a && a[0]; a += 2)
    if (is(a[0], name)) return true;
  return false;
}

// The folder new items of the current list go into; nullptr when it has no place.
QuickListItem* currentFolder(Importer* in) {
  Level level = in->levels.empty() ? Level{nullptr, true} : in->levels.back();
  if (!level.importRoot) return level.folder;
  if (!in->importTried) {
    in->importTried = true;
    in->importFolder = QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, QuickListFirstTopLevel());
    if (in->importFolder) {
      QuickListFillItem(in->importFolder, QUICKLIST_FOLDER, kImportFolder, kDefaultComment);
      QuickListShowItem(in->importFolder);
    }
  }
  return in->importFolder;
}

int32_t visitsOf(const std::string& value) {
  long long n = atoll(value.c_str());
  return n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

void trim(std::string* s) {
  size_t first = s->find_first_not_of(" \t\r\n\f");
  if (first == std::string::npos) {
    s->clear();
    return;
  }
  s->erase(0, first);
  s->erase(s->find_last_not_of(" \t\r\n\f") + 1);
}

void endLink(Importer* in) {
  in->capture = Capture::None;
  in->headingPending = false;
  in->described = nullptr;
  if (!in->hasHref) return;
  ++in->items;
  QuickListItem* folder = currentFolder(in);
  QuickListItem* link = folder ? QuickListInsertLink(QUICKLIST_LAST_IN_FOLDER, folder) : nullptr;
  if (!link) {
    ++in->notTaken;
    return;
  }
  QuickListFillItem(link, QUICKLIST_LINK, in->text.c_str(), in->href.c_str());
  CopyToField(link->firstVisit, dateFromEpoch(in->addDate).c_str());
  CopyToField(link->latestVisit, dateFromEpoch(in->lastVisit).c_str());
  link->visits = visitsOf(in->visitCount);
  QuickListShowItem(link);
}

void endFolder(Importer* in) {
  in->capture = Capture::None;
  ++in->items;
  QuickListItem* parent = currentFolder(in);
  QuickListItem* folder = parent ? QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, parent) : nullptr;
  if (folder) {
    QuickListFillItem(folder, QUICKLIST_FOLDER, in->text.c_str(), kDefaultComment);
    CopyToField(folder->firstVisit, dateFromEpoch(in->addDate).c_str());
    CopyToField(folder->latestVisit, dateFromEpoch(in->lastVisit).c_str());
    folder->visits = visitsOf(in->visitCount);
    QuickListShowItem(folder);
  }
  in->headingPending = true;
  in->heading = folder;
  in->described = folder;
}

// A description is the text between <DD> and the next element, without the blanks and
// line ends around it, also where the field cuts it.
void endDescription(Importer* in) {
  in->capture = Capture::None;
  if (!in->described) return;
  trim(&in->text);
  QuickListSetText(in->described->link, in->text.c_str());
  std::string cut = in->described->link;
  trim(&cut);
  CopyToField(in->described->link, cut.c_str());
  in->described = nullptr;
}

// Whatever was being read ends where another element begins or the file ends; the
// format leaves <DD> unclosed, and a damaged file any element.
void endCapture(Importer* in) {
  switch (in->capture) {
    case Capture::Link: endLink(in); break;
    case Capture::Folder: endFolder(in); break;
    case Capture::Description: endDescription(in); break;
    case Capture::None: break;
  }
}

// The parser hands its context to the callbacks; the import rides along in it.
Importer* importerOf(void* ctxt) {
  return static_cast<Importer*>(static_cast<htmlParserCtxtPtr>(ctxt)->_private);
}

void startCapture(Importer* in, Capture what, const xmlChar** atts) {
  in->capture = what;
  in->text.clear();
  in->addDate = attribute(atts, "add_date");
  in->lastVisit = attribute(atts, what == Capture::Folder ? "last_modified" : "last_visit");
  in->visitCount = attribute(atts, "visit_count");
  in->hasHref = hasAttribute(atts, "href");
  in->href = attribute(atts, "href");
}

void startElementCb(void* data, const xmlChar* name, const xmlChar** atts) {
  Importer* in = importerOf(data);
  // Inline markup inside a title or a description goes on as part of it.
  if (in->capture != Capture::None && !is(name, "dl") && !is(name, "dt") && !is(name, "dd") &&
      !is(name, "h3") && !is(name, "a") && !is(name, "hr") && !is(name, "p"))
    return;
  endCapture(in);
  if (is(name, "dl")) {
    // A list after a heading is that folder's; any other goes on the list it is in.
    if (in->headingPending) in->levels.push_back({in->heading, false});
    else if (in->levels.empty()) in->levels.push_back({nullptr, true});
    else in->levels.push_back(in->levels.back());
    in->headingPending = false;
    in->described = nullptr;
  } else if (is(name, "a")) {
    startCapture(in, Capture::Link, atts);
  } else if (is(name, "h3")) {
    startCapture(in, Capture::Folder, atts);
  } else if (is(name, "dd")) {
    in->capture = Capture::Description;
    in->text.clear();
  }
}

void endElementCb(void* data, const xmlChar* name) {
  Importer* in = importerOf(data);
  if ((is(name, "a") && in->capture == Capture::Link) ||
      (is(name, "h3") && in->capture == Capture::Folder) ||
      (is(name, "dd") && in->capture == Capture::Description)) {
    endCapture(in);
  } else if (is(name, "dl")) {
    endCapture(in);
    if (!in->levels.empty()) in->levels.pop_back();
    in->headingPending = false;
    in->described = nullptr;
  }
}

void charactersCb(void* data, const xmlChar* ch, int len) {
  Importer* in = importerOf(data);
  if (in->capture == Capture::None || len <= 0) return;
  size_t room = kLongestText - std::min(kLongestText, in->text.size());
  in->text.append(reinterpret_cast<const char*>(ch), std::min(room, static_cast<size_t>(len)));
}

void quietCb(void*, const char*, ...) {}

int readCb(void* file, char* buffer, int length) {
  size_t n = fread(buffer, 1, static_cast<size_t>(length), static_cast<FILE*>(file));
  return n == 0 && ferror(static_cast<FILE*>(file)) ? -1 : static_cast<int>(n);
}

int closeCb(void*) { return 0; }

// The parser reads the file through readCb as it goes, so memory stays small for any size.
// (Its push interface would too, but stops at an end tag before any element.)
bool parseFile(FILE* file, Importer* in) {
  xmlInitParser();
  htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
  if (!ctxt) return false;
  htmlSAXHandler sax{};
  sax.startElement = startElementCb;
  sax.endElement = endElementCb;
  sax.characters = charactersCb;
  sax.ignorableWhitespace = charactersCb;
  sax.warning = quietCb;
  sax.error = quietCb;
  *ctxt->sax = sax;
  ctxt->_private = in;
  ctxt->userData = ctxt;
  htmlDocPtr doc = htmlCtxtReadIO(ctxt, readCb, closeCb, file, nullptr, nullptr,
                                  HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                      HTML_PARSE_NOWARNING);
  if (doc) xmlFreeDoc(doc);
  htmlFreeParserCtxt(ctxt);
  endCapture(in);
  return !ferror(file);
}

// ---- Writing ----

std::string escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *p;
    }
  }
  return out;
}

std::string dateAttributes(const QuickListItem* item, const char* latestName) {
  std::string out;
  std::string first = epochFromDate(item->firstVisit), latest = epochFromDate(item->latestVisit);
  if (!first.empty()) out += " ADD_DATE=\"" + first + "\"";
  if (!latest.empty()) out += std::string(" ") + latestName + "=\"" + latest + "\"";
  if (item->visits > 0) out += " VISIT_COUNT=\"" + std::to_string(item->visits) + "\"";
  return out;
}

void writeLine(FILE* out, const std::string& indent, const std::string& text) {
  fprintf(out, "%s%s\r\n", indent.c_str(), text.c_str());
}

void writeList(FILE* out, QuickListItem* folder, const std::string& indent) {
  writeLine(out, indent, "<DL><p>");
  const std::string inner = indent + "    ";
  for (QuickListItem* i = QuickListFirstChild(folder); i; i = QuickListNextSibling(i)) {
    if (i->kind != QUICKLIST_FOLDER) {
      writeLine(out, inner, "<DT><A HREF=\"" + escaped(i->link) + "\"" +
                                dateAttributes(i, "LAST_VISIT") + ">" + escaped(i->title) + "</A>");
      continue;
    }
    writeLine(out, inner, "<DT><H3" + dateAttributes(i, "LAST_MODIFIED") + ">" + escaped(i->title) + "</H3>");
    // A comment other than the one every new folder has is the folder's description.
    if (strcmp(i->link, kDefaultComment) != 0) writeLine(out, inner, "<DD>" + escaped(i->link));
    writeList(out, i, inner);
  }
  writeLine(out, indent, "</DL><p>");
}

void tell(pm::HWND owner, const char* what, const char* path) {
  std::string text = std::string(what) + "\n<" + path + ">";
  XuMessageBox(owner, 0, "Korvid - Information", text.c_str());
}

pm::FILEDLG fileDialog(uint32_t kind, const char* title, const std::string& initial) {
  pm::FILEDLG fd{};
  fd.cbSize = sizeof fd;
  fd.fl = kind | pm::FDS_CENTER;
  fd.pszTitle = title;
  CopyToField(fd.szFullFile, initial.c_str());
  return fd;
}

std::string saveFolder() {
  std::string folder = settings.SaveTo;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

int32_t ImportBookmarks(pm::HWND owner, const char* path) {
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) {
    tell(owner, "Could not read the bookmark file.", path ? path : "");
    return 0;
  }
  Importer in;
  bool read = parseFile(file, &in);
  fclose(file);
  if (!read) {
    tell(owner, "Could not read the bookmark file.", path);
    return 0;
  }
  if (in.items == 0) {
    tell(owner, "The file holds no bookmarks.", path);
    return 0;
  }
  if (in.notTaken > 0) {
    std::string what = "The QuickList is full: " + std::to_string(in.notTaken) +
                       (in.notTaken == 1 ? " link" : " links") + " could not be added.";
    tell(owner, what.c_str(), path);
  }
  return 1;
}

int32_t ExportBookmarks(pm::HWND owner, const char* path) {
  pm::FileReplacement file(path ? path : "");
  FILE* out = file.stream();
  QuickListItem* root = QuickListFirstTopLevel();
  if (out) {
    fputs("<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
          "<!-- This is an automatically generated file.\r\n"
          "     It will be read and overwritten.\r\n"
          "     DO NOT EDIT! -->\r\n"
          "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
          "<TITLE>Bookmarks</TITLE>\r\n", out);
    writeLine(out, "", "<H1>" + escaped(root ? root->title : "Bookmarks") + "</H1>");
    if (root) {
      writeList(out, root, "");
    } else {
      writeLine(out, "", "<DL><p>");
      writeLine(out, "", "</DL><p>");
    }
  }
  if (!out || ferror(out) || !file.commit()) {
    tell(owner, "Could not write the bookmark file.", path ? path : "");
    return 0;
  }
  return 1;
}

void ImportBookmarksCommand(pm::HWND owner) {
  const char* home = getenv("HOME");
  pm::FILEDLG fd = fileDialog(pm::FDS_OPEN_DIALOG, "Korvid - Import bookmarks (HTML)",
                              std::string(home ? home : "") + "/*.htm*");
  if (pm::fileDlg(pm::HWND_DESKTOP, owner, &fd) && fd.lReturn == static_cast<int32_t>(pm::DID_OK))
    ImportBookmarks(owner, fd.szFullFile);
}

void ExportBookmarksCommand(pm::HWND owner) {
  pm::FILEDLG fd = fileDialog(pm::FDS_SAVEAS_DIALOG, "Korvid - Export bookmarks (HTML)",
                              saveFolder() + "bookmarks.html");
  if (pm::fileDlg(pm::HWND_DESKTOP, owner, &fd) && fd.lReturn == static_cast<int32_t>(pm::DID_OK))
    ExportBookmarks(owner, fd.szFullFile);
}
