// Files replaced as a whole: the file behind a name, the folder sync after a rename, and
// replacements written beside their file.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pm {

namespace {

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Six letters or digits, different on every call.
std::string uniquePart() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[6];
  if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes)
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rand());
  std::string part;
  for (unsigned char b : bytes) part += kLetters[b % (sizeof kLetters - 1)];
  return part;
}

}  // namespace

std::string fileBehind(const std::string& name) {
  char* real = realpath(name.c_str(), nullptr);
  std::string file = real ? real : name;
  free(real);
  return file;
}

void syncFolderOf(const std::string& path) {
  int fd = open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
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
  // The name is the folder's, not the target's: a target name near the longest a folder
  // takes would leave no room for a suffix.
  const std::string folder = folderOf(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = folder + "/.KD-" + uniquePart();
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed_ ? 0600 : newMode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
      close(fd);
      unlink(temp.c_str());
      return;
    }
    temp_ = temp;
    return;
  }
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() {
  if (!stream_) return;
  fclose(stream_);
  stream_ = nullptr;
  unlink(temp_.c_str());
}

bool FileReplacement::commit() {
  if (!stream_) return false;
  int fd = fileno(stream_);
  bool ok = fflush(stream_) == 0 && !ferror(stream_);
  if (ok && existed_) {
    ok = fchmod(fd, mode_) == 0;
    // A file written for its owner by another user (root) stays its owner's.
    if (ok && (uid_ != geteuid() || gid_ != getegid())) ok = fchown(fd, uid_, gid_) == 0;
  }
  ok = ok && fsync(fd) == 0;
  ok = fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  if (ok) ok = rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    unlink(temp_.c_str());
    return false;
  }
  syncFolderOf(target_);
  return true;
}

}  // namespace pm
