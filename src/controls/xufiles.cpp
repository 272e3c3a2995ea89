// File search of the library: one pass over a directory with a file-name pattern.
#include "controls/xufiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Counting and listing share one pass: search splits the pattern at its last slash, reads that
// directory, and keeps each matching name with its stat data if the attribute mask admits it.
// XuCountFiles returns just the number of items kept. XuListFiles sorts them and copies them into
// a C array that passes to the caller, adding up the sizes on the way.
struct Found {
  std::string name;
  struct stat info;
  uint32_t attributes;
};

// The stat data normally describes a link's target, so a link to a directory counts as a
// directory, while one that leads nowhere is neither file nor directory and counts as a system
// file.
uint32_t attributesOf(const std::string& name, const struct stat& info) {
  uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode)) attributes |= XU_FILE_DIRECTORY;
  else if (!S_ISREG(info.st_mode)) attributes |= XU_FILE_SYSTEM;
  if (!(info.st_mode & S_IWUSR)) attributes |= XU_FILE_READONLY;
  if (name[0] == '.' && name != "." && name != "..") attributes |= XU_FILE_HIDDEN;
  return attributes;
}

bool admitted(uint32_t attributes, uint32_t mask) {
  constexpr uint32_t kExcluding = XU_FILE_HIDDEN | XU_FILE_SYSTEM | XU_FILE_DIRECTORY;
  // Mask 0x1010 demands a directory: a plain file lacks bit 0x10 and fails. With mask 0 a hidden
  // file fails the first test, while a read-only one passes, since that bit is not among the
  // excluding ones.
  const uint32_t mustHave = (mask >> 8) & 0xFF;
  return (attributes & kExcluding & ~mask) == 0 && (attributes & mustHave) == mustHave;
}

// "." and ".." lead, as a directory's own entries do; the rest by name without regard to
// case, so that a listing reads the same on every file system.
bool listedBefore(const Found& a, const Found& b) {
  auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
  if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
  // Names that differ only in case, such as A.txt and a.txt, compare equal here; the bytewise
  // comparison then decides, so their order does not depend on the order of reading.
  const int folded = strcasecmp(a.name.c_str(), b.name.c_str());
  return folded != 0 ? folded < 0 : a.name < b.name;
}

// The name pattern for fnmatch: only "*" and "?" are wildcards, so brackets and
// backslashes in a name stand for themselves.
std::string wildcards(const std::string& pattern) {
  std::string out;
  // A set holding just the bracket matches it literally: a[1].htm becomes a[[]1].htm. Backslashes
  // are left to FNM_NOESCAPE in search.
  for (char c : pattern) out += c == '[' ? std::string("[[]") : std::string(1, c);
  return out;
}

int32_t search(int32_t directories, const char* pattern, uint32_t attributes,
               std::vector<Found>* found) {
  const std::string text(pattern);
  const size_t slash = text.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : text.substr(0, slash + 1);
  const std::string namePattern =
      wildcards(slash == std::string::npos ? text : text.substr(slash + 1));
  const uint32_t mask =
      directories ? XU_FILE_DIRECTORY << 8 | XU_FILE_DIRECTORY | XU_FILE_HIDDEN | XU_FILE_SYSTEM
                  : attributes;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return -1;
  // readdir returns null both at the end and on failure; only errno tells the two apart.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    // Without FNM_PERIOD a leading "*" also matches names that begin with a dot, so hidden
    // entries, "." and ".." get as far as the mask.
    if (fnmatch(namePattern.c_str(), entry->d_name, FNM_CASEFOLD | FNM_NOESCAPE) != 0) continue;
    Found item{entry->d_name, {}, 0};
    // A link that leads nowhere is still an entry of the directory.
    if (fstatat(dirfd(dir), entry->d_name, &item.info, 0) != 0 &&
        fstatat(dirfd(dir), entry->d_name, &item.info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;  // gone since it was read
    item.attributes = attributesOf(item.name, item.info);
    if (admitted(item.attributes, mask)) found->push_back(std::move(item));
    errno = 0;
  }
  const bool failed = errno != 0;
  closedir(dir);
  return failed ? -1 : static_cast<int32_t>(found->size());
}

uint32_t clampSize(long long bytes) {
  // A plain cast would wrap, turning 5 GiB into 1 GiB.
  return bytes > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
}

void fillEntry(const Found& item, XuFileEntry* entry) {
  // Leaves one byte for the terminator, so a name is cut at 255 bytes.
  const size_t length = std::min(item.name.size(), sizeof entry->name - 1);
  std::memcpy(entry->name, item.name.data(), length);
  entry->name[length] = '\0';
  entry->size = clampSize(item.info.st_size);
  entry->attributes = item.attributes;
  struct tm local {};
  localtime_r(&item.info.st_mtim.tv_sec, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  entry->year = static_cast<uint16_t>(local.tm_year + 1900);
  entry->month = static_cast<uint8_t>(local.tm_mon + 1);
  entry->day = static_cast<uint8_t>(local.tm_mday);
  entry->hour = static_cast<uint8_t>(local.tm_hour);
  entry->minute = static_cast<uint8_t>(local.tm_min);
  entry->second = static_cast<uint8_t>(local.tm_sec);
}

}  // namespace

// Counts "." too, which XuListFiles drops for directories: with subdirectories a and b, "*" counts
// 4 but lists 3.
int32_t XuCountFiles(int32_t directories, const char* pattern, uint32_t attributes) {
  std::vector<Found> found;
  return search(directories, pattern, attributes, &found);
}

int32_t XuListFiles(int32_t directories, const char* pattern, XuFileList* list,
                    uint32_t attributes) {
  *list = {};
  std::vector<Found> found;
  if (search(directories, pattern, attributes, &found) < 0) return -1;
  if (directories)
    std::erase_if(found, [](const Found& item) { return item.name == "."; });
  // Nothing is allocated here, so entries stays null.
  if (found.empty()) return 0;
  std::sort(found.begin(), found.end(), listedBefore);
  // Comes from the C allocator because the caller releases it with free.
  auto* entries = static_cast<XuFileEntry*>(std::calloc(found.size(), sizeof(XuFileEntry)));
  if (!entries) return -1;
  for (size_t i = 0; i < found.size(); ++i) {
    fillEntry(found[i], &entries[i]);
    // Added in 64 bits, so a sum that is too large is held at the limit and stays there.
    list->totalSize = clampSize(static_cast<long long>(list->totalSize) + entries[i].size);
    // st_blocks counts units of 512 bytes, whatever the file system's block size.
    list->totalAllocated = clampSize(static_cast<long long>(list->totalAllocated) +
                                     static_cast<long long>(found[i].info.st_blocks) * 512);
  }
  list->entries = entries;
  list->count = static_cast<int32_t>(found.size());
  return list->count;
}
