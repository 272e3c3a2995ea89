// The crash-safety table: for each data file, generations saved through its store and read
// back through it. Each generation's contents follow from its number, with sizes that vary
// from save to save, so that a file cut short or mixed from two saves cannot pass.
#include "crashsafety/datafiles.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/profile.h"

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

}  // namespace

const std::vector<DataFile>& dataFiles() {
  static const std::vector<DataFile> files = {
      {"profile", "KORVID.INI", saveProfile, readProfile},
  };
  return files;
}

const DataFile* findDataFile(const std::string& name) {
  for (const DataFile& f : dataFiles())
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace crashsafety
