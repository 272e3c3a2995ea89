// Counting and listing the files or directories that match a pattern such as
// "/home/me/pages/*.htm": "*" and "?" in the file-name part, letter case ignored.
#pragma once
#include <cstdint>

// Attributes of a found entry. In a search mask these bits are the attributes an entry
// may have: an entry that is hidden, a system file or a directory is found only when its
// bit is in the mask; read-only and archived never keep an entry out. The same bits
// shifted left by 8 are attributes an entry must have. Hidden are names beginning with
// "." (other than "." and ".."), system files are anything but plain files and
// directories, read-only files lack the owner's write permission; nothing is archived.
constexpr uint32_t XU_FILE_READONLY = 0x01;
constexpr uint32_t XU_FILE_HIDDEN = 0x02;
constexpr uint32_t XU_FILE_SYSTEM = 0x04;
constexpr uint32_t XU_FILE_DIRECTORY = 0x10;
constexpr uint32_t XU_FILE_ARCHIVED = 0x20;

struct XuFileEntry {
  char name[256];
  uint32_t size;             // bytes, 0xFFFFFFFF for anything larger
  uint32_t attributes;
  uint16_t year;             // last write, local time, full year
  uint8_t month, day, hour, minute, second;
};
static_assert(sizeof(XuFileEntry) == 272);

struct XuFileList {
  int32_t count;
  XuFileEntry* entries;      // count entries from malloc, released by the caller with free
  uint32_t totalSize;        // bytes of all entries, held at 0xFFFFFFFF when larger
  uint32_t totalAllocated;   // bytes they take on disk, likewise
};

// The number of entries that match pattern: only directories when directories is not 0,
// else the entries that the attribute mask admits. 0 when none match, -1 when the
// directory cannot be read (a missing directory among them).
int32_t XuCountFiles(int32_t directories, const char* pattern, uint32_t attributes);

// Fills list with the matching entries sorted by name, "." left out when listing
// directories ("..", where it matches, stays first). Returns the number of entries, -1
// when the directory cannot be read; list is cleared first, so it is empty then.
int32_t XuListFiles(int32_t directories, const char* pattern, XuFileList* list,
                    uint32_t attributes);
