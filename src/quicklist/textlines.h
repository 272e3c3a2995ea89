// Lines of the text files that the QuickList reads: its own file and the files of the
// imports, which may come from OS/2 in code page 850. Main thread only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

enum TextLineResult : int32_t {
  TEXT_LINE_NONE = 0,    // the file had no byte left
  TEXT_LINE_WHOLE = 1,   // a line with its line end
  TEXT_LINE_LAST = 2,    // the file ended inside the line
};

// Reads one line, whatever its length, without its line end (a line feed, with a carriage
// return directly before it; a carriage return that ends the file). The line comes as UTF-8 cut to at most limit bytes without
// splitting a character: as it stands when it is UTF-8, else read as code page 850.
TextLineResult ReadTextLine(FILE* file, std::string* line, size_t limit);

// A decimal number as the data files write it: blanks skipped, an optional sign, digits
// up to the first other character; 0 without digits, held within 32 bits.
int32_t TextLineNumber(const std::string& line);
