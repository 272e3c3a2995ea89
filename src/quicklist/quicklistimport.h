// The imports from WebExplorer's EXPLORE.INI (its quick list and its news files) and from
// the QUIKLIST.TXT of release 1.1x, with their dialogs. Main thread only.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

// The [quicklist] pairs into a new folder "From WebExplorer" at the end of the root (at
// the top level in an empty tree); replace 1 first empties the tree and makes a new root.
// 1 imported, 0 for no file or no section (nothing changed then).
int32_t ImportExploreQuickList(pm::HWND owner, const char* path, int32_t replace);
// The title and URL pairs after the first line into a new folder "Korvid 1.1x QuickList"
// at the end of the root, made first when the tree is empty. 1 done (also for a file of
// one line, which is named in a message), 0 for no file.
int32_t ImportOldQuickList(pm::HWND owner, const char* path);
// After the user agrees: the news files of [options] copied into the data home as
// NEWS.GRP, NEWS.SIG and NEWS.CFG, which become the browser's news files. 1 done (also
// when the user declined), 0 for no file or no section.
int32_t ImportExploreNews(pm::HWND owner, const char* path);

// The dialogs 1100, 2500 and 1800 that ask for the file and start the import.
void ImportExploreQuickListDialog(pm::HWND owner);
void ImportOldQuickListDialog(pm::HWND owner);
void ImportExploreNewsDialog(pm::HWND owner);
