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

bool writeAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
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

bool replaceFile(const std::string& name, const void* data, size_t size) {
  const std::string path = fileBehind(name);
  struct stat st;
  const bool existed = stat(path.c_str(), &st) == 0;
  const mode_t mode = existed ? (st.st_mode & 07777) : 0600;
  std::string temp = path + kTemporaryMark + std::to_string(getpid()) + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);   // exclusive, mode 0600
  if (fd < 0) return false;
  // Where a file system has no flock, the process id alone tells that the writer lives.
  flock(fd, LOCK_EX);
  bool ok = writeAll(fd, data, size) && (mode == 0600 || fchmod(fd, mode) == 0) && fsync(fd) == 0;
  // A file written for its owner by another user (root) stays its owner's.
  if (ok && existed && (st.st_uid != geteuid() || st.st_gid != getegid()))
    ok = fchown(fd, st.st_uid, st.st_gid) == 0;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  close(fd);   // the lock ends only once the temporary name is gone
  if (ok) syncFolderOf(path);
  return ok;
}

void removeStaleTemporaries(const std::string& name) {
  const std::string path = fileBehind(name);
  const std::string base = fileNameOf(path);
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
