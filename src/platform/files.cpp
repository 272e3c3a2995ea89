// Files replaced as a whole: the file behind a name and the folder sync after a rename.
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace pm {

std::string fileBehind(const std::string& name) {
  char* real = realpath(name.c_str(), nullptr);
  std::string file = real ? real : name;
  free(real);
  return file;
}

void syncFolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace pm
