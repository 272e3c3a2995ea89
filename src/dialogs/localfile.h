// Local files as the browser addresses them: whether the page shown is a file, the path a
// "file:" address names, and the address that opens a path.
#pragma once
#include <string>

#include "platform/pmtypes.h"

// True when url begins with "file:", letter case ignored.
bool IsFileUrl(const char* url);

// The path of a "file:" address, with its leading "/": what follows "file://" (and a host
// there up to its "/"), or a lone "file:", up to a "?" or "#", its %-escapes undone (a
// "%00" stays as it is). "FILE:///C:/X.HTM" gives "/C:/X.HTM".
std::string PathFromFileUrl(const char* url);

// The address routines keep at most this many characters: a longer address would load
// another one.
constexpr size_t ADDRESS_LIMIT = 255;

// The address that opens path; empty, after saying so in a box over owner, when it would
// be longer than ADDRESS_LIMIT and so open another address. Main thread.
std::string LoadableFileUrl(pm::HWND owner, const std::string& path);
