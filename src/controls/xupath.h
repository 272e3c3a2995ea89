// Paths: the parts of a file path, the program's own directory, the file of a loaded
// library, and making a directory current. Paths are POSIX; a directory ends in "/".
#pragma once
#include <cstdint>
#include <string>

// The parts of path, each in a buffer of its own that the next call of the same routine
// overwrites, each cut to 255 characters: the directory up to and including the last
// "/" ("" when there is none), the file name without its extension, the extension from
// the last dot of the file name with that dot, and the file name with its extension.
const char* XuPathDirectory(const char* path);
const char* XuPathName(const char* path);
const char* XuPathExtension(const char* path);
const char* XuPathFileName(const char* path);

// Makes the directory part of path current.
// A path without a directory leaves the current one. Returns 1, or 0 on failure.
int32_t XuChangeToPathDirectory(const char* path);

// The directory of the running program with its final "/" ("/" for a program in the root),
// in a buffer of 260 characters; nullptr when it cannot be found or does not fit.
const char* XuProgramDirectory();

// Makes the program's directory current. Returns 1, or 0 on failure.
int32_t XuChangeToProgramDirectory();

// Finds a library loaded in this process and writes its full path into path (a buffer of
// size characters). Returns the file's size in bytes; -1 when no loaded library matches,
// its file cannot be looked up, or its path does not fit. A library matches when its file
// name equals module without regard to case ("libc.so.6"), or when its file name without
// a leading "lib" and without its extension (from ".so", else from the last dot) equals
// module without its extension (from the last dot), again without regard to case: so
// "WEBEXWIN.DLL" finds "libwebexwin.so" and "C.DLL" finds "libc.so.6".
int32_t XuQueryModuleFile(const char* module, char* path, int32_t size);

// "file://" and the path, every byte that a URL path cannot hold as it is written as a
// %-escape, so that blanks, quotes, "#", "%" and non-ASCII names open the file they name.
// A path that is not absolute is taken from the root.
std::string XuFileUrl(const std::string& path);
