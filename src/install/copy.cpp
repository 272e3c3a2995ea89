// The copy walks the target through open folders (openat and friends), so that a name
// is always looked up in the folder already checked and never through a link.
#include "install/copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 64 * 1024;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Opens the folder name in dir, making it when it is missing; a link there is refused.
int openFolder(int dir, const char* name, mode_t mode, Fd* out) {
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(dir, name, flags);
  if (fd < 0 && errno == ENOENT) {
    if (mkdirat(dir, name, mode) != 0 && errno != EEXIST) return errno;
    fd = openat(dir, name, flags);
  }
  if (fd < 0) return errno;
  out->reset(fd);
  return 0;
}

// A name in dir that nothing else uses, for a file on its way into place.
std::string temporaryName() {
  static std::atomic<unsigned> counter{0};
  char name[48];
  std::snprintf(name, sizeof name, ".KD-%d-%u.part", int(getpid()), counter++);
  return name;
}

// Everything of from written to fd, asking proceed between blocks.
int copyData(int from, int fd, const std::function<bool()>& proceed) {
  std::vector<char> block(kBlock);
  for (;;) {
    if (!proceed()) return COPY_STOPPED;
    ssize_t n = read(from, block.data(), block.size());
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(fd, block.data() + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return errno;
      done += w;
    }
  }
}

// The open file from goes to name in dir: written and synced under a temporary name, then
// renamed over whatever name was, so that name is never a half file.
int copyFile(int from, mode_t mode, int dir, const char* name, const std::function<bool()>& proceed) {
  std::string temp;
  Fd to;
  for (int tries = 0; to.get() < 0; ++tries) {
    temp = temporaryName();
    int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && (errno != EEXIST || tries > 100)) return errno;
    to.reset(fd);
  }
  int result = copyData(from, to.get(), proceed);
  if (result == 0 && fchmod(to.get(), mode & 0777) != 0) result = errno;
  if (result == 0 && fsync(to.get()) != 0) result = errno;
  // A file system may report a failed write only when the file is closed.
  if (close(to.release()) != 0 && result == 0) result = errno;
  if (result == 0 && renameat(dir, temp.c_str(), dir, name) != 0) result = errno;
  if (result != 0) unlinkat(dir, temp.c_str(), 0);
  return result;
}

int copyLink(int fromDir, const char* name, int dir) {
  std::vector<char> target(4096);
  ssize_t n = readlinkat(fromDir, name, target.data(), target.size() - 1);
  if (n < 0) return errno;
  target[size_t(n)] = 0;
  std::string temp = temporaryName();
  if (symlinkat(target.data(), dir, temp.c_str()) != 0) return errno;
  if (renameat(dir, temp.c_str(), dir, name) != 0) {
    int result = errno;
    unlinkat(dir, temp.c_str(), 0);
    return result;
  }
  return 0;
}

int copyTree(int fromDir, int dir, const std::function<bool()>& proceed);

// One entry of a copied folder, taken as it is: a link stays a link.
int copyEntry(int fromDir, const char* name, int dir, const std::function<bool()>& proceed) {
  struct stat st;
  if (fstatat(fromDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return copyLink(fromDir, name, dir);
  if (S_ISDIR(st.st_mode)) {
    Fd from(openat(fromDir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (from.get() < 0) return errno;
    Fd to;
    if (int r = openFolder(dir, name, (st.st_mode & 0777) | 0700, &to)) return r;
    return copyTree(from.get(), to.get(), proceed);
  }
  if (!S_ISREG(st.st_mode)) return EINVAL;
  Fd from(openat(fromDir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (from.get() < 0) return errno;
  return copyFile(from.get(), st.st_mode, dir, name, proceed);
}

int copyTree(int fromDir, int dir, const std::function<bool()>& proceed) {
  int listed = dup(fromDir);
  DIR* d = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!d) {
    int result = errno;
    if (listed >= 0) close(listed);
    return result;
  }
  int result = 0;
  while (result == 0) {
    errno = 0;
    dirent* e = readdir(d);
    if (!e) {
      result = errno;
      break;
    }
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    if (!proceed()) result = COPY_STOPPED;
    else result = copyEntry(fromDir, e->d_name, dir, proceed);
  }
  closedir(d);
  return result;
}

std::vector<std::string> partsOf(const char* name) {
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == 0) {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return parts;
}

}  // namespace

int InstallCopy(const char* source, const char* targetDirectory, const char* relativeName,
                const std::function<bool()>& proceed) {
  std::vector<std::string> parts = partsOf(relativeName);
  for (const std::string& p : parts)
    if (p == "..") return EINVAL;
  // The source is the file the name leads to, through links as any reader would.
  Fd from(open(source, O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (from.get() < 0 || fstat(from.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return EINVAL;
  Fd dir(open(targetDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno;
  if (parts.empty()) return S_ISDIR(st.st_mode) ? copyTree(from.get(), dir.get(), proceed) : EISDIR;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    Fd inner;
    if (int r = openFolder(dir.get(), parts[i].c_str(), 0755, &inner)) return r;
    dir.reset(inner.release());
  }
  const char* last = parts.back().c_str();
  if (S_ISREG(st.st_mode)) return copyFile(from.get(), st.st_mode, dir.get(), last, proceed);
  Fd to;
  if (int r = openFolder(dir.get(), last, (st.st_mode & 0777) | 0700, &to)) return r;
  return copyTree(from.get(), to.get(), proceed);
}
