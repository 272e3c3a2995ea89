// Files replaced as a whole: the file a name leads to, whether this user may replace it,
// the replacement through a temporary file, the clean-up after a crashed replacement,
// and making a rename durable.
#pragma once
#include <cstddef>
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

// Replaces the file behind name with size bytes of data: they go into a temporary file
// beside it, which is synced and renamed over it, so a crash or a full disk leaves the old
// file whole. The replacement keeps the old file's permissions and owner; a new file gets
// 0600. The temporary file is name's file name + ".KD-" + the writer's process id + "."
// + six characters, and the writer holds a lock on it (flock) until it is renamed, so
// that its name and its lock tell whether its writer is gone.
bool replaceFile(const std::string& name, const void* data, size_t size);

// Removes the temporary files that replacements of name left when their writer died:
// a file named as replaceFile names its own, which nobody locks, and whose writer has ended
// or, a process id being reused, which is older than an hour. Nothing else is touched.
void removeStaleTemporaries(const std::string& name);

}  // namespace pm
