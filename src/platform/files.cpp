// Files replaced as a whole: the file behind a name, whether it may be replaced, the
// replacement through a locked temporary file, the removal of what crashed replacements
// left, and the folder sync after a rename.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace pm {

namespace {

constexpr char kTemporaryMark[] = ".KD-";
constexpr size_t kTemporarySuffix = 6;   // the characters mkostemp puts in place of XXXXXX
// An unlocked temporary file this old is stale even when its process id is in use again.
constexpr time_t kStaleAge = 60 * 60;

std::string fileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The part of a file's name that its temporary files begin with: the whole name unless a
// name near the longest a folder takes leaves no room for the mark, the process id and
// the suffix, then its first characters (never a UTF-8 character cut in two).
std::string temporaryBase(const std::string& fileName) {
  constexpr size_t room = NAME_MAX - (sizeof kTemporaryMark - 1) - 10 - 1 - kTemporarySuffix;
  size_t n = fileName.size() <= room ? fileName.size() : room;
  while (n > 0 && n < fileName.size() && (static_cast<unsigned char>(fileName[n]) & 0xC0) == 0x80) --n;
  return fileName.substr(0, n);
}

bool isAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The writer's process id when entry is named as replaceFile names the temporary files of
// the file base; else 0.
pid_t temporaryWriter(const char* entry, const std::string& base) {
  const std::string prefix = base + kTemporaryMark;
  if (strncmp(entry, prefix.c_str(), prefix.size()) != 0) return 0;
  const char* p = entry + prefix.size();
  if (*p < '1' || *p > '9') return 0;
  long long pid = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    pid = pid * 10 + (*p - '0');
    if (pid > INT_MAX) return 0;
  }
  if (*p++ != '.') return 0;
  for (size_t i = 0; i < kTemporarySuffix; ++i)
    if (!isAlnum(p[i])) return 0;
  return p[kTemporarySuffix] == 0 ? pid_t(pid) : 0;
}

}  // namespace

std::string fileBehind(const std::string& name) {
  char* real = realpath(name.c_str(), nullptr);
  std::string file = real ? real : name;
  free(real);
  return file;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolderOf(const std::string& path) {
  int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string replaceRefusal(const std::string& name) {
  const std::string file = fileBehind(name);
  struct stat st;
  if (stat(file.c_str(), &st) == 0) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "it is read-only";
    if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return strerror(errno);
  }
  // The replacement is made beside the file and renamed into its folder.
  const std::string folder = folderOf(file);
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "the folder " + folder + " cannot be written (" + strerror(errno) + ")";
  return "";
}

FileReplacement::FileReplacement(const std::string& name, mode_t newMode)
    : target_(fileBehind(name)) {
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return;   // a folder or a device is not replaced by a file
    existed_ = true;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
  }
  std::string temp = folderOf(target_) + "/" + temporaryBase(fileNameOf(target_)) +
                     kTemporaryMark + std::to_string(getpid()) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);   // exclusive, mode 0600
  if (fd < 0) return;
  // Where a file system has no flock, the process id alone tells that the writer lives.
  flock(fd, LOCK_EX);
  if (!existed_) {
    mode_t mask = umask(0);
    umask(mask);
    mode_ = newMode & ~mask & 07777;
  }
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    unlink(temp.c_str());
    close(fd);
    return;
  }
  temp_ = temp;
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() {
  if (!stream_) return;
  unlink(temp_.c_str());
  fclose(stream_);   // the lock ends only once the temporary name is gone
  stream_ = nullptr;
}

bool FileReplacement::commit() {
  if (!stream_) return false;
  int fd = fileno(stream_);
  bool ok = fflush(stream_) == 0 && !ferror(stream_);
  ok = ok && (mode_ == 0600 || fchmod(fd, mode_) == 0);
  // A file written for its owner by another user (root) stays its owner's.
  if (ok && existed_ && (uid_ != geteuid() || gid_ != getegid())) ok = fchown(fd, uid_, gid_) == 0;
  ok = ok && fsync(fd) == 0;
  ok = ok && rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temp_.c_str());
  ok = fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  if (ok) syncFolderOf(target_);
  return ok;
}

bool replaceFile(const std::string& name, const void* data, size_t size) {
  FileReplacement replacement(name, 0600);
  return replacement.stream() && fwrite(data, 1, size, replacement.stream()) == size &&
         replacement.commit();
}

bool linkReplacing(const std::string& existing, const std::string& name) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  static std::atomic<uint32_t> serial{0};
  const std::string target = fileBehind(name);
  const std::string stem = folderOf(target) + "/" + temporaryBase(fileNameOf(target)) + kTemporaryMark +
                           std::to_string(getpid()) + ".";
  // A name left by an earlier process of the same id is passed over.
  for (int tries = 0; tries < 100; ++tries) {
    std::string temp = stem;
    for (uint32_t n = serial++, i = 0; i < kTemporarySuffix; ++i, n /= 36) temp += kDigits[n % 36];
    if (link(existing.c_str(), temp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool renamed = rename(temp.c_str(), target.c_str()) == 0;
    // A rename between two links of one file does nothing, and leaves the temporary one.
    unlink(temp.c_str());
    if (renamed) syncFolderOf(target);
    return renamed;
  }
  return false;
}

void removeStaleTemporaries(const std::string& name) {
  const std::string path = fileBehind(name);
  const std::string base = temporaryBase(fileNameOf(path));
  DIR* dir = opendir(folderOf(path).c_str());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (dirent* entry = readdir(dir)) {
    pid_t writer = temporaryWriter(entry->d_name, base);
    if (!writer) continue;
    int fd = openat(dirfd(dir), entry->d_name,
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // A writer at work holds the lock.
    bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK);
    // Unlocked and its writer alive: the writer may be about to take the lock.
    if (stale) stale = (kill(writer, 0) != 0 && errno == ESRCH) || now - st.st_mtime > kStaleAge;
    if (stale) unlinkat(dirfd(dir), entry->d_name, 0);
    close(fd);
  }
  closedir(dir);
}

}  // namespace pm
