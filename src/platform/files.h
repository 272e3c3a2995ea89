// Files replaced as a whole: the file a name leads to, whether this user may replace it,
// the replacement through a locked temporary file beside it, the clean-up after a crashed
// replacement, and making a rename durable.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace pm {

// The file that replacing name replaces: a symbolic link's target, not the link; name
// itself when nothing is there yet.
std::string fileBehind(const std::string& name);
// The folder that holds path: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);
// Syncs the folder that holds path, so that a rename into it survives a crash. Some file
// systems refuse to sync a folder; the file is in place by then, so nothing is reported.
void syncFolderOf(const std::string& path);

// Empty when this user may replace the file behind name; else why not, in words that
// follow "cannot be written: ". A file that grants no one write permission is read-only
// by its owner's choice, and stays so even for a user who could override it (root).
std::string replaceRefusal(const std::string& name);

// A new content for name, written into a temporary file beside the file behind name and
// renamed over it by commit, so that a failure or a crash never leaves half a file under
// the name. A replaced file keeps its permissions and its owner; a new one gets newMode
// less the umask. Without commit the written file is removed again. The temporary file is
// the file's name (cut to leave room) + ".KD-" + the writer's process id + "." + six
// characters, and the writer holds a lock on it (flock) until it is renamed, so that its
// name and its lock tell whether its writer is gone (removeStaleTemporaries).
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

// Replaces the file behind name with size bytes of data through a FileReplacement; a new
// file gets 0600.
bool replaceFile(const std::string& name, const void* data, size_t size);

// Makes name a further name of the file existing, in place of what name was, in one step:
// a link under a name of name's temporary files, renamed over it. So name is at every
// moment what it was or existing, and a crash leaves at most a link that
// removeStaleTemporaries(name) takes away. False, name staying as it was, where the file
// system has no links or a step failed (a clean-up of another process that took the link
// away meanwhile included).
bool linkReplacing(const std::string& existing, const std::string& name);

// Removes the temporary files that replacements of name left when their writer died:
// a file named as FileReplacement names its own, which nobody locks, and whose writer has
// ended or, a process id being reused, which is older than an hour. Nothing else is touched.
void removeStaleTemporaries(const std::string& name);

}  // namespace pm
