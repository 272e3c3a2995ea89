// The profile store: parsing and writing the OS/2 profile file format, the open
// profiles behind their handles, and the safe replacement of the file on disk.
#include "platform/profile.h"
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace pm {
namespace {

using Bytes = std::vector<uint8_t>;

struct Key {
  std::string name;
  Bytes data;
};

struct App {
  std::string name;
  std::vector<Key> keys;
};

struct Profile {
  std::string path;
  std::vector<App> apps;
  bool damaged = false;   // the file on disk is not a profile and has not been moved aside
  int updates = 0;        // nesting of profileBeginUpdate
  bool pending = false;   // changed in memory during an update, not yet on disk
  std::vector<App> onDisk;   // what the file holds while an update is open
};

constexpr uint32_t kMagic = 0xFFFFFFFFu;
constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kAppRecordSize = 20;
constexpr uint32_t kKeyRecordSize = 24;
constexpr size_t kMaxName = 65534;   // the stored length, zero included, is 16 bits
constexpr int kMaxBadNames = 1000;

// --- Reading ---------------------------------------------------------------------------

// The file's bytes with the checks every offset and length must pass before use.
class Image {
 public:
  explicit Image(const Bytes& bytes) : b_(bytes) {}

  uint32_t u32(uint32_t off) const {
    return b_[off] | (b_[off + 1] << 8) | (b_[off + 2] << 16) | (uint32_t(b_[off + 3]) << 24);
  }
  uint16_t u16(uint32_t off) const { return uint16_t(b_[off] | (b_[off + 1] << 8)); }

  // Inside the file and clear of the header; an empty span reads nothing.
  bool span(uint32_t off, uint32_t len) const {
    return len == 0 || (off >= kHeaderSize && off <= b_.size() && len <= b_.size() - off);
  }
  // A record may be visited once, which ends every chain that loops.
  bool record(uint32_t off, uint32_t len) {
    return span(off, len) && visited_.insert(off).second;
  }
  // Both stored lengths agree and the name's only zero is its last byte.
  bool name(uint32_t off, uint16_t len, uint16_t again, std::string* out) const {
    if (len == 0 || len != again || !span(off, len)) return false;
    const char* p = reinterpret_cast<const char*>(b_.data()) + off;
    if (memchr(p, 0, len) != p + len - 1) return false;
    out->assign(p, len - 1);
    return true;
  }
  bool data(uint32_t off, uint16_t len, uint16_t again, Bytes* out) const {
    if (len != again || !span(off, len)) return false;
    out->assign(b_.begin() + (len ? off : 0), b_.begin() + (len ? off + len : 0));
    return true;
  }

 private:
  const Bytes& b_;
  std::unordered_set<uint32_t> visited_;
};

template <typename T>
auto findNamed(std::vector<T>& items, const char* name) {
  return std::find_if(items.begin(), items.end(), [name](const T& t) { return t.name == name; });
}

bool parseKeys(Image& img, uint32_t first, App* app) {
  for (uint32_t off = first; off != 0; off = img.u32(off)) {
    if (!img.record(off, kKeyRecordSize)) return false;
    Key key;
    if (!img.name(img.u32(off + 12), img.u16(off + 8), img.u16(off + 10), &key.name) ||
        !img.data(img.u32(off + 20), img.u16(off + 16), img.u16(off + 18), &key.data))
      return false;
    // The system never writes a name twice; should a file hold one, the first counts.
    if (findNamed(app->keys, key.name.c_str()) == app->keys.end())
      app->keys.push_back(std::move(key));
  }
  return true;
}

// Follows the chains from the header, never relying on the order of the records.
bool parseProfile(const Bytes& bytes, std::vector<App>* apps) {
  if (bytes.size() < kHeaderSize || bytes.size() > UINT32_MAX) return false;
  Image img(bytes);
  if (img.u32(0) != kMagic || img.u32(8) != bytes.size()) return false;
  for (uint32_t off = img.u32(4); off != 0; off = img.u32(off)) {
    if (!img.record(off, kAppRecordSize)) return false;
    App app;
    if (!img.name(img.u32(off + 16), img.u16(off + 12), img.u16(off + 14), &app.name) ||
        !parseKeys(img, img.u32(off + 4), &app))
      return false;
    auto same = findNamed(*apps, app.name.c_str());
    if (same == apps->end()) {
      if (!app.keys.empty()) apps->push_back(std::move(app));
      continue;
    }
    for (Key& key : app.keys)
      if (findNamed(same->keys, key.name.c_str()) == same->keys.end())
        same->keys.push_back(std::move(key));
  }
  return true;
}

// False only when the file exists and cannot be read; a missing one reads as empty.
bool readFile(const std::string& path, Bytes* out) {
  out->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  uint8_t chunk[65536];
  while (ok) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  close(fd);
  return ok;
}

// --- Writing ---------------------------------------------------------------------------

void put16(Bytes* b, uint32_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void put32(Bytes* b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void putName(Bytes* b, const std::string& name) {
  b->insert(b->end(), name.begin(), name.end());
  b->push_back(0);
}

uint64_t keySize(const Key& k) { return kKeyRecordSize + k.name.size() + 1 + k.data.size(); }
uint64_t appSize(const App& a) {
  uint64_t size = kAppRecordSize + a.name.size() + 1;
  for (const Key& k : a.keys) size += keySize(k);
  return size;
}

// The system's own layout: each application record, its name, then its keys, each key
// record followed by its name and its data.
bool serialize(const std::vector<App>& apps, Bytes* out) {
  uint64_t total = kHeaderSize;
  for (const App& a : apps) total += appSize(a);
  if (total > UINT32_MAX) return false;
  out->clear();
  out->reserve(total);
  put32(out, kMagic);
  put32(out, apps.empty() ? 0 : kHeaderSize);
  put32(out, uint32_t(total));
  put32(out, 0);
  put32(out, 0);
  for (size_t i = 0; i < apps.size(); ++i) {
    const App& a = apps[i];
    uint32_t off = uint32_t(out->size());
    uint32_t nameLen = uint32_t(a.name.size() + 1);
    put32(out, i + 1 < apps.size() ? uint32_t(off + appSize(a)) : 0);
    put32(out, off + kAppRecordSize + nameLen);
    put32(out, 0);
    put16(out, nameLen);
    put16(out, nameLen);
    put32(out, off + kAppRecordSize);
    putName(out, a.name);
    for (size_t j = 0; j < a.keys.size(); ++j) {
      const Key& k = a.keys[j];
      uint32_t koff = uint32_t(out->size());
      uint32_t klen = uint32_t(k.name.size() + 1);
      put32(out, j + 1 < a.keys.size() ? uint32_t(koff + keySize(k)) : 0);
      put32(out, 0);
      put16(out, klen);
      put16(out, klen);
      put32(out, koff + kKeyRecordSize);
      put16(out, uint32_t(k.data.size()));
      put16(out, uint32_t(k.data.size()));
      put32(out, koff + kKeyRecordSize + klen);
      putName(out, k.name);
      out->insert(out->end(), k.data.begin(), k.data.end());
    }
  }
  return true;
}

bool writeAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// A profile reached through a symbolic link is written into the file behind it.
bool replaceFile(const std::string& name, const Bytes& bytes) {
  const std::string path = fileBehind(name);
  struct stat st;
  bool existed = stat(path.c_str(), &st) == 0;
  mode_t mode = existed ? (st.st_mode & 07777) : 0600;
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);   // exclusive, mode 0600
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes) && (mode == 0600 || fchmod(fd, mode) == 0) && fsync(fd) == 0;
  // A profile written for its owner by another user (root) stays its owner's.
  if (ok && existed && (st.st_uid != geteuid() || st.st_gid != getegid()))
    ok = fchown(fd, st.st_uid, st.st_gid) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  syncFolderOf(path);
  return true;
}

// Moves a damaged file out of the way under a name that holds nothing yet.
bool moveAside(const std::string& path) {
  for (int i = 0; i < kMaxBadNames; ++i) {
    std::string bad = path + ".bad" + (i ? std::to_string(i) : "");
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0) {
      fprintf(stderr, "profile %s is damaged; kept as %s\n", path.c_str(), bad.c_str());
      return true;
    }
    if (errno == ENOENT) return true;   // gone already: nothing left to keep
    if (errno == EINVAL) {              // no RENAME_NOREPLACE on this file system
      struct stat st;
      if (lstat(bad.c_str(), &st) == 0) continue;
      return rename(path.c_str(), bad.c_str()) == 0;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// --- Open profiles ---------------------------------------------------------------------

std::mutex profilesLock;
std::unordered_map<HINI, Profile> profiles;
HINI lastHandle = 0;

Profile* profileOf(HINI hini) {
  auto it = profiles.find(hini);
  return it == profiles.end() ? nullptr : &it->second;
}

// Writes the new contents and only then takes them as the profile's.
bool writeOut(Profile* p, std::vector<App>&& apps) {
  Bytes bytes;
  if (!serialize(apps, &bytes)) return false;
  if (p->damaged) {
    if (!moveAside(p->path)) return false;
    p->damaged = false;
  }
  if (!replaceFile(p->path, bytes)) return false;
  p->apps = std::move(apps);
  return true;
}

// Inside an update the change stays in memory until its end writes the file once.
bool commit(Profile* p, std::vector<App>&& apps) {
  if (p->updates == 0) return writeOut(p, std::move(apps));
  p->apps = std::move(apps);
  p->pending = true;
  return true;
}

void appendList(Bytes* out, const std::string& name) {
  out->insert(out->end(), name.begin(), name.end());
  out->push_back(0);
}

// The bytes a query answers: a value, the key list of an application or the list of
// applications.
bool answer(Profile* p, const char* app, const char* key, Bytes* out) {
  out->clear();
  if (!app) {
    for (const App& a : p->apps) appendList(out, a.name);
    out->push_back(0);
    return true;
  }
  auto a = findNamed(p->apps, app);
  if (a == p->apps.end()) return false;
  if (!key) {
    for (const Key& k : a->keys) appendList(out, k.name);
    out->push_back(0);
    return true;
  }
  auto k = findNamed(a->keys, key);
  if (k == a->keys.end()) return false;
  *out = k->data;
  return true;
}

bool deleteApp(Profile* p, const char* app) {
  auto a = findNamed(p->apps, app);
  if (a == p->apps.end()) return true;
  std::vector<App> apps = p->apps;
  apps.erase(apps.begin() + (a - p->apps.begin()));
  return commit(p, std::move(apps));
}

bool deleteKey(Profile* p, const char* app, const char* key) {
  auto a = findNamed(p->apps, app);
  if (a == p->apps.end()) return true;
  auto k = findNamed(a->keys, key);
  if (k == a->keys.end()) return true;
  std::vector<App> apps = p->apps;
  App& changed = apps[a - p->apps.begin()];
  changed.keys.erase(changed.keys.begin() + (k - a->keys.begin()));
  if (changed.keys.empty()) apps.erase(apps.begin() + (a - p->apps.begin()));
  return commit(p, std::move(apps));
}

bool setKey(Profile* p, const char* app, const char* key, const uint8_t* data, uint32_t size) {
  std::vector<App> apps = p->apps;
  auto a = findNamed(apps, app);
  if (a == apps.end()) a = apps.insert(apps.end(), App{app, {}});
  auto k = findNamed(a->keys, key);
  if (k == a->keys.end()) {
    k = a->keys.insert(a->keys.end(), Key{key, {}});
  } else if (k->data.size() == size && std::equal(data, data + size, k->data.begin())) {
    return true;   // unchanged: the file already holds it
  }
  k->data.assign(data, data + size);
  return commit(p, std::move(apps));
}

}  // namespace

HINI profileOpen(const char* path) {
  if (!path || !*path) return 0;
  Profile p{path, {}, false};
  Bytes bytes;
  if (!readFile(p.path, &bytes)) return 0;
  if (!bytes.empty() && !parseProfile(bytes, &p.apps)) {
    p.apps.clear();
    p.damaged = true;
  }
  std::lock_guard<std::mutex> guard(profilesLock);
  if (++lastHandle == 0) ++lastHandle;
  profiles.emplace(lastHandle, std::move(p));
  return lastHandle;
}

bool profileClose(HINI hini) {
  std::lock_guard<std::mutex> guard(profilesLock);
  return profiles.erase(hini) == 1;
}

bool profileBeginUpdate(HINI hini) {
  std::lock_guard<std::mutex> guard(profilesLock);
  Profile* p = profileOf(hini);
  if (!p) return false;
  if (p->updates++ == 0) p->onDisk = p->apps;
  return true;
}

bool profileEndUpdate(HINI hini) {
  std::lock_guard<std::mutex> guard(profilesLock);
  Profile* p = profileOf(hini);
  if (!p || p->updates == 0) return false;
  if (--p->updates > 0 || !p->pending) return true;
  p->pending = false;
  std::vector<App> apps = std::move(p->apps);
  p->apps = std::move(p->onDisk);
  p->onDisk.clear();
  return writeOut(p, std::move(apps));
}

bool profileQuerySize(HINI hini, const char* app, const char* key, uint32_t* size) {
  std::lock_guard<std::mutex> guard(profilesLock);
  Profile* p = profileOf(hini);
  Bytes bytes;
  if (!p || !size || !answer(p, app, key, &bytes) || bytes.size() > UINT32_MAX) return false;
  *size = uint32_t(bytes.size());
  return true;
}

bool profileQueryData(HINI hini, const char* app, const char* key, void* buffer,
                      uint32_t* size) {
  std::lock_guard<std::mutex> guard(profilesLock);
  Profile* p = profileOf(hini);
  Bytes bytes;
  if (!p || !size || !answer(p, app, key, &bytes)) return false;
  if (bytes.size() > *size || (!buffer && !bytes.empty())) {
    *size = 0;
    return false;
  }
  if (!bytes.empty()) memcpy(buffer, bytes.data(), bytes.size());
  *size = uint32_t(bytes.size());
  return true;
}

bool profileWriteData(HINI hini, const char* app, const char* key, const void* data,
                      uint32_t size) {
  std::lock_guard<std::mutex> guard(profilesLock);
  Profile* p = profileOf(hini);
  if (!p || !app || strlen(app) > kMaxName || (key && strlen(key) > kMaxName)) return false;
  if (!key) return deleteApp(p, app);
  if (!data) return deleteKey(p, app, key);
  if (size > PROFILE_MAXVALUE) return false;
  return setKey(p, app, key, static_cast<const uint8_t*>(data), size);
}

bool profileWriteString(HINI hini, const char* app, const char* key, const char* text) {
  if (text && strlen(text) >= PROFILE_MAXVALUE) return false;
  return profileWriteData(hini, app, key, text, text ? uint32_t(strlen(text) + 1) : 0);
}

uint32_t profileQueryString(HINI hini, const char* app, const char* key,
                            const char* defaultText, char* buffer, uint32_t bufferSize) {
  if (!buffer || bufferSize == 0) return 0;
  Bytes bytes;
  const char* text = defaultText;
  size_t len = defaultText ? strlen(defaultText) : 0;
  {
    std::lock_guard<std::mutex> guard(profilesLock);
    Profile* p = profileOf(hini);
    if (p && app && key && answer(p, app, key, &bytes)) {
      bytes.push_back(0);   // a value need not hold its own terminator
      text = reinterpret_cast<const char*>(bytes.data());
      len = strlen(text);
    }
  }
  buffer[0] = 0;
  if (!text) return 0;
  len = std::min<size_t>(len, bufferSize - 1);
  memcpy(buffer, text, len);
  buffer[len] = 0;
  return uint32_t(len + 1);
}

}  // namespace pm
