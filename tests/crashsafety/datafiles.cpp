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

// The followed links live in the data home, which a process chooses once: the folder of
// the file must be it. KORVID_HOME is set only for that choice, so that what the process
// starts later sees it as before.
bool followedHomeIs(const std::string& path, std::string* why) {
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  const char* before = getenv("KORVID_HOME");
  const std::string kept = before ? before : "";
  setenv("KORVID_HOME", folder.c_str(), 1);
  const char* home = DataHomeDirectory();
  if (before) setenv("KORVID_HOME", kept.c_str(), 1);
  else unsetenv("KORVID_HOME");
  if (home && folder == home && path == folder + "VISITLST.DAT") return true;
  *why = "the followed links of this process are in " + std::string(home ? home : "no folder") +
         ", not at " + path;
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
  if (!followedHomeIs(path, &why)) return;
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
  if (!followedHomeIs(path, why)) return false;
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

}  // namespace

// Each data file the browser saves. QUIKLIST.DAT, saved with its .BAK beside it, joins
// here with the QuickList store.
const std::vector<DataFile>& dataFiles() {
  static const std::vector<DataFile> files = {
      {"profile", "KORVID.INI", saveProfile, readProfile},
      {"followed", "VISITLST.DAT", saveFollowed, readFollowed},
  };
  return files;
}

const DataFile* findDataFile(const std::string& name) {
  for (const DataFile& f : dataFiles())
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace crashsafety
