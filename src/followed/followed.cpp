// The followed-links store: 500 pages oldest first, found again without regard to letter
// case; the file VISITLST.DAT in the data home, written whole through a replacement file;
// the URL bar's list of the same pages, newest at the top; expiry.
#include "followed/followed.h"

#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "controls/xumsgbox.h"
#include "controls/xustring.h"
#include "engine/wxview.h"
#include "platform/ctl_combo.h"
#include "platform/files.h"
#include "platform/queue.h"
#include "settings/datahome.h"
#include "state/browserstate.h"
#include "webview/address.h"
#include "webview/navigation.h"
#include "webview/textfield.h"

namespace {

constexpr const char* kFileName = "VISITLST.DAT";
constexpr int32_t kVersion = 104;
constexpr size_t kFileField = 127;   // characters of a title or an address in the file

FollowedLink store[FOLLOWED_LINKS];
int32_t newest = -1;

std::string storeFile() {
  const char* home = DataHomeDirectory();
  return home ? std::string(home) + kFileName : std::string();
}

// A field holds no line end, so that every entry stays two lines of the file.
void copyField(char* field, size_t size, const char* text, size_t limit) {
  CopyToField(field, size, text, limit);
  for (char* p = field; *p; ++p)
    if (*p == '\r' || *p == '\n') *p = ' ';
}

void urlListInsert(const char* url) {
  const pm::HWND combo = browserState.urlCombo;
  if (!combo) return;
  pm::sendMsg(combo, pm::LM_INSERTITEM, 0, reinterpret_cast<pm::MPARAM>(url));
  // The list holds the store's pages: the oldest, at the bottom, goes with its entry.
  while (pm::sendMsg(combo, pm::LM_QUERYITEMCOUNT, 0, 0) > FOLLOWED_LINKS)
    pm::sendMsg(combo, pm::LM_DELETEITEM, pm::sendMsg(combo, pm::LM_QUERYITEMCOUNT, 0, 0) - 1, 0);
}

// One line of the file with its line end removed, whatever its length: the first
// kFileField characters are kept. False at the end of the file.
bool readLine(FILE* file, std::string* line) {
  line->clear();
  size_t length = 0;
  bool any = false;
  int c;
  while ((c = getc_unlocked(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line->size() <= kFileField) line->push_back(static_cast<char>(c));
    ++length;
  }
  if (!any) return false;
  if (length == line->size() && !line->empty() && line->back() == '\r') line->pop_back();
  line->resize(FieldCutLength(line->c_str(), kFileField));
  return true;
}

// The file for reading when it is a plain file; anything else reads as no file. Opening a
// named pipe would wait for a writer for ever and opening a device may act on it, so the
// name is looked at first and the open does not wait, should a pipe take it meanwhile.
FILE* openStoreFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  FILE* file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!file) close(fd);
  return file;
}

bool isVersionLine(const std::string& line) {
  char text[kFileField + 1];
  CopyToField(text, line.c_str());
  XuTrim(text);
  char* end = nullptr;
  long number = strtol(text, &end, 10);
  return end != text && *end == 0 && number == kVersion;
}

// The pairs of the file after its version line; a pair cut off by the end of the file is
// dropped. Only the newest entries can stay in the store, so only they are kept.
std::deque<std::pair<std::string, std::string>> readEntries(FILE* file) {
  std::deque<std::pair<std::string, std::string>> entries;
  std::string title, url;
  while (readLine(file, &title) && readLine(file, &url)) {
    entries.emplace_back(title, url);
    if (entries.size() > size_t(FOLLOWED_LINKS)) entries.pop_front();
  }
  return entries;
}

bool writeEntries(FILE* file) {
  fprintf(file, "%d\r\n", kVersion);
  for (int32_t i = 0; i <= newest; ++i) {
    char title[kFileField + 1], url[kFileField + 1];
    CopyToField(title, store[i].title);
    CopyToField(url, store[i].url);
    fprintf(file, "%s\r\n%s\r\n", title, url);
  }
  return !ferror(file);
}

}  // namespace

void FollowedLinksReset() {
  memset(store, 0, sizeof store);
  newest = -1;
  browserState.currentVisit = -1;
}

void FollowedLinksAdd(int32_t push) {
  const char* url = browserState.currentUrl;
  if (!url[0]) return;
  if (newest >= 0 && strcasecmp(store[newest].url, url) == 0) return;
  const int32_t known = FollowedLinksFind(url);
  if (known >= 0) {
    browserState.currentVisit = known;
    if (push == 1) HistoryPush(known);
    return;
  }
  urlListInsert(url);
  int32_t index;
  if (newest < FOLLOWED_LINKS - 1) {
    index = ++newest;
  } else {
    memmove(store, store + 1, (FOLLOWED_LINKS - 1) * sizeof store[0]);
    index = FOLLOWED_LINKS - 1;
    HistoryDropOldest();
  }
  store[index] = FollowedLink{};
  copyField(store[index].title, sizeof store[index].title, browserState.documentTitle, kFileField);
  copyField(store[index].url, sizeof store[index].url, url, sizeof store[index].url - 1);
  browserState.currentVisit = index;
  if (push == 1) HistoryPush(index);
}

int32_t FollowedLinksFind(const char* url) {
  if (!url || !*url) return -1;
  for (int32_t i = 0; i <= newest; ++i)
    if (strcasecmp(store[i].url, url) == 0) return i;
  return -1;
}

FollowedLink* FollowedLinkAt(int32_t index) {
  return index >= 0 && index <= newest ? &store[index] : nullptr;
}

int32_t FollowedLinksNewest() { return newest; }

FollowedLinksFile FollowedLinksRead() {
  const std::string path = storeFile();
  if (path.empty()) return FollowedLinksFile::Read;
  // What a save killed half-way left beside the file.
  pm::removeStaleTemporaries(path);
  FILE* file = openStoreFile(path);
  if (file) {
    std::string version;
    if (!readLine(file, &version)) {
      fclose(file);
      return FollowedLinksFile::Read;
    }
    if (!isVersionLine(version)) {
      fclose(file);
      unlink(path.c_str());
      return FollowedLinksFile::WrongVersion;
    }
    for (auto& [title, url] : readEntries(file)) {
      CopyToField(browserState.documentTitle, title.c_str());
      char address[sizeof browserState.currentUrl];
      CopyToField(address, url.c_str());
      CopyToField(browserState.currentUrl, NormalizeAddress(address));
      FollowedLinksAdd(0);
      if (browserState.currentUrl[0]) wxViewSetVisited(browserState.viewWindow, browserState.currentUrl, 1);
    }
    fclose(file);
  }
  browserState.documentTitle[0] = browserState.currentUrl[0] = 0;
  // The entries are known, but no page of them is shown yet.
  browserState.currentVisit = -1;
  return FollowedLinksFile::Read;
}

void FollowedLinksLoad() {
  if (FollowedLinksRead() == FollowedLinksFile::WrongVersion)
    XuMessageBox(browserState.clientWindow, 0, "Korvid - Information",
                 "Could not load followed links.\nFile is wrong version!");
}

bool FollowedLinksSave() {
  const std::string path = storeFile();
  if (path.empty()) return false;
  pm::FileReplacement out(path);
  return out.stream() && writeEntries(out.stream()) && out.commit();
}

void FollowedLinksExpire(pm::HWND owner) {
  if (XuMessageBox(owner, 1, "Korvid - Expire followed links", "Are you sure?") != 1) return;
  FollowedLinksReset();
  if (!FollowedLinksSave()) {
    std::string text = "Could not save followed links.\n<" + storeFile() + ">";
    XuMessageBox(owner, 0, "Korvid - Information", text.c_str());
  }
  if (browserState.urlCombo) pm::sendMsg(browserState.urlCombo, pm::LM_DELETEALL, 0, 0);
  // The entries the history named are gone; it starts again with the page shown.
  HistoryClear();
  FollowedLinksAdd(1);
  if (browserState.currentUrl[0]) wxViewSetVisited(browserState.viewWindow, browserState.currentUrl, 1);
}
