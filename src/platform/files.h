// Files replaced as a whole: the file a name leads to, making a rename durable, and a
// replacement written beside the file and renamed over it once it is complete.
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace pm {

// The file that replacing name replaces: a symbolic link's target, not the link; name
// itself when nothing is there yet.
std::string fileBehind(const std::string& name);
// Syncs the folder that holds path, so that a rename into it survives a crash. Some file
// systems refuse to sync a folder; the file is in place by then, so nothing is reported.
void syncFolderOf(const std::string& path);

// A new content for name, written into a file of its own beside the file behind name and
// renamed over it by commit, so that a failure or a crash never leaves half a file under
// the name. A replaced file keeps its permissions and its owner; a new one gets newMode
// less the umask. Without commit the written file is removed again.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& name, mode_t newMode = 0666);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Where the content goes; nullptr when the file beside the target could not be made.
  FILE* stream() const { return stream_; }
  // Writes everything out to the disk and puts the file in place; false when anything
  // failed, the old file (if any) then staying as it was.
  bool commit();

 private:
  void discard();
  std::string target_, temp_;
  FILE* stream_ = nullptr;
  bool existed_ = false;     // then the replacement takes over its mode and owner
  mode_t mode_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace pm
