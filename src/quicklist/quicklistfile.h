// QUIKLIST.DAT in the data home: the tree read at start-up and written at exit and on
// command 5040. Main thread only.
#pragma once
#include <cstdint>
#include <string>

// Builds the tree from the file on an empty tree, or the default root when there is no
// file. A file of another version is named in a message and set aside as QUIKLIST.V<n>
// (QUIKLIST.V<n>.1, ... when that is taken). The items of a file beyond the places of the
// tree are kept and written back after the tree by the next save.
void QuickListLoad();
// Writes the tree (and the items kept from a file too large for it) through a file beside
// QUIKLIST.DAT renamed into place, the previous file becoming QUIKLIST.BAK. Returns 1; 0
// after saying so in a message when the file could not be written, the previous file
// then being left as it was.
int32_t QuickListSave();

// The file's path in the data home; empty when there is no data home.
std::string QuickListFilePath();
