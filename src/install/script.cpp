// Reading INSTALL.DAT. Every fault of the file stops the reading with a message naming
// its line, before anything is shown or copied.
#include "install/script.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Arguments go through C varargs, so a std::string has to be passed as its c_str().
template <typename... Args>
std::string format(const char* fmt, Args... args) {
  // With no buffer and size 0 this call only measures; a negative result, an encoding error,
  // becomes an empty string below.
  int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  // The size counts one more than the string holds, because snprintf puts its zero on the string's
  // own terminator.
  std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

// What the helpers below hand on to each other. The line is overwritten by each read, so a value
// must be copied or converted before the next one.
struct Reading {
  ScriptReader reader;
  std::string* message;
  char line[SCRIPT_LINE_MAX + 1];
};

// The next meaningful line, which is what (for the message) the script must give there.
bool next(Reading& rd, const std::string& what) {
  switch (ReadScriptLine(&rd.reader, rd.line)) {
    case SCRIPT_LINE_OK:
      return true;
    case SCRIPT_LINE_END:
      *rd.message = format("INSTALL.DAT ends after line %d without the %s.",
                           rd.reader.lineNumber, what.c_str());
      return false;
    case SCRIPT_LINE_TOO_LONG:
      *rd.message = format("Line %d of INSTALL.DAT is longer than %d characters.",
                           rd.reader.lineNumber, SCRIPT_LINE_MAX);
      return false;
  }
  return false;
}

// N is deduced from the field, so the limit follows the array's declared size: a field of 80 takes
// 79 characters. A line that is too long is refused, not cut, and leaves the field as it was.
template <size_t N>
bool text(Reading& rd, const std::string& what, char (&field)[N]) {
  if (!next(rd, what)) return false;
  size_t length = strnlen(rd.line, sizeof rd.line);
  if (length > N - 1) {
    *rd.message = format("Line %d of INSTALL.DAT, the %s, is longer than %d characters.",
                         rd.reader.lineNumber, what.c_str(), int(N - 1));
    return false;
  }
  memcpy(field, rd.line, length);
  field[length] = 0;
  return true;
}

// This accepts whatever ScriptNumber makes of the line, so "12abc" is 12 and "abc" is 0; checking
// the range is left to the callers.
bool number(Reading& rd, const std::string& what, int32_t* value) {
  if (!next(rd, what)) return false;
  *value = ScriptNumber(rd.line);
  return true;
}

// The loops in readFiles and readObjects run up to this value and index their arrays with it, so
// the range check must come before them.
bool count(Reading& rd, const char* things, int32_t limit, int32_t* value) {
  if (!number(rd, std::string("number of ") + things, value)) return false;
  if (*value >= 0 && *value <= limit) return true;
  *rd.message = format("Line %d of INSTALL.DAT gives %d %s; an installation has 0 to %d.",
                       rd.reader.lineNumber, *value, things, limit);
  return false;
}

// A name that is absolute or holds a ".." part would reach outside the source and the
// target directories.
bool staysInside(const char* name) {
  // Both separators count, since the worker later turns each backslash into a slash.
  if (name[0] == '\\' || name[0] == '/') return false;
  for (const char* part = name; *part;) {
    size_t n = strcspn(part, "\\/");
    // A part is refused only when it is exactly "..": "a\..\b" fails, while "a..b" and "..." pass.
    if (n == 2 && part[0] == '.' && part[1] == '.') return false;
    part += n;
    // The separator is stepped over, but not the terminating zero, which has to end the loop.
    if (*part) ++part;
  }
  return true;
}

bool readFiles(Reading& rd, InstallScript* s) {
  if (!count(rd, "files", INSTALL_MAX_FILES, &s->fileCount)) return false;
  // Kept because the check for a zero sum comes after the entries have been read, when the
  // reader's own line number has moved on.
  const int32_t countLine = rd.reader.lineNumber;
  int64_t total = 0;
  for (int32_t i = 0; i < s->fileCount; ++i) {
    InstallFileEntry& f = s->files[i];
    std::string which = " of file " + std::to_string(i + 1);
    if (!text(rd, "name" + which, f.name)) return false;
    if (!staysInside(f.name)) {
      *rd.message = format("Line %d of INSTALL.DAT names a file outside the directories of "
                           "the installation.\n<%s>", rd.reader.lineNumber, f.name);
      return false;
    }
    if (!number(rd, "weight" + which, &f.weight)) return false;
    if (f.weight < 0) {
      *rd.message = format("Line %d of INSTALL.DAT gives the weight %d; a weight cannot be "
                           "negative.", rd.reader.lineNumber, f.weight);
      return false;
    }
    // The weight is known to be non-negative here, and the sum is checked after each addition. It
    // therefore stays below twice the 32-bit limit and cannot overflow, and the cast after the
    // loop loses nothing.
    total += f.weight;
    if (total > INT32_MAX) {
      *rd.message = format("Line %d of INSTALL.DAT takes the weights of the files beyond %d.",
                           rd.reader.lineNumber, INT32_MAX);
      return false;
    }
  }
  s->totalWeight = static_cast<int32_t>(total);
  // The progress bar divides by the total.
  if (s->fileCount > 0 && s->totalWeight == 0) {
    *rd.message = format("Line %d of INSTALL.DAT gives %d files whose weights add up to 0.",
                         countLine, s->fileCount);
    return false;
  }
  return true;
}

bool readObjects(Reading& rd, InstallScript* s) {
  if (!count(rd, "objects", INSTALL_MAX_OBJECTS, &s->objectCount)) return false;
  for (int32_t i = 0; i < s->objectCount; ++i) {
    WpsObjectEntry& o = s->objects[i];
    std::string which = " of object " + std::to_string(i + 1);
    // An object takes four lines in this order. The chain stops at the first fault, so its message
    // is not overwritten by a later one.
    if (!text(rd, "class" + which, o.objectClass) || !text(rd, "title" + which, o.title) ||
        !text(rd, "setup string" + which, o.setup) || !text(rd, "location" + which, o.location))
      return false;
  }
  return true;
}

}  // namespace

ScriptLineResult ReadScriptLine(ScriptReader* reader, char (&line)[SCRIPT_LINE_MAX + 1]) {
  for (;;) {
    size_t length = 0;   // characters of the line, a final carriage return included
    bool lastWasReturn = false;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    while ((c = getc(reader->file)) != EOF && c != '\n') {
      // Characters past the limit are counted but not stored. With 126 characters and CR LF,
      // length reaches 127, the return is not stored, and taking it off again leaves a line that
      // just fits.
      if (length < SCRIPT_LINE_MAX) line[length] = static_cast<char>(c);
      lastWasReturn = c == '\r';
      ++length;
    }
    // A file that ends with a line break has no further line after it, so the line number stays
    // put.
    if (c == EOF && length == 0) return SCRIPT_LINE_END;
    // Blank, comment and overlong lines count too, so messages give the number an editor shows.
    ++reader->lineNumber;
    if (lastWasReturn) --length;
    // This must come before the terminator is written, which would otherwise land outside the
    // array. It applies to comment lines as well.
    if (length > SCRIPT_LINE_MAX) return SCRIPT_LINE_TOO_LONG;
    line[length] = 0;
    // Only a "#" in the first column makes a comment, and a line holding just blanks counts as
    // meaningful.
    if (length > 0 && line[0] != '#') return SCRIPT_LINE_OK;
    if (c == EOF) return SCRIPT_LINE_END;
  }
}

int32_t ScriptNumber(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int64_t value = 0;
  // Holding the value at 2147483648 in each step keeps the multiplication within 64 bits however
  // many digits follow. That one beyond INT32_MAX is needed for the lowest negative number:
  // "-99999999999" gives -2147483648, and without the sign 2147483647.
  for (; *text >= '0' && *text <= '9'; ++text)
    value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t(INT32_MAX) + 1);
  value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
  return static_cast<int32_t>(value);
}

bool ReadInstallScript(FILE* file, InstallScript* script, std::string* message) {
  memset(script, 0, sizeof *script);
  Reading rd{{file, 0}, message, {}};
  // The order of this chain is the format of the file. As empty lines are skipped, none of these
  // entries can be left blank: the following line would be taken in its place. After a failure the
  // script holds what was read up to the fault.
  return text(rd, "product name", script->productName) &&
         text(rd, "target directory", script->targetDirectory) &&
         text(rd, "bitmap file name", script->bitmapFile) &&
         text(rd, "information file name", script->informationFile) && readFiles(rd, script) &&
         readObjects(rd, script) && text(rd, "readme file name", script->readmeFile);
}
