// Bookmark files of other browsers, the "NETSCAPE-Bookmark-file-1" HTML that they export
// and import: read into the QuickList and written from it. Main thread only.
#pragma once
#include <cstdint>

#include "platform/pmtypes.h"

// Commands of the QuickList menus after the older imports.
constexpr uint16_t QUICKLIST_CMD_IMPORT_BOOKMARKS = 5031;   // "Import bookmarks (HTML)..."
constexpr uint16_t QUICKLIST_CMD_EXPORT_BOOKMARKS = 5032;   // "Export bookmarks (HTML)..."

// Reads the file's folders and links into a new folder "Imported bookmarks" at the end of
// the root (at the top level in an empty tree). A full QuickList takes what fits, and a
// message says how many links it could not take. 1 when the file was read; 0 when it
// could not be read or held no bookmarks, which a message says.
int32_t ImportBookmarks(pm::HWND owner, const char* path);
// Writes the root's folders and links as a bookmark file, replacing a file at path whole;
// the file imports back into an equal tree. 1 written; 0, with a message, when it could
// not be written.
int32_t ExportBookmarks(pm::HWND owner, const char* path);

// The commands: a file dialog, then the import or the export.
void ImportBookmarksCommand(pm::HWND owner);
void ExportBookmarksCommand(pm::HWND owner);
