// The profile store: parsing and writing the OS/2 profile file format, the open
// profiles behind their handles, and the safe replacement of the file on disk.
#include "platform/profile.h"
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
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
// Damaged files set aside and kept, the newest ones; older ones are removed.
constexpr size_t kKeptDamagedCopies = 5;

// --- Reading ---------------------------------------------------------------------------

// The file's bytes with the checks every offset and length must pass before use. Each
// record, name and value takes bytes of its own: the system never lets two of them share a
// byte, and a file whose keys all point to one large value or into one another's names
// would cost far more than its size to read. A chain that loops takes its bytes twice too.
class Image {
 public:
  explicit Image(const Bytes& bytes) : b_(bytes), taken_(bytes.size(), 0) {}

  uint32_t u32(uint32_t off) const {
    return b_[off] | (b_[off + 1] << 8) | (b_[off + 2] << 16) | (uint32_t(b_[off + 3]) << 24);
  }
  uint16_t u16(uint32_t off) const { return uint16_t(b_[off] | (b_[off + 1] << 8)); }

  // Inside the file and clear of the header; an empty span reads nothing.
  bool span(uint32_t off, uint32_t len) const {
    return len == 0 || (off >= kHeaderSize && off <= b_.size() && len <= b_.size() - off);
  }
  bool record(uint32_t off, uint32_t len) { return take(off, len); }
  // Both stored lengths agree and the name's only zero is its last byte. The name stays
  // inside the image.
  bool name(uint32_t off, uint16_t len, uint16_t again, std::string_view* out) {
    if (len == 0 || len != again || !take(off, len)) return false;
    const char* p = reinterpret_cast<const char*>(b_.data()) + off;
    if (memchr(p, 0, len) != p + len - 1) return false;
    *out = std::string_view(p, len - 1);
    return true;
  }
  bool data(uint32_t off, uint16_t len, uint16_t again, Bytes* out) {
    if (len != again || !take(off, len)) return false;
    out->assign(b_.begin() + (len ? off : 0), b_.begin() + (len ? off + len : 0));
    return true;
  }

 private:
  // An empty span takes nothing.
  bool take(uint32_t off, uint32_t len) {
    if (!span(off, len)) return false;
    if (len == 0) return true;
    if (memchr(taken_.data() + off, 1, len)) return false;
    memset(taken_.data() + off, 1, len);
    return true;
  }

  const Bytes& b_;
  std::vector<uint8_t> taken_;   // 1 for each byte a record, a name or a value holds
};

template <typename T>
auto findNamed(std::vector<T>& items, const char* name) {
  return std::find_if(items.begin(), items.end(), [name](const T& t) { return t.name == name; });
}

// A key's name with the place of its application in the profile.
struct KeyName {
  size_t app;
  std::string_view name;
  bool operator==(const KeyName&) const = default;
};
struct KeyNameHash {
  size_t operator()(const KeyName& k) const {
    return std::hash<std::string_view>()(k.name) ^ (k.app * 0x9E3779B97F4A7C15ull);
  }
};

// The applications read so far by name and the names of their keys, all pointing into the
// image. Room for as many keys as the file can hold is made at once: growing the table
// key by key costs more than the rest of the reading of a large file.
struct Index {
  explicit Index(size_t fileSize) { keys.reserve(fileSize / (kKeyRecordSize + 1)); }
  std::unordered_map<std::string_view, size_t> apps;
  std::unordered_set<KeyName, KeyNameHash> keys;
};

// An application is taken into the profile with its first key; one without keys does not
// exist. The system never writes a name twice; should a file hold an application twice,
// its keys are joined, and of a key held twice the first counts.
bool parseKeys(Image& img, uint32_t first, std::string_view appName, std::vector<App>* apps,
               Index* index) {
  auto known = index->apps.find(appName);
  size_t at = known == index->apps.end() ? SIZE_MAX : known->second;
  for (uint32_t off = first; off != 0; off = img.u32(off)) {
    std::string_view name;
    Bytes data;
    if (!img.record(off, kKeyRecordSize) ||
        !img.name(img.u32(off + 12), img.u16(off + 8), img.u16(off + 10), &name) ||
        !img.data(img.u32(off + 20), img.u16(off + 16), img.u16(off + 18), &data))
      return false;
    if (at == SIZE_MAX) {
      at = apps->size();
      apps->push_back(App{std::string(appName), {}});
      index->apps.emplace(appName, at);
    }
    if (index->keys.insert(KeyName{at, name}).second)
      (*apps)[at].keys.push_back(Key{std::string(name), std::move(data)});
  }
  return true;
}

// Follows the chains from the header, never relying on the order of the records.
bool parseProfile(const Bytes& bytes, std::vector<App>* apps) {
  if (bytes.size() < kHeaderSize || bytes.size() > UINT32_MAX) return false;
  Image img(bytes);
  if (img.u32(0) != kMagic || img.u32(8) != bytes.size()) return false;
  Index index(bytes.size());
  for (uint32_t off = img.u32(4); off != 0; off = img.u32(off)) {
    std::string_view name;
    if (!img.record(off, kAppRecordSize) ||
        !img.name(img.u32(off + 16), img.u16(off + 12), img.u16(off + 14), &name) ||
        !parseKeys(img, img.u32(off + 4), name, apps, &index))
      return false;
  }
  return true;
}

enum class Reading { Read, TooLarge, Refused };

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a file";
}

// A missing file reads as empty; one larger than the format's 32-bit length is damaged and
// not read. What is not a regular file is refused before it is opened, since opening a
// named pipe waits for a writer and opening a device may act on it; the open does not
// wait either, should a pipe take the name meanwhile. Refused: *reason says why.
Reading readFile(const std::string& path, Bytes* out, std::string* reason) {
  out->clear();
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Reading::Read;
    *reason = strerror(errno);
    return Reading::Refused;
  }
  if (!S_ISREG(st.st_mode)) {
    *reason = kindOf(st.st_mode);
    return Reading::Refused;
  }
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Reading::Read;
    *reason = strerror(errno);
    return Reading::Refused;
  }
  Reading result = Reading::Read;
  if (fstat(fd, &st) != 0) {
    *reason = strerror(errno);
    result = Reading::Refused;
  } else if (!S_ISREG(st.st_mode)) {
    *reason = kindOf(st.st_mode);
    result = Reading::Refused;
  } else if (uint64_t(st.st_size) > UINT32_MAX) {
    result = Reading::TooLarge;
  } else {
    out->reserve(size_t(st.st_size));
  }
  uint8_t chunk[65536];
  while (result == Reading::Read) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    if (n < 0) {
      *reason = strerror(errno);
      result = Reading::Refused;
    } else if (out->size() + size_t(n) > UINT32_MAX) {
      result = Reading::TooLarge;   // grew while it was read
    } else {
      out->insert(out->end(), chunk, chunk + n);
    }
  }
  close(fd);
  if (result != Reading::Read) out->clear();
  return result;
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

std::string damagedName(const std::string& path, uint64_t number) {
  return path + ".bad" + (number ? std::to_string(number) : "");
}

// The numbers of the damaged copies of path set aside so far: ".bad" is 0, ".bad<n>" n.
std::vector<uint64_t> damagedCopies(const std::string& path) {
  std::vector<uint64_t> numbers;
  DIR* dir = opendir(folderOf(path).c_str());
  if (!dir) return numbers;
  const std::string prefix = path.substr(path.rfind('/') + 1) + ".bad";
  while (dirent* entry = readdir(dir)) {
    if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    const char* digits = entry->d_name + prefix.size();
    size_t length = strlen(digits);
    if (length == 0) {
      numbers.push_back(0);
    } else if (digits[0] != '0' && length <= 18 && strspn(digits, "0123456789") == length) {
      numbers.push_back(strtoull(digits, nullptr, 10));
    }
  }
  closedir(dir);
  return numbers;
}

// Moves a damaged file out of the way under the number after the highest so far, so the
// numbers follow the order the copies were made in, and removes the oldest copies beyond
// the newest few: a name free of copies is always found and they never fill the disk.
bool moveAside(const std::string& path) {
  std::vector<uint64_t> numbers = damagedCopies(path);
  uint64_t number = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end()) + 1;
  for (int tries = 0;; ++tries, ++number) {
    if (tries == 100) return false;
    const std::string bad = damagedName(path, number);
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0) break;
    if (errno == ENOENT) return true;   // gone already: nothing left to keep
    if (errno == EINVAL) {              // no RENAME_NOREPLACE on this file system
      struct stat st;
      if (lstat(bad.c_str(), &st) == 0) continue;
      if (rename(path.c_str(), bad.c_str()) != 0) return false;
      break;
    }
    if (errno != EEXIST) return false;
  }
  fprintf(stderr, "profile %s is damaged; kept as %s\n", path.c_str(),
          damagedName(path, number).c_str());
  numbers.push_back(number);
  std::sort(numbers.begin(), numbers.end(), std::greater<>());
  for (size_t i = kKeptDamagedCopies; i < numbers.size(); ++i)
    unlink(damagedName(path, numbers[i]).c_str());
  return true;
}

// --- Open profiles ---------------------------------------------------------------------

std::mutex profilesLock;
std::unordered_map<HINI, Profile> profiles;
HINI lastHandle = 0;

Profile* profileOf(HINI hini) {
  auto it = profiles.find(hini);
  return it == profiles.end() ? nullptr : &it->second;
}

// Writes the new contents and only then takes them as the profile's. A file this user may
// not write stays as it is, damaged or not, even where the replacement would succeed.
bool writeOut(Profile* p, std::vector<App>&& apps) {
  Bytes bytes;
  if (!replaceRefusal(p->path).empty() || !serialize(apps, &bytes)) return false;
  if (p->damaged) {
    if (!moveAside(p->path)) return false;
    p->damaged = false;
  }
  if (!replaceFile(p->path, bytes.data(), bytes.size())) return false;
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

HINI profileOpen(const char* path, std::string* problem) {
  if (problem) problem->clear();
  if (!path || !*path) return 0;
  Profile p{path, {}, false};
  removeStaleTemporaries(p.path);
  Bytes bytes;
  std::string reason;
  Reading read = readFile(p.path, &bytes, &reason);
  if (read == Reading::Refused) {
    if (problem) *problem = "The profile " + p.path + " cannot be read: " + reason;
    return 0;
  }
  if (read == Reading::TooLarge || (!bytes.empty() && !parseProfile(bytes, &p.apps))) {
    p.apps.clear();
    p.damaged = true;
  }
  if (problem && !(reason = replaceRefusal(p.path)).empty())
    *problem = "The profile " + p.path + " cannot be written: " + reason;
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
