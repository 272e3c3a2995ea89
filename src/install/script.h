// The reader of INSTALL.DAT: meaningful lines in a fixed order, comments and blank lines
// skipped, CR LF or LF line ends.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "install/installer.h"

constexpr int32_t SCRIPT_LINE_MAX = 126;   // characters of one line, its break not counted

// Where the reader stands in the file: the number of the last line read (from 1).
struct ScriptReader {
  FILE* file;
  int32_t lineNumber;
};

enum ScriptLineResult { SCRIPT_LINE_OK = 1, SCRIPT_LINE_END = 0, SCRIPT_LINE_TOO_LONG = -1 };
// Reads the next line that is neither empty nor a comment ("#" first) into line, without
// its line break. A line longer than SCRIPT_LINE_MAX is read to its end and reported.
ScriptLineResult ReadScriptLine(ScriptReader* reader, char (&line)[SCRIPT_LINE_MAX + 1]);

// A number as the script writes it: blanks and a sign before the digits, the first
// character that is no digit ends it, no digits give 0. Beyond the 32-bit range it stays
// at the range's end.
int32_t ScriptNumber(const char* text);

// Reads the whole script into script (cleared first). False with a message for the user,
// naming the line, when the file ends early, a line is too long for its field, a file name
// leads out of its directory, or a count or the weights cannot be used.
bool ReadInstallScript(FILE* file, InstallScript* script, std::string* message);
