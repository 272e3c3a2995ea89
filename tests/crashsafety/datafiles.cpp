// The crash-safety table: for each data file, generations saved through its store and read
// back through it. Each generation's contents follow from its number, with sizes that vary
// from save to save, so that a file cut short or mixed from two saves cannot pass.
#include "crashsafety/datafiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "followed/followed.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "quicklist/quicklist.h"
#include "quicklist/quicklistfile.h"
#include "settings/datahome.h"
#include "state/browserstate.h"
#include "webview/textfield.h"

namespace crashsafety {
namespace {

constexpr const char* kApps[] = {"Seltrano", "Crash one", "Crash two"};
constexpr int kKeysPerApp = 2;

// The bytes of a key in generation n: a length between 1 and 30,000 and a pattern, both
// from n and the key. Few keys, so that a save spends its time on the file.
std::vector<uint8_t> profileValue(uint32_t n, int app, int key) {
  uint32_t seed = n * 2654435761u + uint32_t(app * kKeysPerApp + key) * 40503u;
  std::vector<uint8_t> v(1 + seed % 30000);
  for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(seed >> (i % 4 * 8)) ^ uint8_t(i);
  return v;
}

std::string keyName(int key) { return "Key" + std::to_string(key); }

// One save is one update of the open profile: every key and the generation, one file write.
void saveProfile(const std::string& path, uint32_t first, void (*saved)(uint32_t)) {
  pm::HINI h = pm::profileOpen(path.c_str());
  if (!h) return;
  for (uint32_t n = first;; ++n) {
    pm::profileBeginUpdate(h);
    for (int a = 0; a < 3; ++a)
      for (int k = 0; k < kKeysPerApp; ++k) {
        std::vector<uint8_t> v = profileValue(n, a, k);
        pm::profileWriteData(h, kApps[a], keyName(k).c_str(), v.data(), uint32_t(v.size()));
      }
    pm::profileWriteData(h, "Seltrano", "Generation", &n, sizeof n);
    if (!pm::profileEndUpdate(h)) return;
    saved(n);
  }
}

bool readProfile(const std::string& path, uint32_t* generation, std::string* why) {
  pm::HINI h = pm::profileOpen(path.c_str());
  if (!h) {
    *why = "the profile does not open";
    return false;
  }
  uint32_t n = 0, size = sizeof n;
  bool ok = true;
  if (!pm::profileQueryData(h, "Seltrano", "Generation", &n, &size) || size != sizeof n) {
    uint32_t apps = 0;
    // An empty list (its one zero) is the missing file, generation 0.
    ok = pm::profileQuerySize(h, nullptr, nullptr, &apps) && apps == 1;
    if (!ok) *why = "no generation in a profile that holds something (or a damaged one)";
    n = 0;
  }
  for (int a = 0; ok && n > 0 && a < 3; ++a)
    for (int k = 0; ok && k < kKeysPerApp; ++k) {
      std::vector<uint8_t> want = profileValue(n, a, k), got(want.size() + 1);
      uint32_t len = uint32_t(got.size());
      ok = pm::profileQueryData(h, kApps[a], keyName(k).c_str(), got.data(), &len) &&
           len == want.size() && memcmp(got.data(), want.data(), len) == 0;
      if (!ok) *why = std::string(kApps[a]) + " " + keyName(k) + " is not that of generation " +
                      std::to_string(n);
    }
  pm::profileClose(h);
  *generation = n;
  return ok;
}

// The followed links and the QuickList live in the data home, which a process chooses once:
// the folder of the file must be it. KORVID_HOME is set only for that choice, so that what
// the process starts later sees it as before.
bool dataHomeHolds(const std::string& path, const char* fileName, std::string* why) {
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  const char* before = getenv("KORVID_HOME");
  const std::string kept = before ? before : "";
  setenv("KORVID_HOME", folder.c_str(), 1);
  const char* home = DataHomeDirectory();
  if (before) setenv("KORVID_HOME", kept.c_str(), 1);
  else unsetenv("KORVID_HOME");
  if (home && folder == home && path == folder + fileName) return true;
  *why = "the data home of this process is " + std::string(home ? home : "no folder") + ", not the folder of " +
         path;
  return false;
}

// Generation n of the followed links: between 1 and 500 pages, each with a title and an
// address of a length of its own; the first title names the generation.
struct Page {
  std::string title, url;
  bool operator==(const Page&) const = default;
};
std::vector<Page> followedPages(uint32_t n) {
  std::vector<Page> pages(1 + (n * 2654435761u >> 8) % FOLLOWED_LINKS);
  for (size_t i = 0; i < pages.size(); ++i) {
    pages[i].title = (i == 0 ? "Generation " + std::to_string(n) : "Page " + std::to_string(i)) + " " +
                     std::string((n * 31 + i * 17) % 90, char('a' + (n + i) % 26));
    pages[i].url = "http://h" + std::to_string(i) + ".example.org/" + std::to_string(n) + "/" +
                   std::string((n + i * 7) % 80, char('A' + i % 26));
  }
  return pages;
}

// One save is the store of a generation written at exit: the pages recorded as the
// browser records them, then FollowedLinksSave.
void saveFollowed(const std::string& path, uint32_t first, void (*saved)(uint32_t)) {
  std::string why;
  if (!dataHomeHolds(path, "VISITLST.DAT", &why)) return;
  for (uint32_t n = first;; ++n) {
    FollowedLinksReset();
    for (const Page& page : followedPages(n)) {
      CopyToField(browserState.documentTitle, page.title.c_str());
      CopyToField(browserState.currentUrl, page.url.c_str());
      FollowedLinksAdd(0);
    }
    if (!FollowedLinksSave()) return;
    saved(n);
  }
}

// Read as start-up reads it; the generation is the one the first title names, and every
// page of it must be there in its order.
bool readFollowed(const std::string& path, uint32_t* generation, std::string* why) {
  if (!dataHomeHolds(path, "VISITLST.DAT", why)) return false;
  const bool exists = access(path.c_str(), F_OK) == 0;
  FollowedLinksReset();
  if (FollowedLinksRead() != FollowedLinksFile::Read) {
    *why = "the file is not of the followed links' version";
    return false;
  }
  std::vector<Page> read;
  for (int32_t i = 0; i <= FollowedLinksNewest(); ++i)
    read.push_back({FollowedLinkAt(i)->title, FollowedLinkAt(i)->url});
  *generation = 0;
  if (read.empty()) {
    if (exists) *why = "a file that holds no page";
    return !exists;
  }
  if (sscanf(read[0].title.c_str(), "Generation %u", generation) != 1 || *generation == 0) {
    *why = "the first page names no generation: " + read[0].title;
    return false;
  }
  if (read != followedPages(*generation)) {
    *why = "the pages are not those of generation " + std::to_string(*generation) + " (" +
           std::to_string(read.size()) + " pages read)";
    return false;
  }
  return true;
}

// The QuickList's tree is a container, which lives in a window: the window layer starts
// once (the test's program has started it already) and the tree is made in a window of its
// own that is never shown.
bool treeReady(std::string* why) {
  static const bool ready = [] {
    if (!pm::initialize()) return false;
    pm::HWND owner = pm::createWindow(pm::HWND_OBJECT, pm::WC_STATIC, "", 0, 0, 0, 300, 400, 0, pm::HWND_TOP, 0);
    if (!owner) return false;
    QuickListCreate(owner);
    return browserState.quickListWindow != 0;
  }();
  if (!ready) *why = "the QuickList's tree cannot be made (no display?)";
  return ready;
}

// One item of the tree as the file keeps it, depth first.
struct Record {
  int32_t depth, kind, visits;
  std::string title, link, firstVisit, latestVisit;
  bool operator==(const Record&) const = default;
};

// Generation n of the QuickList: between 1 and 160 items under the root, folders among the
// links, nested up to where each item may go; each text of a length of its own. The root's
// title names the generation, and one item is selected.
struct QuickListGeneration {
  std::string rootTitle;
  std::vector<Record> items;
  size_t selected;
};
QuickListGeneration quickListGeneration(uint32_t n) {
  QuickListGeneration g{"Generation " + std::to_string(n), {}, 0};
  uint32_t h = n * 2654435761u;
  const size_t count = 1 + (h >> 8) % 160;
  int32_t deepest = 1;   // the deepest level the next item may go to
  for (size_t i = 0; i < count; ++i) {
    h = h * 1103515245u + 12345u;
    Record r;
    r.depth = 1 + int32_t(h >> 16) % deepest;
    r.kind = (h >> 4) % 4 == 0 ? QUICKLIST_FOLDER : QUICKLIST_LINK;
    r.visits = int32_t((h >> 8) % 1000);
    r.title = "Item " + std::to_string(i) + " of " + std::to_string(n) + " " +
              std::string((n * 13 + i * 7) % 100, char('a' + (n + i) % 26));
    r.link = r.kind == QUICKLIST_FOLDER ? "Comment " + std::to_string(i)
                                        : "http://h" + std::to_string(i) + ".example.org/" + std::to_string(n) +
                                              "/" + std::string((n + i * 5) % 90, char('A' + i % 26));
    r.firstVisit = "2023" + std::to_string(10 + n % 3) + std::to_string(10 + i % 19);
    r.latestVisit = "2024" + std::to_string(10 + i % 3) + std::to_string(10 + n % 19);
    deepest = r.kind == QUICKLIST_FOLDER ? r.depth + 1 : r.depth;
    g.items.push_back(r);
  }
  g.selected = n % count;
  return g;
}

// One save is the tree of a generation made as the QuickList's commands make items, then
// QuickListSave, which keeps the file it replaces as QUIKLIST.BAK.
void saveQuickList(const std::string& path, uint32_t first, void (*saved)(uint32_t)) {
  std::string why;
  if (!dataHomeHolds(path, "QUIKLIST.DAT", &why) || !treeReady(&why)) return;
  for (uint32_t n = first;; ++n) {
    const QuickListGeneration g = quickListGeneration(n);
    QuickListRemoveAll();
    QuickListItem* root = QuickListInsertRoot();
    QuickListFillItem(root, QUICKLIST_FOLDER, g.rootTitle.c_str(), "-----------");
    QuickListShowItem(root);
    std::vector<QuickListItem*> level = {root};
    for (size_t i = 0; i < g.items.size(); ++i) {
      const Record& r = g.items[i];
      level.resize(size_t(r.depth));
      QuickListItem* item = r.kind == QUICKLIST_FOLDER ? QuickListInsertFolder(QUICKLIST_LAST_IN_FOLDER, level.back())
                                                       : QuickListInsertLink(QUICKLIST_LAST_IN_FOLDER, level.back());
      if (!item) return;
      QuickListFillItem(item, r.kind, r.title.c_str(), r.link.c_str());
      CopyToField(item->firstVisit, r.firstVisit.c_str());
      CopyToField(item->latestVisit, r.latestVisit.c_str());
      item->visits = r.visits;
      QuickListShowItem(item);
      if (i == g.selected) QuickListSelect(item);
      if (r.kind == QUICKLIST_FOLDER) level.push_back(item);
    }
    if (!QuickListSave()) return;
    saved(n);
  }
}

void recordsOf(QuickListItem* folder, int32_t depth, std::vector<Record>* out, QuickListItem* selected,
               size_t* selectedAt) {
  for (QuickListItem* i = QuickListFirstChild(folder); i; i = QuickListNextSibling(i)) {
    if (i == selected) *selectedAt = out->size();
    out->push_back({depth, i->kind, i->visits, i->title, i->link, i->firstVisit, i->latestVisit});
    if (i->kind == QUICKLIST_FOLDER) recordsOf(i, depth + 1, out, selected, selectedAt);
  }
}

// The file at path read as start-up reads it: 0 for no file (the default root), else the
// generation the root's title names, every item of it there in its place.
bool readQuickListAt(const std::string& path, uint32_t* generation, std::string* why) {
  *generation = 0;
  FILE* file = fopen(path.c_str(), "rb");
  char version[8] = "";
  // Another version would be set aside with a message that no one here answers.
  const bool versioned = file && fgets(version, sizeof version, file) && strcmp(version, "104\r\n") == 0;
  if (file) fclose(file);
  if (file && !versioned) {
    *why = path + " does not begin with the version line";
    return false;
  }
  QuickListRemoveAll();
  QuickListLoad();
  QuickListItem* root = QuickListFirstTopLevel();
  if (!root || QuickListNextSibling(root)) {
    *why = path + " gives no tree of one root";
    return false;
  }
  if (!file) {
    if (strcmp(root->title, "Korvid QuickList") == 0 && !QuickListFirstChild(root)) return true;
    *why = "without a file the tree is not the default root";
    return false;
  }
  if (sscanf(root->title, "Generation %u", generation) != 1 || *generation == 0) {
    *why = path + ": the root names no generation: " + root->title;
    return false;
  }
  const QuickListGeneration want = quickListGeneration(*generation);
  std::vector<Record> read;
  size_t selectedAt = SIZE_MAX;
  recordsOf(root, 1, &read, QuickListSelectedItem(), &selectedAt);
  if (read != want.items || selectedAt != want.selected) {
    *why = path + ": the items are not those of generation " + std::to_string(*generation) + " (" +
           std::to_string(read.size()) + " items read)";
    return false;
  }
  return true;
}

// QUIKLIST.DAT, and QUIKLIST.BAK as the user gets it back: put in the place of the file.
// Once the file has had a generation before the one it holds, the backup holds that one
// whole, or, killed before the file was replaced, the same as the file.
bool readQuickList(const std::string& path, uint32_t* generation, std::string* why) {
  if (!dataHomeHolds(path, "QUIKLIST.DAT", why) || !treeReady(why)) return false;
  if (!readQuickListAt(path, generation, why)) return false;
  const std::string backup = path.substr(0, path.rfind('/') + 1) + "QUIKLIST.BAK";
  if (access(backup.c_str(), F_OK) != 0) {
    if (*generation < 2) return true;
    *why = "no QUIKLIST.BAK beside generation " + std::to_string(*generation);
    return false;
  }
  const std::string held = path + ".held";
  uint32_t kept = 0;
  bool ok = rename(path.c_str(), held.c_str()) == 0 && link(backup.c_str(), path.c_str()) == 0;
  ok = ok && readQuickListAt(path, &kept, why);
  // The backup may be a second name of the file itself, which a rename would leave as it is.
  if (unlink(path.c_str()) != 0 || rename(held.c_str(), path.c_str()) != 0) {
    *why = "the file could not be put back after its backup was read";
    return false;
  }
  if (ok && (kept + 1 == *generation || kept == *generation)) return true;
  if (ok) *why = "QUIKLIST.BAK holds generation " + std::to_string(kept) + " beside " + std::to_string(*generation);
  return false;
}

}  // namespace

// Each data file the browser saves.
const std::vector<DataFile>& dataFiles() {
  static const std::vector<DataFile> files = {
      {"profile", "KORVID.INI", nullptr, 300, saveProfile, readProfile},
      {"followed", "VISITLST.DAT", nullptr, 300, saveFollowed, readFollowed},
      {"quicklist", "QUIKLIST.DAT", "QUIKLIST.BAK", 40, saveQuickList, readQuickList},
  };
  return files;
}

const DataFile* findDataFile(const std::string& name) {
  for (const DataFile& f : dataFiles())
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace crashsafety
