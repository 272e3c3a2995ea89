// Files replaced as a whole: the file a name leads to, and making a rename durable.
#pragma once
#include <string>

namespace pm {

// The file that replacing name replaces: a symbolic link's target, not the link; name
// itself when nothing is there yet.
std::string fileBehind(const std::string& name);
// Syncs the folder that holds path, so that a rename into it survives a crash. Some file
// systems refuse to sync a folder; the file is in place by then, so nothing is reported.
void syncFolderOf(const std::string& path);

}  // namespace pm
