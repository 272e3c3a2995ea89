// Starting other programs, and the named shared blocks through which Korvid processes of
// one user pass data and messages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/pmtypes.h"

// The argument vector that starts executable with parameters, argv[0] being the program
// to run: "E.EXE" (any case) is the program KORVID_EDITOR names, else korvid-edit beside
// this program; "CMD.EXE" and "COMMAND.COM" are /bin/sh, a leading "/C" of their
// parameters dropped; a file ending in .CMD or .BAT is run by /bin/sh with the file and its
// parameters as separate arguments. Every parameter stays one argument; no shell sees it.
std::vector<std::string> XuProgramArgv(const char* executable,
                                       const std::vector<std::string>& parameters);

// Starts executable (a name on PATH, or a path, a relative one from the current directory)
// with parameters in workDir (nullptr or "" keeps the current directory). A command file,
// started itself or named to a command processor, is found from the current directory
// too, bare names included, and must be a readable file. title is not passed on: the
// desktop takes a program's title from the program. When notify is a window it is posted
// WM_APPTERMINATENOTIFY (mp1 = process id, mp2 = exit code) when the program ends.
// Returns 1 when the program started, else 0 (also when it cannot be run at all).
int32_t XuStartProgram(pm::HWND notify, const char* title, const char* executable,
                       const std::vector<std::string>& parameters, const char* workDir);
// The same with one text as the only parameter (nullptr or "": none); for "CMD.EXE" and
// "COMMAND.COM" the text is their command line, split into words as a shell quotes them
// ("/C file 'one word'") but never expanded.
int32_t XuStartProgram(pm::HWND notify, const char* title, const char* executable,
                       const char* parameter, const char* workDir);

// Named shared blocks of 4096 bytes, one name space per user; data up to 4064 bytes.
// XuShareCreate: 0 when this call created the block with value in it (or took over the
// block of an ended process), 0 also when it could neither create nor open it; otherwise
// the value its creator stored.
uint32_t XuShareCreate(const char* name, uint32_t value);
// Copies the block's data into destination (a buffer of size bytes) and ends it with a zero,
// behind the data or, when the buffer is full, in its last byte: a longer text is cut, and
// a block whose text lacks its zero still gives a terminated one. Returns the stored value,
// 0 when there is no such block (destination is then left as it was).
uint32_t XuShareGet(const char* name, void* destination, int32_t size);
// Stores length bytes of source as the block's data (above 4064 cut to 4063 and a zero).
// Returns the stored value, 0 when there is no such block.
uint32_t XuSharePut(const char* name, int32_t length, const void* source);
// Sends msg to the window stored in the block, in the process that created the block, and
// waits until it was handled there (at most limitMs, ten seconds unless given). mp1 and mp2
// are numbers, never pointers. Returns 1 with *result set when it was handled, 0 when no one
// answered in time.
int32_t XuShareSend(const char* name, uint32_t msg, pm::MPARAM mp1, pm::MPARAM mp2,
                    pm::MRESULT* result, uint32_t limitMs = 10000);
